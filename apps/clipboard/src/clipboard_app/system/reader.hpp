#pragma once
// Turns the clipboard content after one change into a capture for the
// history, or into nothing: the program's own writes, privacy-marked
// content, paused recording, excluded programs and content beyond the size
// limits are not recorded.

#include <optional>

#include "clipboard_app/system/clipboard_port.hpp"
#include "clipboard_app/system/own_writes.hpp"
#include "veltrana-clipboard/content.hpp"
#include "veltrana-clipboard/settings.hpp"

namespace veltrana::clipboard_app::system {

// `settings` none: record whatever passes the other rules.
std::optional<clipboard::ClipContent> read_capture(ClipboardContent& content,
                                                   const clipboard::ClipboardSettings* settings,
                                                   const OwnWrites& own);

// Whether the text holds a character that is not white space.
bool has_visible_text(std::string_view text);

}  // namespace veltrana::clipboard_app::system
