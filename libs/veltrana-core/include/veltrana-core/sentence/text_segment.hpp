#pragma once
// Splits Chinese text into words along the path of best language-model score,
// for the places that have text but no word boundaries: an accepted
// whole-sentence completion whose transitions are learned, the word count of
// a commit's usage, the choice ranking's language-model score and the last
// word before the caret.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veltrana::lm {
class LanguageModel;
}

namespace veltrana::core::sentence::text_segment {

// Characters in a word at most.
inline constexpr std::size_t max_word_chars = 6;
// The step score of a single character the model does not know.
inline constexpr double unknown_char_score = -18.5;

// One entry per run of consecutive Han characters (U+3400–U+4DBF,
// U+4E00–U+9FFF, U+F900–U+FAFF, U+20000–U+323AF), in text order; each is
// the run's words, which concatenate back to the run. Everything else
// separates runs and is left out; no score or context crosses it.
using Runs = std::vector<std::vector<std::string>>;

// None when the text has no run, or when no chosen word of any run was
// scored by the model (every character fell back to the unknown score).
// Asks only LanguageModel::pair_score, at most about 36 times per character.
std::optional<Runs> segment(std::string_view text, const lm::LanguageModel& model);

}  // namespace veltrana::core::sentence::text_segment
