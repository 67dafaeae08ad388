#pragma once
// Whether a text is program code. The clipboard history gives such text its
// own kind; the test knows no language in particular and looks only at the
// shape of the text: indented lines, or enough of the punctuation that most
// languages end statements and open blocks with.

#include <string_view>

namespace veltrana::code {

// A single line is never code; two or more lines are when one of them starts
// with two spaces or a tab, or when ";", "{" and "}" occur at least three
// times in all. Lines end at "\n" (a "\r" before it belongs to the line end),
// and a final "\n" starts no further line.
bool looks_like_code(std::string_view text);

}  // namespace veltrana::code
