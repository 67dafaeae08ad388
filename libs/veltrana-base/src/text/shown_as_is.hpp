#pragma once
// Which characters a quoted debug text shows as themselves. The answer needs
// the Unicode character database: ICU's where the base library is built, the
// system's own where a build goes without ICU.

namespace veltrana::base::text {

// False for controls, format characters, separators other than the plain
// space, unassigned and private-use code points, and marks that would fuse
// with the quote.
bool shown_as_is(char32_t c);

}  // namespace veltrana::base::text
