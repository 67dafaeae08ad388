#pragma once
// The clipboard as the program sees it, behind interfaces so that the
// recording and the paste rules run against fakes: what the current content
// offers (ClipboardContent), putting an item back (ClipboardWriter), giving
// the focus back to a window (WindowFocus) and typing the paste keys
// (KeyInjector). The X11 implementations live beside these.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "veltrana-clipboard/content.hpp"

namespace veltrana::clipboard_app::system {

// Target names read and written.
namespace target {
inline constexpr std::string_view utf8_string = "UTF8_STRING";
inline constexpr std::string_view text_plain_utf8 = "text/plain;charset=utf-8";
inline constexpr std::string_view html = "text/html";
inline constexpr std::string_view png = "image/png";
inline constexpr std::string_view uri_list = "text/uri-list";
inline constexpr std::string_view gnome_copied_files = "x-special/gnome-copied-files";
}  // namespace target

// Targets whose mere presence keeps a content out of the history: password
// managers set them on what they copy.
inline constexpr std::string_view privacy_markers[] = {
    "x-kde-passwordManagerHint",
    "ExcludeClipboardContentFromMonitorProcessing",
    "Clipboard Viewer Ignore",
};

// Size limits, each against the bytes offered for one target.
inline constexpr std::size_t text_limit = 4'000'000;
inline constexpr std::size_t rich_text_limit = 8'388'608;
inline constexpr std::size_t image_limit = 64u << 20;

struct Fetched {
    enum class Outcome : std::uint8_t { Absent, TooLarge, Data };
    Outcome outcome = Outcome::Absent;
    std::string bytes;

    static Fetched absent() { return {}; }
    static Fetched too_large() { return {Outcome::TooLarge, {}}; }
    static Fetched data(std::string bytes) { return {Outcome::Data, std::move(bytes)}; }
};

// The clipboard content at the moment of one change.
class ClipboardContent {
public:
    virtual ~ClipboardContent() = default;
    // The targets the owner offers.
    virtual std::vector<std::string> targets() = 0;
    // One target's bytes, TooLarge beyond `limit` (refused without copying
    // all of it when the size is known first).
    virtual Fetched fetch(std::string_view target, std::size_t limit) = 0;
    // The executable of the program that copied it; empty when unknown.
    virtual std::string source_program() = 0;
};

// What is put back on the clipboard.
struct ItemContent {
    std::string text;
    std::vector<clipboard::ClipFormat> formats;
    clipboard::ClipKind kind = clipboard::ClipKind::Text;
};

class ClipboardWriter {
public:
    virtual ~ClipboardWriter() = default;
    // True when the clipboard holds the item afterwards.
    virtual bool write(const ItemContent& item) = 0;
};

// A top-level window of the desktop; 0 is none.
using WindowId = std::uint64_t;

class WindowFocus {
public:
    virtual ~WindowFocus() = default;
    // One attempt; true when the window has the focus afterwards.
    virtual bool focus(WindowId window) = 0;
    // Whether the window is a terminal, which pastes with Ctrl+Shift+V.
    virtual bool is_terminal(WindowId window) = 0;
};

class KeyInjector {
public:
    virtual ~KeyInjector() = default;
    // Ctrl+V, or Ctrl+Shift+V; how many of the key events were sent.
    virtual int send_paste(bool with_shift) = 0;
    // How many events a complete paste is.
    static constexpr int events(bool with_shift) { return with_shift ? 6 : 4; }
};

}  // namespace veltrana::clipboard_app::system
