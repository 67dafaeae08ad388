#pragma once
// Quoting of characters and texts for messages, in the form users of the
// configuration see in error texts: "a\"b\n", 'x', with control characters,
// invisible characters and combining marks written as \u{...}.

#include <string>
#include <string_view>

namespace veltrana::base::text {

// A text in double quotes. Invalid UTF-8 bytes are shown as \x{..}.
std::string debug_quote(std::string_view text);
// One character in single quotes.
std::string debug_quote(char32_t c);
// The text unquoted and as written, except that control characters (C0,
// DEL, C1) and the line and paragraph separators are written as
// debug_quote writes them (\n, \t, \u{1b}), so that a text from outside
// can neither end a line of a line-based record nor drive a terminal.
void append_controls_escaped(std::string& out, std::string_view text);

}  // namespace veltrana::base::text
