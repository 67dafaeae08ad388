/*
 * Reads one key string as shuangpin pairs, as full pinyin and as mixtures of the two, and returns
 * the segmentations that differ in pinyin. The layout's own expansion comes first, then the pure
 * full-pinyin path, then the mixed readings. Those are built from left to right in buckets, where
 * bucket p holds readings that cover exactly the first p characters. Duplicates are dropped twice:
 * by syllables inside a bucket, and by the pinyin string in the result list.
 */
#include "veltrana-core/shuangpin/mixed.hpp"

#include <algorithm>

#include "veltrana-base/text/utf8.hpp"
#include "veltrana-core/parser/parser.hpp"
#include "veltrana-dictionary/spelling.hpp"

namespace veltrana::core::shuangpin {

namespace {

using Reading = std::vector<KeySegment>;
namespace text = base::text;

KeySegment apostrophe() { return {"'", "", false}; }

KeySegment full_unit(std::string_view letters, bool complete) {
    return {std::string(letters), std::string(dictionary::pinyin::normalize_syllable(letters)), complete};
}

// Segments with an empty syllable, such as apostrophes, are passed over, and the typed letters and
// completeness are not compared.
bool same_syllables(const Reading& a, const Reading& b) {
    auto ai = a.begin();
    auto bi = b.begin();
    auto skip = [](auto& it, auto end) {
        while (it != end && it->syllable.empty()) ++it;
    };
    while (true) {
        skip(ai, a.end());
        skip(bi, b.end());
        if (ai == a.end() || bi == b.end()) return ai == a.end() && bi == b.end();
        if (ai->syllable != bi->syllable) return false;
        ++ai;
        ++bi;
    }
}

// The first reading with given syllables wins and a full bucket takes no more, so the order of the
// calls decides what survives. The cap also keeps the number of readings from multiplying with
// each position.
void offer(std::vector<Reading>& bucket, Reading reading) {
    if (bucket.size() >= max_mixed_readings) return;
    for (const auto& r : bucket) {
        if (same_syllables(r, reading)) return;
    }
    bucket.push_back(std::move(reading));
}

void add_result(std::vector<Segmentation>& results, Segmentation s) {
    bool seen = std::any_of(results.begin(), results.end(), [&](const Segmentation& r) { return r.pinyin == s.pinyin; });
    if (!seen) results.push_back(std::move(s));
}

// The best full-pinyin path whose only unfinished syllable, if any, is the
// last, laid over the typed characters; none when the keys do not read so.
std::optional<Segmentation> full_pinyin_reading(std::string_view keys) {
    const auto kept = parser::parse_pinyin_shared(keys);
    const parser::PinyinParse& parsed = *kept;
    if (!parsed.ok()) return std::nullopt;
    const parser::SyllablePath* chosen = nullptr;
    for (const auto& path : *parsed) {
        bool ok = true;
        // The last syllable is exempt, and writing the bound as i + 1 keeps an empty path from
        // wrapping below zero.
        for (std::size_t i = 0; i + 1 < path.size(); ++i) ok = ok && path[i].complete;
        if (ok) {
            chosen = &path;
            break;
        }
    }
    if (!chosen) return std::nullopt;
    Reading segments;
    std::size_t pos = 0;
    for (const auto& syllable : *chosen) {
        while (pos < keys.size() && keys[pos] == '\'') {
            segments.push_back(apostrophe());
            ++pos;
        }
        // The parser trims white space around the keys; such keys do not
        // line up with the path and are left to the other readings.
        if (keys.compare(pos, syllable.text.size(), syllable.text) != 0) return std::nullopt;
        segments.push_back(full_unit(syllable.text, syllable.complete));
        pos += syllable.text.size();
    }
    while (pos < keys.size() && keys[pos] == '\'') {
        segments.push_back(apostrophe());
        ++pos;
    }
    if (pos != keys.size()) return std::nullopt;
    return Segmentation::from_parts(std::move(segments), {});
}

}  // namespace

std::vector<Segmentation> parse_mixed(const Layout& layout, std::string_view keys,
                                      const platform::config::FuzzyRules& rules) {
    std::vector<Segmentation> results;
    // Added without a test, so the result has at least one entry and the layout's reading leads
    // it.
    results.push_back(layout.expand(keys, rules));
    if (auto full = full_pinyin_reading(keys)) add_result(results, std::move(*full));

    // Positions below count characters, not bytes, so a key outside ASCII still takes one place in
    // a pair.
    std::vector<text::ScalarAt> chars;
    for (std::size_t pos = 0; pos < keys.size();) {
        auto d = text::decode_utf8(keys, pos);
        chars.push_back({pos, d.length, d.scalar});
        pos += d.length;
    }
    auto n = chars.size();
    auto bytes = [&](std::size_t from, std::size_t count) {
        auto begin = chars[from].offset;
        auto end = from + count < n ? chars[from + count].offset : keys.size();
        return keys.substr(begin, end - begin);
    };
    const auto& trie = parser::trie::SyllableTrie::shared();

    std::vector<std::vector<Reading>> buckets(n + 1);
    // The empty reading seeds the search; without it no position would have anything to extend.
    buckets[0].emplace_back();
    for (std::size_t p = 0; p < n; ++p) {
        // Every step leads to a later bucket, so bucket p is finished when the loop reaches it and
        // can be moved out.
        auto readings = std::move(buckets[p]);
        buckets[p].clear();
        for (auto& reading : readings) {
            if (chars[p].scalar == U'\'') {
                // Pairs and spellings stop before an apostrophe, so bucket p + 1 is filled from
                // here alone and needs no duplicate test.
                if (buckets[p + 1].size() < max_mixed_readings) {
                    reading.push_back(apostrophe());
                    buckets[p + 1].push_back(std::move(reading));
                }
                continue;
            }
            if (p + 1 < n && chars[p + 1].scalar != U'\'') {
                if (auto syllable = layout.decode_pair_fuzzy(chars[p].scalar, chars[p + 1].scalar, rules)) {
                    auto extended = reading;
                    extended.push_back({std::string(bytes(p, 2)), std::move(*syllable), true});
                    offer(buckets[p + 2], std::move(extended));
                }
            }
            // Six letters cover the longest pinyin syllables, such as zhuang.
            std::size_t w = 0;
            while (p + w < n && chars[p + w].scalar != U'\'' && w < 6) ++w;
            for (std::size_t j = 1; j <= w; ++j) {
                auto c = chars[p + j - 1].scalar;
                if (c < U'a' || c > U'z') break;
                auto letters = bytes(p, j);
                std::optional<KeySegment> unit;
                if (trie.is_syllable(letters)) {
                    // An unfinished unit is accepted only where the keys end: in "nih" the h may
                    // stand for the start of a syllable, but not in the middle of the string.
                    unit = full_unit(letters, true);
                } else if (p + j == n && trie.can_extend(letters)) {
                    unit = full_unit(letters, false);
                }
                // A longer run may still be a syllable where a shorter one is not, as with zh and
                // zhe.
                if (!unit) continue;
                auto extended = reading;
                extended.push_back(std::move(*unit));
                offer(buckets[p + j], std::move(extended));
            }
        }
    }
    for (auto& reading : buckets[n]) add_result(results, Segmentation::from_parts(std::move(reading), {}));
    return results;
}

}  // namespace veltrana::core::shuangpin
