#pragma once
// The clipboard application's settings: three sections of the user's
// config.toml (`general`, `shortcut`, `clipboard`) read leniently into one
// resolved record, and single keys of `clipboard` written back with the rest
// of the file kept as it was.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "veltrana-base/result.hpp"
#include "veltrana-base/toml/edit.hpp"
#include "veltrana-clipboard/error.hpp"
#include "veltrana-platform/config/values.hpp"

namespace veltrana::clipboard {

// Top 0, Bottom 1, Left 2, Right 3: the numbering the configuration uses.
using PanelEdge = platform::config::ClipboardEdge;

// The key that opens the panel: a lower-case letter, a digit or "." with at
// least one modifier.
struct Hotkey {
    bool control = true;
    bool shift = false;
    bool alt = true;
    bool win = false;
    char key = 'v';

    // "ctrl+alt+v", "Ctrl + Alt + V", "⌘+⇧+v"; none for anything else.
    static std::optional<Hotkey> parse(std::string_view text);
    friend bool operator==(const Hotkey&, const Hotkey&) = default;
};

struct ClipboardSettings {
    std::string ui_language;
    Hotkey hotkey;
    bool enabled = false;
    PanelEdge edge = PanelEdge::Bottom;
    std::uint64_t history_limit = 1000;
    bool paused = false;
    std::vector<std::string> excluded_apps{"KeePass", "KeePassXC", "1Password", "Bitwarden"};
    bool sync_enabled = false;
    bool sync_neon = true;
    std::string device_name;
    // The newest item a paired device sends is put on the clipboard.
    bool sync_to_clipboard = true;

    static ClipboardSettings defaults() { return {}; }
    // False while paused, and for content of a program that an entry of
    // excluded_apps names (compared by program_key).
    bool should_record(std::string_view source) const;

    friend bool operator==(const ClipboardSettings&, const ClipboardSettings&) = default;
};

namespace settings {

inline constexpr std::uint64_t max_history_limit = 100000;

// The settings of a whole config.toml. A key of the wrong type or out of
// range takes its default; none when the text is not TOML or one of the
// three sections is there but no table.
std::optional<ClipboardSettings> load(std::string_view config_text);

// The language request for the text catalog: "system" gives the empty
// request (follow the system), an empty value "zh-Hans", anything else the
// value trimmed.
std::string ui_language(const ClipboardSettings& settings);

// The last part of a path, lower-cased, without a final ".exe" or ".app":
// "C:\\Tools\\KeePass.exe" and "KeePass" both give "keepass".
std::string program_key(std::string_view program);

// Sets one key of the table `clipboard` (created at the end when missing),
// keeping every other byte of the file; a missing file is created with only
// that table. The file is replaced atomically, never truncated in place. A
// file that is not TOML, or whose `clipboard` is not a table, is left alone
// (BadConfig); failing to read or write it is Directory with the step.
base::Result<void, ClipboardError> set_value(const std::filesystem::path& path, std::string_view key,
                                             const base::toml::Value& value);
base::Result<void, ClipboardError> write_bool(const std::filesystem::path& path, std::string_view key, bool value);
base::Result<void, ClipboardError> write_device_name(const std::filesystem::path& path, std::string_view name);

}  // namespace settings

}  // namespace veltrana::clipboard
