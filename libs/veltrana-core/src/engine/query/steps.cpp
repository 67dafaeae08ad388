/*
 * Filters, reorders and extends a candidate list in place, one step per function, with no changing
 * state shared between them. Candidates a step has no reason to touch keep their relative order.
 * Custom phrases pass through two stages: matching_phrases selects and ranks them, then
 * insert_found expands them and drops candidates that repeat their text. The CandidateList
 * overloads first check that there is work and only then call all(), while top_texts_into reads
 * through scan instead.
 */
#include "veltrana-core/engine/query/steps.hpp"

#include "veltrana-core/text/script.hpp"

#include "veltrana-base/text/utf8.hpp"

#include <algorithm>
#include <iterator>
#include <utility>

namespace veltrana::core::engine::query {

namespace {

bool has_cjk_ideograph(std::string_view text) {
    for (char32_t c : base::text::scalars(text)) {
        if (text::is_cjk_ideograph(c)) {
            return true;
        }
    }
    return false;
}

// Decided by kind and by the number of Unicode scalars, not bytes, so a three-byte character such
// as 中 counts as one.
bool is_single_hanzi_or_code(const Candidate& c) {
    return (c.kind == CandidateKind::Chinese || c.kind == CandidateKind::Code) &&
           base::text::count_scalars(c.text) == 1;
}

// Empty words do not count: find("") matches at position 0 of any text, so an empty word would
// block the whole list.
bool any_blocked(std::span<const std::string> blocked_words) {
    return std::any_of(blocked_words.begin(), blocked_words.end(), [](const std::string& w) { return !w.empty(); });
}

// The found phrases at the front, the candidates with their texts dropped.
void insert_found(std::vector<Candidate>& candidates, std::span<const CustomPhrase* const> found,
                  const shortcut::calendar::LocalDateTime& now, const PhraseTemplates& templates) {
    std::vector<Candidate> front;
    front.reserve(found.size() + candidates.size());
    for (const CustomPhrase* p : found) {
        Candidate c;
        c.text = templates.expand(p->text, now);
        c.kind = CandidateKind::Custom;
        // Positions start at 1: the size is read before the push, so the first phrase gets 1 and
        // the second 2.
        c.custom_position = front.size() + 1;
        front.push_back(std::move(c));
    }
    // Fixed before candidates are appended, so each one is compared with the phrases only. Equal
    // texts among the candidates themselves survive, and so do two phrases that expand to the same
    // text.
    const std::size_t inserted = front.size();
    for (Candidate& c : candidates) {
        const bool duplicate = std::any_of(front.begin(), front.begin() + static_cast<std::ptrdiff_t>(inserted),
                                           [&](const Candidate& p) { return p.text == c.text; });
        if (!duplicate) {
            front.push_back(std::move(c));
        }
    }
    candidates = std::move(front);
}

}  // namespace

void remove_blocked(CandidateList& candidates, std::span<const std::string> blocked_words) {
    // Tests the words before calling all(), so a list with nothing to block is left alone.
    if (any_blocked(blocked_words)) remove_blocked(candidates.all(), blocked_words);
}

void remove_blocked(std::vector<Candidate>& candidates, std::span<const std::string> blocked_words) {
    if (!any_blocked(blocked_words)) {
        return;
    }
    // Matches a blocked word anywhere in the text, byte for byte: "ab" also removes "cabd", but
    // not "AB".
    std::erase_if(candidates, [&](const Candidate& c) {
        return std::any_of(blocked_words.begin(), blocked_words.end(), [&](const std::string& w) {
            return !w.empty() && c.text.find(w) != std::string::npos;
        });
    });
}

// Sinks each candidate by its demotion count, so its target place is index plus demotion. With A,
// B, C and a demotion of 1 for A, the places are 1, 1, 2; the tie goes to the undemoted B, giving
// B, A, C.
void demotion_order(std::vector<Candidate>& candidates, base::FunctionRef<std::uint32_t(std::string_view)> demotions) {
    struct Keyed {
        std::uint64_t place;
        bool demoted;
        std::size_t index;
    };
    std::vector<Keyed> keys;
    keys.reserve(candidates.size());
    bool any = false;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const std::uint32_t d = demotions(candidates[i].text);
        any = any || d > 0;
        keys.push_back({static_cast<std::uint64_t>(i) + d, d > 0, i});
    }
    // Without any demotion the order already stands, and nothing has been moved yet.
    if (!any) {
        return;
    }
    // Stability settles ties between two demoted candidates: at index 0 with demotion 2 and index
    // 1 with demotion 1, both have place 2 and the earlier stays first.
    std::stable_sort(keys.begin(), keys.end(), [](const Keyed& a, const Keyed& b) {
        if (a.place != b.place) {
            return a.place < b.place;
        }
        return !a.demoted && b.demoted;
    });
    std::vector<Candidate> sorted;
    sorted.reserve(candidates.size());
    for (const Keyed& k : keys) {
        // Each index occurs once in keys, so no candidate is moved from twice.
        sorted.push_back(std::move(candidates[k.index]));
    }
    candidates = std::move(sorted);
}

