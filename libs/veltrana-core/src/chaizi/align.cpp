/*
 * Finds characters from typed letters that spell their components, by reading, by strokes or by a
 * mix of both. Table::query picks the decompositions filed under the first typed character, and
 * align walks each one recursively while update keeps the best alignment so far. Input made up
 * only of stroke letters is also compared with whole stroke strings, forwards and backwards. All
 * matches are then ranked together, reduced to one per entry and dropped if they cover too little
 * of the input.
 */
#include "veltrana-core/chaizi/align.hpp"

#include "chaizi/data_file.hpp"

#include "veltrana-base/text/utf8.hpp"

#include <algorithm>
#include <string>
#include <unordered_set>

namespace veltrana::core::chaizi {

namespace text = base::text;
using detail::split;

namespace {

// Abbreviation stands for a component whose reading was typed only in part; a whole spelling and
// any run of strokes count as Full.
enum class Rule { Full, Abbreviation };

bool is_clean(const Alignment& a) { return a.abbreviated == 0 && a.complete; }
std::uint32_t components_used(const Alignment& a) { return a.by_strokes + a.by_reading; }

// At equal length an alignment that reached the last component without
// abbreviations beats any other; otherwise the one using fewer components wins.
void update(std::optional<Alignment>& best, const Alignment& candidate, bool last, Rule rule) {
    // Length comes before everything else, even before a clean alignment. On a full tie the
    // earlier one stays, so the order in which align tries things matters.
    if (!best || candidate.consumed > best->consumed) {
        best = candidate;
        return;
    }
    if (candidate.consumed < best->consumed) return;
    std::uint32_t n = components_used(candidate);
    bool best_clean = is_clean(*best);
    std::uint32_t best_used = components_used(*best);
    bool replace = false;
    // Such a candidate is never clean, so it cannot displace a clean best; against an unclean one
    // it needs fewer components.
    if (rule == Rule::Abbreviation || !last) {
        replace = !best_clean && n < best_used;
    } else if (best_clean == (candidate.abbreviated == 0)) {
        replace = n < best_used;
    } else {
        replace = candidate.abbreviated == 0;
    }
    if (replace) best = candidate;
}

// The other spelling of ü: xue also as xve, ju as jv; lve also as lue.
std::optional<std::string> variant_of(std::string_view reading) {
    if (reading.empty()) return std::nullopt;
    char first = reading.front();
    std::string out(reading);
    if (first == 'j' || first == 'q' || first == 'x' || first == 'y') {
        auto u = out.find('u');
        if (u == std::string::npos) return std::nullopt;
        out[u] = 'v';
        return out;
    }
    if ((first == 'l' || first == 'n') && reading.ends_with("ve")) {
        out.replace(out.size() - 2, 2, "ue");
        return out;
    }
    return std::nullopt;
}

// Each test decides only when the ones before it tie. The order has to stay a strict one, as the
// sort relies on it; the entry number comes last, so otherwise equal matches follow table order.
bool ranks_before(const RankedMatch& x, const RankedMatch& y) {
    const Match& a = x.match;
    const Match& b = y.match;
    if (a.consumed != b.consumed) return a.consumed > b.consumed;
    if (a.from_strokes != b.from_strokes) return a.from_strokes;
    if (a.remaining != b.remaining) return a.remaining < b.remaining;
    if (a.kind != b.kind) return a.kind < b.kind;
    if (a.full != b.full) return a.full;
    // Puts a traditional form behind the others only while it is not fully typed.
    bool a_late = a.traditional && !a.full;
    bool b_late = b.traditional && !b.full;
    if (a_late != b_late) return b_late;
    return x.entry < y.entry;
}

bool all_stroke_letters(std::string_view input) {
    return std::all_of(input.begin(), input.end(), [](char c) {
        return c == 'h' || c == 'n' || c == 'p' || c == 's' || c == 'z';
    });
}

}  // namespace

// Tries every way to match one component at state.position and recurses for the next. best and
// budget are shared by the whole recursion: budget counts calls, and once it reaches 0 the best
// alignment found so far stands.
void align(const Table& table, std::span<const std::string_view> components,
           std::span<const std::vector<std::string_view>> readings, std::string_view input, const AlignState& state,
           std::optional<Alignment>& best, std::size_t& budget) {
    if (budget == 0) return;
    --budget;
    const std::size_t i = state.component;
    if (i >= components.size() || i >= readings.size() || state.position > input.size()) return;
    const bool last = i + 1 == components.size();
    const std::size_t p = state.position;
    const std::uint32_t s_ = state.by_strokes;
    const std::uint32_t r_ = state.by_reading;
    const std::uint32_t a_ = state.abbreviated;
    std::string_view rest = input.substr(p);

    auto try_spelling = [&](std::string_view s) {
        if (s.empty()) return;
        if (rest.starts_with(s)) {
            std::size_t to = p + s.size();
            // Recorded before recursing, so an alignment that ends here counts even if the next
            // component matches nothing.
            update(best, Alignment{to, s_, r_ + 1, a_, last}, last, Rule::Full);
            align(table, components, readings, input, AlignState{i + 1, to, s_, r_ + 1, a_}, best, budget);
            return;
        }
        std::size_t most = std::min(s.size(), rest.size());
        // An abbreviation needs at least two letters. For zhong against zhsh, zh is accepted and
        // the third letter ends the loop. Every accepted length gets its own recursion, since the
        // next component may start after any of them.
        for (std::size_t k = 2; k <= most; ++k) {
            if (rest.substr(0, k) != s.substr(0, k)) break;
            update(best, Alignment{p + k, s_, r_ + 1, a_ + 1, false}, last, Rule::Abbreviation);
            align(table, components, readings, input, AlignState{i + 1, p + k, s_, r_ + 1, a_ + 1}, best, budget);
        }
    };
    for (std::string_view reading : readings[i]) {
        try_spelling(reading);
        if (auto variant = variant_of(reading); variant && *variant != reading) try_spelling(*variant);
    }

    // Strokes are tried after the readings, and are simply left out for a component that has none
    // on record.
    auto strokes = table.component_strokes(components[i]);
    if (!strokes) return;
    std::size_t matched = 0;
    // Each matched stroke is recorded, but only the longest run is continued. With strokes hspn
    // and hsz typed, the run ends after hs and the next component starts at z.
    while (matched < strokes->size() && matched < rest.size() && (*strokes)[matched] == rest[matched]) {
        ++matched;
        update(best, Alignment{p + matched, s_ + 1, r_, a_, last}, last, Rule::Full);
    }
    if (matched > 0) {
        align(table, components, readings, input, AlignState{i + 1, p + matched, s_ + 1, r_, a_}, best, budget);
    }
}

// Keeps items whose strokes begin with the typed ones; hs against hspn leaves 2 remaining. The
// whole input counts as consumed, so the coverage test in Table::query does not apply to these
// matches.
void match_strokes(std::span<const StrokeItem> items, std::string_view strokes, std::uint8_t kind,
                   std::vector<RankedMatch>& out) {
    std::size_t typed = text::count_scalars(strokes);
    for (const StrokeItem& item : items) {
        if (!item.strokes.starts_with(strokes)) continue;
        std::size_t total = text::count_scalars(item.strokes);
        Match m;
        m.readings = item.readings;
        m.consumed = strokes.size();
        m.remaining = total - typed;
        m.character = item.character;
        m.full = total == typed;
        m.from_strokes = true;
        m.traditional = false;
        m.kind = kind;
        out.push_back(RankedMatch{m, item.index});
    }
}

std::vector<Match> Table::query(std::string_view input, std::size_t limit) const {
    if (input.empty() || limit == 0) return {};
    std::vector<RankedMatch> found;

    if (auto filed = first_letters_.find(text::decode_utf8(input, 0).scalar); filed != first_letters_.end()) {
        std::vector<std::string_view> components;
        std::vector<std::vector<std::string_view>> readings;
        for (std::uint32_t number : filed->second) {
            const Decomposition& dec = decompositions_[number];
            components.clear();
            for (auto [offset, length, c] : text::scalar_indices(dec.components)) {
                components.push_back(dec.components.substr(offset, length));
            }
            auto groups = split(dec.readings, '\'');
            // Every component gets a list, empty if the row has too few groups; such a component
            // can match by strokes only.
            readings.assign(components.size(), {});
            for (std::size_t j = 0; j < components.size() && j < groups.size(); ++j) {
                for (std::string_view r : split(groups[j], ',')) {
                    if (!r.empty()) readings[j].push_back(r);
                }
                // Alias readings come after the row's own, without repeats, which would only spend
                // budget on the same search again.
                if (auto alias = aliases_.find(components[j]); alias != aliases_.end()) {
                    for (std::string_view r : alias->second.readings) {
                        if (std::find(readings[j].begin(), readings[j].end(), r) == readings[j].end()) {
                            readings[j].push_back(r);
                        }
                    }
                }
            }
            std::optional<Alignment> best;
            // A fresh budget for each decomposition keeps a costly one from using up the calls of
            // the next.
            std::size_t budget = align_call_budget;
            align(*this, components, readings, input, AlignState{}, best, budget);
            if (!best || best->consumed == 0) continue;
            // Abbreviations alone say too little: zh sh fits far too much.
            if (best->by_reading != 0 && best->by_reading == best->abbreviated) continue;
            Match m;
            m.readings = entries_[dec.entry].readings;
            m.consumed = best->consumed;
            m.character = entries_[dec.entry].character;
            m.full = best->abbreviated == 0 && best->complete && best->consumed == input.size();
            m.traditional = dec.traditional;
            // 0 is readings only, 1 a mix and 2 strokes only; reversed stroke input gets 3 below.
            // Lower kinds rank first when the earlier tests tie.
            m.kind = best->by_strokes == 0 ? 0 : best->by_reading != 0 ? 1 : 2;
            found.push_back(RankedMatch{m, dec.entry});
        }
    }

    if (all_stroke_letters(input)) {
        match_strokes(strokes_by_index_, input, 2, found);
        // Reversing bytes is fine here, as every letter is ASCII. Input that reads the same both
        // ways would only find the same items again.
        std::string reversed(input.rbegin(), input.rend());
        if (reversed != input) match_strokes(strokes_by_index_, reversed, 3, found);
    }

    std::stable_sort(found.begin(), found.end(), ranks_before);

    std::vector<Match> result;
    std::unordered_set<std::uint32_t> seen;
    const std::uint64_t length = input.size();
    for (const RankedMatch& r : found) {
        if (result.size() >= limit) break;
        if (seen.contains(r.entry)) continue;
        const Match& m = r.match;
        // With 4 letters typed and 3 matched, readings pass, as 12 < 15, but a match with strokes
        // fails, as 12 ≥ 12.
        if (m.consumed < length) {
            // More than 60 % of the input must be covered by readings, more
            // than 75 % when strokes are involved.
            bool too_little = m.kind == 0 ? 3 * length >= 5 * m.consumed : 3 * length >= 4 * m.consumed;
            if (too_little) continue;
        }
        // Marked only once accepted, so a rejected match does not block a later one of the same
        // entry. At length 20, a mixed match of 15 fails while a reading match of 13 still passes.
        seen.insert(r.entry);
        result.push_back(m);
    }
    return result;
}

}  // namespace veltrana::core::chaizi
