#pragma once
// Correlative frames: a word that opens a clause construction makes the word
// that closes it likelier further on, as 当 … 时 ("when … "), which the
// trigram model cannot see once the two lie more than two words apart. Its
// n-grams prefer 是 for a clause-final "shi" whatever came before; the frame
// is what tells 时. The search adds a frame's bonus to a word that closes a
// frame one of the earlier words of its path opened.

#include <span>
#include <string_view>

namespace veltrana::core::sentence::frames {

// Whether `word` closes any frame: only then are a path's words read.
bool closes_frame(std::string_view word);

// The bonus, a natural log, for `word` after a path whose words before the
// previous one are `earlier` (the previous word is the model's own context):
// the largest of the frames that one of them opens and `word` closes, 0 for
// none.
double frame_bonus(std::span<const std::string_view> earlier, std::string_view word);

}  // namespace veltrana::core::sentence::frames
