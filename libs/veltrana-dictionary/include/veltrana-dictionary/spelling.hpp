#pragma once
// One canonical spelling per pinyin syllable. The vowel ü is written u after
// j, q, x and y and v after l and n, but users type jv and older dictionary
// files spell lüe as lue; syllables are therefore compared only after each
// side has been brought to the canonical form.

#include <cstddef>
#include <string_view>

namespace veltrana::dictionary::pinyin {

// The canonical spelling of one syllable (lower-case ASCII, no tone digit):
// jv → ju, jve → jue, jvn → jun, jvan → juan (and q, x, y alike), lue → lve,
// nue → nve. The whole text is matched, never a part of it; anything else is
// returned as it is. The result always has the input's length, and it is
// either the input itself or a static string, so it allocates nothing.
std::string_view normalize_syllable(std::string_view syllable);

enum class MatchMode : bool { Exact, Prefix };

// A typed syllable and how it must match a candidate's syllable.
struct SyllableMatcher {
    std::string_view syllable;
    MatchMode mode = MatchMode::Exact;
};

// Exact: the canonical candidate equals the canonical matcher syllable.
// Prefix: the canonical candidate begins with the canonical matcher syllable
// (so it is at least as long).
bool syllable_eq(const SyllableMatcher& matcher, std::string_view candidate);

// Whether `have` is `want` (exact) or begins with it, both canonical already.
// Inline and byte by byte: syllables are a few letters, fewer than a call to
// the library's compare costs, and the walks test every key of a range.
inline bool canonical_match(std::string_view want, bool exact, std::string_view have) {
    if (exact ? have.size() != want.size() : have.size() < want.size()) return false;
    for (std::size_t i = 0; i < want.size(); ++i) {
        if (have[i] != want[i]) return false;
    }
    return true;
}

}  // namespace veltrana::dictionary::pinyin
// ready
