#pragma once
// Matching the sidebar's search text against the page search index: plain
// substring containment in lower case, titles before extra words before
// info texts, one hit per title and page, at most max_hits.

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "settings/app.hpp"

namespace veltrana::settings::search {

inline constexpr std::size_t max_hits = 30;

// 0 when the title contains `lowered_query`, else 1 when an extra word
// does, else 2 when the info text does; none when nothing does.
std::optional<int> rank_entry(std::string_view lowered_query, const SearchEntry& entry);

// The hits for the typed text, ranked (stable: equal ranks keep index
// order); none for a text of spaces only.
std::vector<SearchHit> find_hits(std::span<const SearchEntry> index, std::string_view text);

}  // namespace veltrana::settings::search
