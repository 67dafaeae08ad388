/*
 * Translates candidate kinds to names and back through one table, and holds the small tests that
 * compare candidates with each other, with typed syllables or with a text. The functions keep no
 * state.
 */
#include "veltrana-core/candidate/candidate.hpp"

#include "veltrana-dictionary/spelling.hpp"

#include <array>

namespace veltrana::core {

namespace {

// Indexed by the enumerator's value, so the order here must follow CandidateKind; both directions
// read it.
constexpr std::array<std::string_view, candidate_kind_count> kind_names = {
    "Chinese", "Code", "English", "Cloud", "Shortcut", "Custom", "Emoji", "Kaomoji", "Symbol", "Sentence", "Generated",
};

}  // namespace

std::string_view kind_name(CandidateKind kind) {
    auto index = static_cast<std::size_t>(kind);
    // A value outside the table gives an empty view.
    return index < kind_names.size() ? kind_names[index] : std::string_view{};
}

std::optional<CandidateKind> kind_from_name(std::string_view name) {
    for (std::size_t i = 0; i < kind_names.size(); ++i) {
        if (kind_names[i] == name) return static_cast<CandidateKind>(i);
    }
    return std::nullopt;
}

namespace candidate {

Candidate custom(std::string text, std::uint64_t position) {
    Candidate c;
    c.text = std::move(text);
    c.kind = CandidateKind::Custom;
    c.custom_position = position;
    return c;
}

bool same_text(const Candidate& a, const Candidate& b) { return a.text == b.text; }

bool same_syllables(const Candidate& a, const Candidate& b) { return a.syllables == b.syllables; }

// Syllables are compared pairwise, so the counts must agree first. A syllable typed in full has to
// match exactly, an unfinished one as a prefix: a complete "ni" and an incomplete "h" cover "ni
// hao".
bool covers(const Candidate& candidate, std::span<const parser::Syllable> typed) {
    if (candidate.kind != CandidateKind::Chinese) return false;
    if (candidate.syllables.size() != typed.size()) return false;
    for (std::size_t i = 0; i < typed.size(); ++i) {
        dictionary::pinyin::SyllableMatcher matcher{
            typed[i].text, typed[i].complete ? dictionary::pinyin::MatchMode::Exact : dictionary::pinyin::MatchMode::Prefix};
        if (!dictionary::pinyin::syllable_eq(matcher, candidate.syllables[i])) return false;
    }
    return true;
}

// With repeated texts the first place wins.
std::optional<std::size_t> find_text(std::span<const Candidate> list, std::string_view text) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].text == text) return i;
    }
    return std::nullopt;
}

}  // namespace candidate

}  // namespace veltrana::core
