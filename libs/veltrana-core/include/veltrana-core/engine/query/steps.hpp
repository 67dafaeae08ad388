#pragma once
// The post-processing steps that every keystroke's query applies to the raw
// candidate list of the dispatch, each on its own so that the entry can run
// them in their fixed order and a test can run one alone. They read only
// what they are handed: the engine's fields reach them through the entry.

#include "veltrana-core/candidate/candidate.hpp"
#include "veltrana-core/candidate/candidate_list.hpp"
#include "veltrana-core/engine/query/snapshot.hpp"
#include "veltrana-core/shortcut/calendar.hpp"

#include "veltrana-base/function_ref.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace veltrana::core::engine::query {

// Sentence candidates kept by the cap.
inline constexpr std::size_t max_sentence_candidates = 3;

// Removes every candidate whose text contains one of the blocked words.
// Empty blocked words are ignored (they would match every text).
void remove_blocked(std::vector<Candidate>& candidates, std::span<const std::string> blocked_words);
// The same on a list with words still waiting, made only when a word is blocked.
void remove_blocked(CandidateList& candidates, std::span<const std::string> blocked_words);

// Candidate i gets the key (i + d, d > 0), d being `demotions` of its text;
// a stable sort by that key sinks a word demoted d times by about d places,
// and at equal places a word that was never demoted stays ahead.
void demotion_order(std::vector<Candidate>& candidates, base::FunctionRef<std::uint32_t(std::string_view)> demotions);

// Expands the placeholders of a custom-phrase text for the given local
// date-time. Filled by the custom-phrase rules of the sentence subsystem;
// until then the text comes back unchanged.
class PhraseTemplates {
public:
    virtual ~PhraseTemplates() = default;
    virtual std::string expand(std::string_view text, const shortcut::calendar::LocalDateTime& now) const;
};
const PhraseTemplates& pass_through_templates();

// The enabled phrases whose code is exactly `typed` (apostrophes included),
// by descending weight with equal weights in configuration order; in English
// mode only texts without a CJK ideograph.
std::vector<const CustomPhrase*> matching_phrases(std::span<const CustomPhrase> phrases, std::string_view typed,
                                                  bool english_mode);

// Puts the matching phrases, expanded, at the front as Custom candidates
// pinned to positions 1, 2, 3... and drops every other candidate with one of
// their texts. The caller skips this while an aux code is being typed.
void insert_custom_phrases(std::vector<Candidate>& candidates, std::span<const CustomPhrase> phrases,
                           std::string_view typed, bool english_mode, const shortcut::calendar::LocalDateTime& now,
                           const PhraseTemplates& templates);
// The same on a list with words still waiting, made only when a phrase matches.
void insert_custom_phrases(CandidateList& candidates, std::span<const CustomPhrase> phrases, std::string_view typed,
                           bool english_mode, const shortcut::calendar::LocalDateTime& now,
                           const PhraseTemplates& templates);

// The first Chinese candidate that is a contact name and whose syllables
// cover the whole typed text moves to second place when it stands lower;
// the walk stops at that candidate either way.
void promote_contact(std::vector<Candidate>& candidates, base::FunctionRef<bool(std::string_view)> is_contact,
                     base::FunctionRef<bool(const Candidate&)> covers_input);

// Keeps the first three Sentence candidates and removes the later ones.
void cap_sentences(std::vector<Candidate>& candidates);

// Single-character mode: when some Chinese or Code candidate has exactly one
// character, keeps only those; otherwise the list is left alone.
void keep_single_characters(std::vector<Candidate>& candidates);

// The snapshot's candidate texts: list order, contact names left out, at
// most 32. Written over `texts` in place, whose strings keep their room.
void top_texts_into(const CandidateList& candidates, base::FunctionRef<bool(std::string_view)> is_contact,
                    std::vector<std::string>& texts);

// Steps 3 and 8 both need an aux code that is absent or empty to count as
// "no aux code".
inline bool aux_code_active(const std::optional<std::string>& aux_code) {
    return aux_code.has_value() && !aux_code->empty();
}

}  // namespace veltrana::core::engine::query