std::string PhraseTemplates::expand(std::string_view text, const shortcut::calendar::LocalDateTime&) const {
    return std::string(text);
}

// The one instance is built on the first call and lives until the program ends, so callers may
// keep the reference.
const PhraseTemplates& pass_through_templates() {
    static const PhraseTemplates templates;
    return templates;
}

// The typed code must equal the phrase's whole code; a prefix finds nothing. The result points
// into phrases, whose storage must outlive it.
std::vector<const CustomPhrase*> matching_phrases(std::span<const CustomPhrase> phrases, std::string_view typed,
                                                  bool english_mode) {
    std::vector<const CustomPhrase*> found;
    for (const CustomPhrase& p : phrases) {
        if (p.enabled && p.code == typed && !(english_mode && has_cjk_ideograph(p.text))) {
            found.push_back(&p);
        }
    }
    // Heavier phrases come first, and equal weights keep the order they have in phrases.
    std::stable_sort(found.begin(), found.end(),
                     [](const CustomPhrase* a, const CustomPhrase* b) { return a->weight > b->weight; });
    return found;
}

void insert_custom_phrases(std::vector<Candidate>& candidates, std::span<const CustomPhrase> phrases,
                           std::string_view typed, bool english_mode, const shortcut::calendar::LocalDateTime& now,
                           const PhraseTemplates& templates) {
    const std::vector<const CustomPhrase*> found = matching_phrases(phrases, typed, english_mode);
    if (!found.empty()) insert_found(candidates, found, now, templates);
}

void insert_custom_phrases(CandidateList& candidates, std::span<const CustomPhrase> phrases, std::string_view typed,
                           bool english_mode, const shortcut::calendar::LocalDateTime& now,
                           const PhraseTemplates& templates) {
    const std::vector<const CustomPhrase*> found = matching_phrases(phrases, typed, english_mode);
    // Every candidate with a phrase's text goes, wherever it stands.
    if (!found.empty()) insert_found(candidates.all(), found, now, templates);
}

// Moves the first Chinese candidate that is a contact and covers the input up to second place.
// From index 4 it goes to index 1, and the candidates at 1 to 3 shift down by one; at index 0 or 1
// it stays.
void promote_contact(std::vector<Candidate>& candidates, base::FunctionRef<bool(std::string_view)> is_contact,
                     base::FunctionRef<bool(const Candidate&)> covers_input) {
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const Candidate& c = candidates[i];
        if (c.kind != CandidateKind::Chinese || !is_contact(c.text) || !covers_input(c)) {
            continue;
        }
        if (i >= 2) {
            // Taken out before the erase, which shifts later elements over this slot.
            Candidate moved = std::move(candidates[i]);
            candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(i));
            candidates.insert(candidates.begin() + 1, std::move(moved));
        }
        // Ends at the first match even if it did not move, so later contacts keep their places.
        return;
    }
}

void cap_sentences(std::vector<Candidate>& candidates) {
    std::size_t seen = 0;
    std::erase_if(candidates, [&](const Candidate& c) {
        // The && makes the count rise for sentences only. It is captured by reference so that
        // copies of the predicate made by the algorithm share one count.
        return c.kind == CandidateKind::Sentence && ++seen > max_sentence_candidates;
    });
}

void keep_single_characters(std::vector<Candidate>& candidates) {
    // Without this check, a list that has no single character would be emptied instead of left as
    // it is.
    if (std::none_of(candidates.begin(), candidates.end(), is_single_hanzi_or_code)) {
        return;
    }
    std::erase_if(candidates, [](const Candidate& c) { return !is_single_hanzi_or_code(c); });
}

void top_texts_into(const CandidateList& candidates, base::FunctionRef<bool(std::string_view)> is_contact,
                    std::vector<std::string>& texts) {
    std::size_t n = 0;
    // Read by text: the words waiting stay waiting.
    candidates.scan(0, [&](CandidateKind, std::string_view text) {
        // The limit is tested before a text is taken, so no more than snapshot_top_texts are
        // written. Skipped contacts do not use up a slot.
        if (n == snapshot_top_texts) return true;
        if (is_contact(text)) return false;
        if (n < texts.size()) {
            // Assigns into strings left from an earlier call, so their buffers can be reused.
            texts[n] = text;
        } else {
            texts.emplace_back(text);
        }
        ++n;
        return false;
    });
    // Drops leftovers when this call found fewer texts than the vector held before.
    texts.resize(n);
}

}  // namespace veltrana::core::engine::query
