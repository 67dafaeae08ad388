#pragma once
// The best few of a long run of entries, for completions and code lookups.

#include "veltrana-dictionary/tables/inline_list.hpp"

#include "veltrana-base/algorithm/best_n.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace veltrana::dictionary::tables {

// An entry with the key it ranks by, lower first; entries with equal keys
// are told apart by `tie`. Ranking by a key held beside the pointer keeps
// the comparisons of a long run in cache.
template <class T>
struct Ranked {
    std::uint64_t key = 0;
    const T* entry = nullptr;
};

// The `limit` best of [first, last), best first: lower key, then `tie(a, b)`
// (a strict order over entries with equal keys). A short prefix over a large
// table must not sort its whole run: a few best go through a heap whose top
// is the worst kept entry, seeing each entry once without copying the run;
// many best (the engine asks for 500) through a selection over the collected
// run, which costs fewer comparisons than keeping a large heap. A run of up
// to N entries needs no allocation.
template <std::size_t N, class T, class Key, class Tie>
InlineList<Ranked<T>, N> select_best(const T* first, const T* last, std::size_t limit, Key&& key_of, Tie&& tie) {
    auto better = [&](const Ranked<T>& a, const Ranked<T>& b) {
        return a.key != b.key ? a.key < b.key : tie(*a.entry, *b.entry);
    };
    InlineList<Ranked<T>, N> best;
    const auto run = static_cast<std::size_t>(last - first);
    const std::size_t keep = std::min(limit, run);
    if (keep == 0) return best;
    if (keep > N) {
        best.reserve(run);
        for (const T* e = first; e != last; ++e) best.push_back({key_of(*e), e});
        auto cut = best.begin() + static_cast<std::ptrdiff_t>(keep);
        if (keep < run) std::nth_element(best.begin(), cut, best.end(), better);
        best.truncate(keep);
        std::sort(best.begin(), best.end(), better);
        return best;
    }
    for (const T* e = first; e != last; ++e) base::offer_to_heap(best, keep, Ranked<T>{key_of(*e), e}, better);
    std::sort_heap(best.begin(), best.end(), better);
    return best;
}

// Higher frequencies first as a key.
inline std::uint64_t frequency_key(std::uint32_t frequency) { return 0xFFFFFFFFu - frequency; }

}  // namespace veltrana::dictionary::tables
