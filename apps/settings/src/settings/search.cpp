/*
 * Ranks index entries against a typed query and turns the best of them into hits. find_hits trims
 * and lowers the query once, rank_entry scores each entry with contains, and the sorted entries
 * are then filtered for duplicates until max_hits is reached.
 */
#include "settings/search.hpp"

#include <algorithm>
#include <string>

#include "veltrana-base/text/case.hpp"
#include "veltrana-base/text/trim.hpp"

namespace veltrana::settings::search {

namespace {

bool contains(std::string_view text, std::string_view lowered_query) {
    return base::text::to_lower(text).find(lowered_query) != std::string::npos;
}

}  // namespace

// An empty query would be found in every title and rank 0, which is why find_hits returns before
// ranking.
std::optional<int> rank_entry(std::string_view lowered_query, const SearchEntry& entry) {
    if (contains(entry.title, lowered_query)) return 0;
    for (const std::string& word : entry.words) {
        if (contains(word, lowered_query)) return 1;
    }
    if (entry.info && contains(*entry.info, lowered_query)) return 2;
    return std::nullopt;
}

std::vector<SearchHit> find_hits(std::span<const SearchEntry> index, std::string_view text) {
    const std::string query = base::text::to_lower(base::text::trim(text));
    std::vector<SearchHit> hits;
    if (query.empty()) return hits;
    std::vector<std::pair<int, const SearchEntry*>> ranked;
    for (const SearchEntry& e : index) {
        if (auto rank = rank_entry(query, e)) ranked.emplace_back(*rank, &e);
    }
    // Sorting precedes the cut, so a title match late in the index still beats an early info
    // match. Ranks 2, 0, 1, 0 come out as entries 2, 4, 3, 1.
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [rank, e] : ranked) {
        const bool seen = std::any_of(hits.begin(), hits.end(), [&](const SearchHit& h) {
            return h.page == e->page && h.title == e->title;
        });
        if (seen) continue;
        hits.push_back(SearchHit{e->page, e->target, e->title, e->info.value_or("")});
        if (hits.size() == max_hits) break;
    }
    return hits;
}

}  // namespace veltrana::settings::search
