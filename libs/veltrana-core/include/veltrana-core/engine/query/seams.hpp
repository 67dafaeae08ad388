#pragma once
// The operations of the sentence and ranking subsystem that the query entry
// and the dispatch call but that are filled elsewhere: each is a replaceable
// function with a default. Where the default only passes the list through,
// it says so; the others are the plain rule, good until the owner's version
// is installed.

#include "veltrana-core/candidate/candidate.hpp"
#include "veltrana-core/candidate/candidate_list.hpp"
#include "veltrana-core/custom_phrase/custom_phrase.hpp"
#include "veltrana-core/emoji/table.hpp"
#include "veltrana-core/engine/query/choice_ranking.hpp"
#include "veltrana-core/engine/query/steps.hpp"
#include "veltrana-core/shortcut/calendar.hpp"

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace veltrana::core::engine {
class Engine;
}

namespace veltrana::core::engine::query {

// extras::extra_candidates: behind each of the first five Chinese, Code,
// English or Sentence candidates, up to `per_candidate` texts of the table
// under its text (lower-cased for English) that no candidate has yet, as
// candidates of `kind` reading the looked-up name; `total` in all.
void extra_candidates(std::vector<Candidate>& candidates, const emoji::Table& table, CandidateKind kind,
                      std::size_t per_candidate, std::size_t total);

// One table of extras and its limits, as extra_candidates takes them.
struct ExtraTable {
    const emoji::Table* table = nullptr;
    CandidateKind kind = CandidateKind::Emoji;
    std::size_t per_candidate = 0;
    std::size_t total = 0;
};
// extra_candidates with each table in turn, each seeing the extras of those
// before it; the list is rebuilt once for all of them.
void extra_candidates(std::vector<Candidate>& candidates, std::span<const ExtraTable> tables);
// The same on a list with words still waiting: those are Chinese words,
// each looked up in turn, so the look-ups end among the first places and
// only the check for a text already listed reads the words waiting.
void extra_candidates(CandidateList& candidates, std::span<const ExtraTable> tables);

struct Seams {
    // ranking::first_page (candidates, multi-syllable flag, typed text
    // without apostrophes, engine). Default: leaves the list alone.
    std::function<void(CandidateList&, bool, std::string_view, Engine&)> first_page;
    // traditional::Converter::convert_candidates. Default: leaves the texts
    // alone (no traditional variant).
    std::function<void(std::vector<Candidate>&, const Engine&)> to_traditional;
    // custom_phrase::expand: the placeholders of the local date-time.
    const PhraseTemplates* phrase_templates = &custom_phrase::templates();
    // text_segment::segment for the choice ranking's language-model part.
    // Default: segments nothing (every character costs the unknown score).
    const choice::Segmenter* segmenter = &choice::no_segmenter();
    // shortcut::parse_code_point. Default: parse_code_point of routing.hpp.
    std::function<std::optional<std::string>(std::string_view)> code_point;
    // shortcut::evaluate (typed text, expression key, now, mode words):
    // shortcut::evaluate_texts of shortcut/evaluate.hpp, none for no key.
    std::function<std::vector<std::string>(std::string_view, std::optional<char32_t>,
                                           const shortcut::calendar::LocalDateTime&, bool)>
        evaluate_shortcut;
    // extras::extra_candidates and extras::time_candidates. Defaults: the
    // two functions above.
    std::function<void(std::vector<Candidate>&, const emoji::Table&, CandidateKind, std::size_t, std::size_t)>
        add_extras;
    std::function<void(CandidateList&, const shortcut::calendar::LocalDateTime&)> add_time_words;
    // Whether nine-key input is on. Default: never (the engine holds no
    // switch for it and nothing in the system turns it on).
    std::function<bool(const Engine&)> nine_key_mode;
    // The current local date and time (custom phrases, shortcuts).
    std::function<shortcut::calendar::LocalDateTime()> now;

    // All defaults in place.
    Seams();
};

}  // namespace veltrana::core::engine::query
