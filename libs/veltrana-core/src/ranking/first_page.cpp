#include "veltrana-core/ranking/first_page.hpp"

#include "veltrana-core/engine/collaborators.hpp"
#include "veltrana-core/engine/engine.hpp"

#include "veltrana-base/text/utf8.hpp"

#include <algorithm>
#include <iterator>
#include <optional>

namespace veltrana::core::ranking {

namespace {

bool is_single_character(const Candidate& c) {
    return c.kind == CandidateKind::Chinese && base::text::single_scalar(c.text).has_value();
}

// Extras that the query placed behind a word belong to it and travel with it.
bool travels_with_word(const Candidate& c) {
    return c.kind == CandidateKind::Emoji || c.kind == CandidateKind::Kaomoji || c.kind == CandidateKind::Symbol;
}

// A choice under any leading part of the input counts: the user may have
// picked the word while the input was still being typed.
bool is_learned(const Candidate& c, std::string_view input, const engine::UserDataStore& store) {
    const auto characters = base::text::scalars(input);
    for (auto it = characters.begin(); it != characters.end(); ++it) {
        if (store.count_under_input(input.substr(0, it.offset() + it.length()), c.text) != 0) return true;
    }
    return false;
}

std::optional<std::size_t> first_single_character(const std::vector<Candidate>& list) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (is_single_character(list[i])) return i;
    }
    return std::nullopt;
}

}  // namespace

void first_page(std::vector<Candidate>& candidates, bool enabled, std::string_view input,
                const engine::UserDataStore& store) {
    if (!enabled || candidates.empty()) return;
    const std::optional<std::size_t> first = first_single_character(candidates);
    if (!first) return;

    // The removals are worked out on the positions before the first single
    // character, and the list is rebuilt once: erasing each word from the
    // list would move the several hundred candidates behind it every time.
    std::vector<std::size_t> kept(*first);
    for (std::size_t i = 0; i < kept.size(); ++i) kept[i] = i;
    // Groups in removal order: the one removed last stood earliest.
    std::vector<std::vector<std::size_t>> removed;
    while (kept.size() >= first_page_bound) {
        const std::size_t c = kept.size();
        std::optional<std::size_t> word;
        for (std::size_t i = c; i-- > 0;) {
            const Candidate& candidate = candidates[kept[i]];
            if (candidate.kind == CandidateKind::Chinese && !is_learned(candidate, input, store)) {
                word = i;
                break;
            }
        }
        if (!word) break;
        std::size_t end = *word + 1;
        while (end < c && travels_with_word(candidates[kept[end]])) ++end;
        const auto from = kept.begin() + static_cast<std::ptrdiff_t>(*word);
        const auto to = kept.begin() + static_cast<std::ptrdiff_t>(end);
        removed.emplace_back(from, to);
        kept.erase(from, to);
    }
    if (removed.empty()) return;

    // The removed words go behind the run of single characters.
    std::size_t at = *first;
    while (at < candidates.size() && is_single_character(candidates[at])) ++at;
    // Only the candidates before the run's end change places, and of those
    // only from the first one that moves: the several hundred behind the
    // run stay where they are.
    std::vector<std::size_t> order;
    order.reserve(at);
    order.insert(order.end(), kept.begin(), kept.end());
    for (std::size_t i = *first; i < at; ++i) order.push_back(i);
    for (auto group = removed.rbegin(); group != removed.rend(); ++group) {
        order.insert(order.end(), group->begin(), group->end());
    }
    std::size_t from = 0;
    while (from < order.size() && order[from] == from) ++from;
    std::vector<Candidate> moved;
    moved.reserve(order.size() - from);
    for (std::size_t k = from; k < order.size(); ++k) moved.push_back(std::move(candidates[order[k]]));
    std::move(moved.begin(), moved.end(), candidates.begin() + static_cast<std::ptrdiff_t>(from));
}

void first_page(std::vector<Candidate>& candidates, bool enabled, std::string_view input, engine::Engine& engine) {
    first_page(candidates, enabled, input, *engine.user_data);
}

void first_page(CandidateList& candidates, bool enabled, std::string_view input, engine::Engine& engine) {
    if (!enabled || candidates.empty()) return;
    // Read by text and kind: the places are made only when the rule moves
    // some of them.
    auto single = [](CandidateKind kind, std::string_view text) {
        return kind == CandidateKind::Chinese && base::text::single_scalar(text).has_value();
    };
    const std::size_t first = candidates.scan(0, single);
    // Fewer places before the first single character than the rule keeps.
    if (first == candidates.size() || first < first_page_bound) return;
    const std::size_t at =
        candidates.scan(first, [&](CandidateKind kind, std::string_view text) { return !single(kind, text); });
    // The place behind the run too, so that the run ends among those made.
    candidates.reach(at + 1);
    first_page(candidates.made(), enabled, input, *engine.user_data);
}

}  // namespace veltrana::core::ranking
