#pragma once
// Which folder names can serve as scheme ids. The rule is shared by the three
// scheme catalogues and the input-scheme setting, so that a folder never takes
// a name that the setting would read as something else.

#include <string_view>

namespace veltrana::platform::scheme {

// "wubi86", or a non-empty text of a-z, 0-9, "_" and "-" that is not "wubi"
// and not a name the input-scheme setting already reads ("pinyin", "zhuyin",
// "off", "none", a built-in shuangpin layout).
bool is_valid_id(std::string_view text);

// A scheme's `table` value must name a file inside the scheme folder: not
// empty, not "." or "..", and free of "/", "\", ":" (drive prefixes and
// alternate streams) and NUL. Anything else could reach outside the folder.
bool is_plain_file_name(std::string_view name);

}  // namespace veltrana::platform::scheme
