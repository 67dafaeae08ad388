#pragma once
// [clipboard] as the engine process reads it: clipboard history, its
// slide-in panel and local-network sync. (The clipboard application reads
// the same section into a record of its own.)

#include <string_view>
#include <cstdint>
#include <string>
#include <vector>

#include "veltrana-base/toml/de.hpp"
#include "veltrana-platform/config/values.hpp"

namespace veltrana::platform::config {

struct ClipboardConfig {
    // The engine process starts the clipboard application while this is on.
    bool enabled = false;
    ClipboardEdge edge = ClipboardEdge::Bottom;
    // Most entries kept; no limit beyond the type's here.
    std::uint32_t history_limit = 1000;
    bool paused = false;
    // Programs whose copies are never recorded (password managers by default).
    std::vector<std::string> excluded_apps{"KeePass", "KeePassXC", "1Password", "Bitwarden"};
    bool sync_enabled = false;
    bool sync_neon = true;
    // Empty leaves the name to the clipboard application.
    std::string device_name;
    // The newest item received from a paired device goes on this
    // computer's clipboard.
    bool sync_to_clipboard = true;

    friend bool operator==(const ClipboardConfig&, const ClipboardConfig&) = default;
};

namespace clipboard {

// The keys in declared order; element i of the positional form is key i.
inline constexpr std::string_view field_names[] = {"enabled",       "edge",         "history_limit", "paused",
    "excluded_apps", "sync_enabled", "sync_neon",     "device_name", "sync_to_clipboard"};

// The value of the root key `clipboard`: a table, or an array of the keys by
// position.
base::toml::de::Read<ClipboardConfig> reader(const base::toml::Node& node);

}  // namespace clipboard

}  // namespace veltrana::platform::config
