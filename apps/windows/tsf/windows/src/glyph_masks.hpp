#pragma once
// The language-bar button's glyphs as coverage masks: size × size bytes of
// 8-bit alpha, rows top to bottom.

namespace veltrana::tsf::win {

// Kind 0 中, 1 英, 2 V, 3 A; size 16, 20, 24 or 32. Null for anything else.
const unsigned char* glyph_mask(int kind, int size);

}  // namespace veltrana::tsf::win
