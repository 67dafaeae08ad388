#pragma once
// Hand-written JSON files (themes) may hold `//` and `/* */` comments and a
// comma before a closing bracket. Rather than teach the strict parser those,
// they are blanked out in place: every byte keeps its offset, so the line and
// column of a later parse error point into the file as the user wrote it.

#include <string>
#include <string_view>

namespace veltrana::base::json {

// The text with comments turned into spaces (their line breaks kept) and
// trailing commas (a comma followed, past white space and complete comments,
// by `]` or `}`) turned into a space. The result is exactly as long as the
// input. Comment markers inside strings are kept; a string still open at the
// end stops the scan there.
std::string strip_jsonc(std::string_view text);

}  // namespace veltrana::base::json
