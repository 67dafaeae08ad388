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

}  // namespace veltrana::base::text
