#include "veltrana-core/english/extras.hpp"

#include "veltrana-base/text/case.hpp"

#include <algorithm>
#include <iterator>

namespace veltrana::core::english {

namespace {

bool all_capitals(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

bool offered(const std::vector<Candidate>& candidates, std::string_view text) {
    return std::any_of(candidates.begin(), candidates.end(),
                       [&](const Candidate& c) { return c.kind == CandidateKind::English && c.text == text; });
}

std::size_t english_count(const std::vector<Candidate>& candidates) {
    return static_cast<std::size_t>(std::count_if(candidates.begin(), candidates.end(),
                                                  [](const Candidate& c) { return c.kind == CandidateKind::English; }));
}

}  // namespace

void add_english_words(const ExtrasSettings& settings, const Sources& sources, ExtrasCounts counts,
                       std::vector<Candidate>& candidates, std::string_view typed, bool doubtful) {
    if (!settings.english_in_chinese || typed.find('\'') != std::string_view::npos) return;
    const std::string lowered = base::text::to_ascii_lower(typed);

    std::optional<std::string_view> word;
    for (const WordList* list : sources) {
        if ((word = list->word_text(lowered))) break;
    }
    // The words go in with one insert at their place: one at a time, each
    // would move the whole list behind it again.
    std::size_t position = std::min<std::size_t>(1, candidates.size());
    std::vector<Candidate> words;
    auto put_in = [&] {
        candidates.insert(candidates.begin() + static_cast<std::ptrdiff_t>(position),
                          std::make_move_iterator(words.begin()), std::make_move_iterator(words.end()));
    };
    if (word) {
        const std::uint32_t uses = counts.use_count(*word);
        const bool first_chinese = !candidates.empty() && candidates.front().kind == CandidateKind::Chinese;
        const std::uint32_t first_uses = first_chinese ? counts.count_under_input(typed, candidates.front().text) : 0;
        const bool may_lead = doubtful && !settings.chinese_first;
        // Two letters are far more often pinyin than a word: an unchosen
        // short word leads only over an unchosen first candidate, and never
        // as an acronym.
        if (may_lead && (typed.size() > 2 || uses > 0) && uses >= first_uses) {
            position = 0;
        } else if (may_lead && typed.size() <= 2 && uses == 0 && first_uses == 0 && !all_capitals(*word)) {
            position = 0;
        }
        words.push_back(make_candidate(settings.pronunciations, *word));
    }

    if (!doubtful || typed.size() <= 2) {
        put_in();
        return;
    }
    const std::size_t max_in_chinese = settings.english_max_in_chinese;
    const std::size_t room =
        std::min(word ? (max_in_chinese > 0 ? max_in_chinese - 1 : 0) : max_in_chinese, max_extra_completions);
    const std::size_t english_in_list = english_count(candidates);
    std::size_t added = 0;
    for (const WordList* list : sources) {
        if (added >= room) break;
        // Enough to fill the room even when every English candidate offered
        // so far comes back.
        const std::size_t ask = room + english_in_list + words.size();
        for (std::string_view completion : list->lookup_code(lowered, ask)) {
            if (added >= room) break;
            if (offered(candidates, completion) || offered(words, completion)) continue;
            words.push_back(make_candidate(settings.pronunciations, completion));
            ++added;
        }
    }
    put_in();
}

}  // namespace veltrana::core::english
