#pragma once
// Merging a record table with what another program saved to its file since
// this one last read or wrote it. `base` is the table as that file held it
// then, `theirs` as it holds it now, `ours` as this program holds it: the
// other program's change is theirs − base, and it is applied to ours, so
// that neither side's learning is lost and none is counted twice.

#include <algorithm>
#include <cstdint>
#include <limits>

namespace veltrana::learning::detail {

// Calls f(key, theirs or null, base or null) for every key either map
// holds, each once.
template <class Map, class F>
void each_key(const Map& theirs, const Map& base, F&& f) {
    for (const auto& [key, value] : theirs) {
        const auto b = base.find(key);
        f(key, &value, b == base.end() ? nullptr : &b->second);
    }
    for (const auto& [key, value] : base) {
        if (theirs.find(key) == theirs.end()) f(key, nullptr, &value);
    }
}

// What the other side added to a count (negative: took away).
inline std::int64_t count_delta(const std::uint32_t* theirs, const std::uint32_t* base) {
    return static_cast<std::int64_t>(theirs ? *theirs : 0) - static_cast<std::int64_t>(base ? *base : 0);
}

// ours + delta, kept within 0 … cap.
inline std::uint32_t moved_count(std::uint32_t ours, std::int64_t delta,
                                 std::uint32_t cap = std::numeric_limits<std::uint32_t>::max()) {
    const std::int64_t v = static_cast<std::int64_t>(ours) + delta;
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(v, 0, cap));
}

// A map of plain counts: every key's delta applied; a count that falls to
// 0 goes. Whether anything changed.
template <class Map>
bool merge_counts(Map& ours, const Map& theirs, const Map& base,
                  std::uint32_t cap = std::numeric_limits<std::uint32_t>::max()) {
    bool changed = false;
    each_key(theirs, base, [&](const auto& key, const std::uint32_t* t, const std::uint32_t* b) {
        const std::int64_t delta = count_delta(t, b);
        if (delta == 0) return;
        changed = true;
        auto it = ours.find(key);
        const std::uint32_t v = moved_count(it == ours.end() ? 0 : it->second, delta, cap);
        if (v == 0) {
            if (it != ours.end()) ours.erase(it);
        } else if (it == ours.end()) {
            ours.emplace(key, v);
        } else {
            it->second = v;
        }
    });
    return changed;
}

// Two levels of counts (input → text → count).
template <class Outer>
bool merge_nested_counts(Outer& ours, const Outer& theirs, const Outer& base,
                         std::uint32_t cap = std::numeric_limits<std::uint32_t>::max()) {
    using Inner = typename Outer::mapped_type;
    bool changed = false;
    const Inner none;
    each_key(theirs, base, [&](const auto& key, const Inner* t, const Inner* b) {
        auto it = ours.find(key);
        if (it == ours.end()) it = ours.emplace(key, Inner{}).first;
        changed = merge_counts(it->second, t ? *t : none, b ? *b : none, cap) || changed;
        if (it->second.empty()) ours.erase(it);
    });
    return changed;
}

// A map whose values are replaced rather than counted: what the other side
// added, changed or removed since the base is taken over, unless this side
// changed that key too, in which case this side's value, the later one
// here, stays. Whether anything changed.
template <class Map>
bool take_their_changes(Map& ours, const Map& theirs, const Map& base) {
    using Value = typename Map::mapped_type;
    bool changed = false;
    each_key(theirs, base, [&](const auto& key, const Value* t, const Value* b) {
        if (t && b && *t == *b) return;
        auto it = ours.find(key);
        const Value* o = it == ours.end() ? nullptr : &it->second;
        const bool ours_as_base = (o == nullptr && b == nullptr) || (o && b && *o == *b);
        if (!ours_as_base) return;
        if (t) {
            if (o) {
                it->second = *t;
            } else {
                ours.emplace(key, *t);
            }
        } else if (o) {
            ours.erase(it);
        }
        changed = true;
    });
    return changed;
}

}  // namespace veltrana::learning::detail
