#pragma once
// Third-person pronouns: 他, 它 and 她 share the syllable "ta", and the
// trigram model, trained on general text, prefers 他 nearly everywhere. In
// documentation and game text 它 stands for things as often as not, and what
// the pronoun stands for rarely lies within the model's two words of
// history, nor (measured) within the composition. The search adds a prior
// to 它, larger where it opens the composition: there it is the subject of
// a clause about something named before, most often a thing.

#include <string_view>

namespace veltrana::core::sentence::pronouns {

// Whether `word` is 它 or 它们: only then does the bonus count.
bool is_thing_pronoun(std::string_view word);

// The bonus, a natural log, for `word` as the first word of the composition
// (`opening`) or later; 0 for any other word.
double pronoun_bonus(bool opening, std::string_view word);

}  // namespace veltrana::core::sentence::pronouns
