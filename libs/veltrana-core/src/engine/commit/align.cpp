#include "veltrana-core/engine/commit/align.hpp"

#include "veltrana-core/composition/text.hpp"
#include "veltrana-core/engine/correcting.hpp"
#include "veltrana-core/engine/engine.hpp"
#include "veltrana-core/engine/query/phonetic.hpp"
#include "veltrana-core/engine/query/query.hpp"
#include "veltrana-core/engine/query/seams.hpp"
#include "veltrana-core/fuzzy/fuzzy.hpp"
#include "veltrana-core/sentence/rescore_cache.hpp"
#include "veltrana-core/zhuyin/parse.hpp"

#include "veltrana-dictionary/spelling.hpp"

#include <algorithm>
#include <variant>

namespace veltrana::core::engine {

namespace {

// Typed letters never exceed this many bytes in one option; the prefixes
// tried for fuzzy and typo matches are bounded by it.
constexpr std::size_t max_prefix = 6;

bool nine_key_input(const Engine& engine) { return query::seams().nine_key_mode(engine); }

// A decoding by the scheme always writes its syllables with one apostrophe
// between neighbours.
const std::string& reading_pinyin(const query::SchemeReading& reading) {
    return std::visit([](const auto& r) -> const std::string& { return r.pinyin; }, reading);
}

// The corrected text's consumed length mapped back onto the typed text.
std::size_t map_back(const correction::Correction& corr, std::size_t consumed) {
    const std::size_t at = static_cast<std::size_t>(corr.edit.position);
    switch (corr.edit.kind) {
    case correction::EditKind::Delete:
        return consumed >= at ? consumed + 1 : consumed;
    case correction::EditKind::Insert:
        return consumed > at ? consumed - 1 : consumed;
    default:
        return consumed;
    }
}

}  // namespace

namespace commit {

std::pair<std::size_t, std::string> typed_before_cursor(const Engine& engine) {
    const std::string& text = engine.composition.text();
    const std::size_t cursor = engine.composition.cursor();
    const std::size_t m = cursor == 0 ? text.size() : std::min(cursor, text.size());
    const std::string_view typed = std::string_view(text).substr(0, m);
    std::string letters;
    if (engine.zhuyin) {
        zhuyin::ZhuyinParse parse = zhuyin::parse_keys(typed, 0);
        letters = parse.pinyin + parse.rest;
    } else if (engine.shuangpin_layout) {
        shuangpin::Segmentation seg = engine.shuangpin_layout->expand(typed, engine.fuzzy_rules);
        letters = seg.pinyin + seg.rest;
    } else {
        letters = std::string(typed);
    }
    return {m, text::strip_apostrophes(letters)};
}

std::pair<std::string_view, std::size_t> next_segment(std::string_view typed, std::size_t position) {
    std::size_t start = std::min(position, typed.size());
    if (start < typed.size() && typed[start] == '\'') ++start;
    std::size_t end = typed.find('\'', start);
    if (end == std::string_view::npos) end = typed.size();
    return {typed.substr(start, end - start), start};
}

std::vector<MatchOption> match_options(const Engine& engine, std::string_view segment, std::string_view syllable) {
    std::vector<MatchOption> options;
    // An empty segment would let a syllable stand for no letters at all.
    if (segment.empty() || syllable.empty()) return options;
    const std::size_t a = segment.size();
    const std::size_t p = syllable.size();
    auto has = [&options](std::size_t length) {
        return std::any_of(options.begin(), options.end(), [&](const MatchOption& o) { return o.length == length; });
    };

    if (fuzzy::is_variant(engine.fuzzy_rules, syllable, segment)) options.push_back({a, false});

    bool exact = false;
    if (a >= p) {
        const std::string_view head = segment.substr(0, p);
        if (head == syllable ||
            dictionary::pinyin::normalize_syllable(head) == dictionary::pinyin::normalize_syllable(syllable)) {
            options.push_back({p, false});
            exact = true;
        }
    }

    if (a < p && syllable.substr(0, a) == segment) options.push_back({a, false});

    for (std::size_t c = std::min(a, max_prefix); c >= 1; --c) {
        if (exact && c == p) continue;
        const std::string_view head = segment.substr(0, c);
        if (fuzzy::is_variant(engine.fuzzy_rules, syllable, head)) {
            options.push_back({c, false});
            continue;
        }
        for (const auto& alternative : sentence::lattice::static_word_lookup(head)) {
            if (alternative.text == syllable) {
                options.push_back({c, true});
                break;
            }
        }
    }

    for (std::size_t i = std::min(a, p); i-- > 1;) {
        if (segment.substr(0, i) == syllable.substr(0, i) && !has(i)) options.push_back({i, false});
    }
    return options;
}

std::optional<Alignment> align_from(const Engine& engine, std::string_view typed, std::size_t position,
                                    std::span<const std::string> syllables, std::vector<TypoPair>& path,
                                    FailureMemo& memo) {
    if (syllables.empty()) return Alignment{path, position};
    const std::pair<std::size_t, std::size_t> state{position, syllables.size()};
    if (memo.contains(state)) return std::nullopt;
    const auto [segment, start] = next_segment(typed, position);
    for (const MatchOption& option : match_options(engine, segment, syllables.front())) {
        const std::size_t h = start + option.length;
        // The later syllables need letters of their own.
        if (syllables.size() > 1 && h >= typed.size()) continue;
        if (option.typo) path.push_back({std::string(segment.substr(0, option.length)), syllables.front()});
        std::optional<Alignment> found = align_from(engine, typed, h, syllables.subspan(1), path, memo);
        if (option.typo) path.pop_back();
        if (found) return found;
    }
    memo.insert(state);
    return std::nullopt;
}

Alignment align(const Engine& engine, std::string_view typed, std::span<const std::string> syllables) {
    FailureMemo memo;
    std::vector<TypoPair> path;
    if (std::optional<Alignment> found = align_from(engine, typed, 0, syllables, path, memo)) return *found;

    Alignment greedy;
    std::size_t position = 0;
    for (const std::string& syllable : syllables) {
        const auto [segment, start] = next_segment(typed, position);
        const std::vector<MatchOption> options = match_options(engine, segment, syllable);
        if (!options.empty()) {
            const MatchOption& first = options.front();
            if (first.typo) greedy.typos.push_back({std::string(segment.substr(0, first.length)), syllable});
            position = start + first.length;
            continue;
        }
        const std::size_t shorter = std::min(segment.size(), syllable.size());
        std::size_t matched = 0;
        while (matched < shorter && segment[matched] == syllable[matched]) ++matched;
        if (matched == 0) break;
        position = start + matched;
    }
    greedy.consumed = position;
    return greedy;
}

std::vector<TypoPair> commit_typos(Engine& engine, std::span<const std::string> syllables) {
    if (nine_key_input(engine) || engine.zhuyin || engine.shuangpin_layout) return {};
    const std::string& text = engine.composition.text();
    const std::size_t cursor = engine.composition.cursor();
    const std::string typed = text.substr(0, cursor == 0 ? text.size() : std::min(cursor, text.size()));
    std::optional<correction::Correction> corr = correcting::correct_spelling(engine, typed);
    if (!corr) return align(engine, typed, syllables).typos;
    Alignment aligned = align(engine, corr->corrected, syllables);
    if (auto pair = corr->typo_pair(aligned.consumed)) {
        aligned.typos.push_back({std::move(pair->first), std::move(pair->second)});
    }
    return aligned.typos;
}

std::string abbreviation_key(const Engine& engine, std::span<const std::string> syllables, std::string_view typed) {
    if (syllables.size() < 2) return {};
    if (engine.shuangpin_layout || engine.zhuyin || nine_key_input(engine)) return {};
    const std::string initials = text::first_chars(syllables);
    if (initials == typed) return {};
    return "^" + initials;
}

}  // namespace commit

std::pair<std::size_t, std::string> Engine::segment_composition(std::span<const std::string> syllables) {
    const std::string& text = composition.text();
    const std::size_t cursor = composition.cursor();
    const std::size_t m = cursor == 0 ? text.size() : std::min(cursor, text.size());

    if (nine_key_input(*this)) {
        std::size_t position = 0;
        for (std::size_t i = 0; i < syllables.size(); ++i) {
            if (i > 0 && position < m && text[position] == '\'') ++position;
            if (position >= m) break;
            std::size_t left = syllables[i].size();
            while (left > 0 && position < m && text[position] != '\'') {
                ++position;
                --left;
            }
        }
        if (position < m && text[position] == '\'') ++position;
        std::string letters;
        for (const std::string& s : syllables) letters += s;
        return {std::min(m, position), letters};
    }

    const std::string typed = text.substr(0, m);
    std::optional<std::pair<std::size_t, std::string>> best;
    for (const query::SchemeReading& reading : query::phonetic::parse_scheme_keys(*this, typed)) {
        const std::string& display = reading_pinyin(reading);
        const std::size_t r = commit::align(*this, display, syllables).consumed;
        if (r == 0) continue;
        // The display writes one apostrophe between syllables, as the
        // reading view counts them: r is a display length, not a count.
        const std::size_t s = std::min(m, query::reading_view::byte_offset_of_syllable(reading, r));
        if (!best || s > best->first) best = {s, text::strip_apostrophes(std::string_view(display).substr(0, r))};
    }
    if (best) return *best;

    std::size_t g = 0;
    if (std::optional<correction::Correction> corr = correcting::correct_spelling(*this, typed)) {
        g = map_back(*corr, commit::align(*this, corr->corrected, syllables).consumed);
    } else {
        g = commit::align(*this, typed, syllables).consumed;
    }
    g = std::min(m, g);
    return {g, text::strip_apostrophes(std::string_view(typed).substr(0, g))};
}

}  // namespace veltrana::core::engine
