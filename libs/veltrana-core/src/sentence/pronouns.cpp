#include "veltrana-core/sentence/pronouns.hpp"

#include <algorithm>
#include <array>

namespace veltrana::core::sentence::pronouns {

namespace {

constexpr std::array<std::string_view, 2> thing_words = {"它", "它们"};

// Set on the whole development set (a plateau from 1.1 to 1.25 and from
// 0.4 to 0.45). A prior for 她 only loses: without a word that says so the
// model's 他 is the better guess for a person. The model prefers 他们 to
// 它们 by more than 他 to 它, but 0.65 more for the plural lost six lines
// (four fixed, ten broken: game text's enemies are people).
constexpr double opening_thing_bonus = 1.2;
constexpr double thing_bonus = 0.4;

}  // namespace

bool is_thing_pronoun(std::string_view word) {
    return std::find(thing_words.begin(), thing_words.end(), word) != thing_words.end();
}

double pronoun_bonus(bool opening, std::string_view word) {
    if (!is_thing_pronoun(word)) return 0.0;
    return opening ? opening_thing_bonus : thing_bonus;
}

}  // namespace veltrana::core::sentence::pronouns
