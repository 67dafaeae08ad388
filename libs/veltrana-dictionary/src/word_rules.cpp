#include "veltrana-dictionary/word_rules.hpp"

#include "veltrana-dictionary/aux_code_table.hpp"
#include "veltrana-dictionary/tables/inline_list.hpp"

#include "veltrana-base/text/trim.hpp"
#include "veltrana-base/text/utf8.hpp"

#include <algorithm>
#include <array>

namespace veltrana::dictionary::word_rules {
namespace {

// "A"–"T" (or "a"–"t") count from the start, index 0 to 19; "U"–"Z" (or
// "u"–"z") from the end, "Z" the last, index 5 down to 0.
std::optional<std::pair<bool, std::size_t>> select(char32_t c, char32_t first) {
    if (c < first || c > first + 25) return std::nullopt;
    std::size_t i = c - first;
    if (i < 20) return std::pair{false, i};
    return std::pair{true, 25 - i};
}

}  // namespace

std::optional<std::vector<RulePosition>> parse(std::string_view text) {
    std::vector<char32_t> chars;
    for (char32_t c : base::text::scalars(base::text::trim(text))) chars.push_back(c);
    if (chars.empty() || chars.size() % 2 != 0) return std::nullopt;
    std::vector<RulePosition> out;
    out.reserve(chars.size() / 2);
    for (std::size_t i = 0; i < chars.size(); i += 2) {
        auto character = select(chars[i], U'A');
        auto letter = select(chars[i + 1], U'a');
        if (!character || !letter) return std::nullopt;
        out.push_back({character->first, character->second, letter->first, letter->second});
    }
    return out;
}

base::Result<std::vector<WordRule>, DictionaryError> rule_list(std::span<const RuleText> texts) {
    std::vector<WordRule> rules;
    rules.reserve(texts.size());
    for (const auto& t : texts) {
        auto positions = t.length < 2 ? std::nullopt : parse(t.text);
        if (!positions) return base::err(DictionaryError::invalid_word_rule(std::to_string(t.length) + " = " + t.text));
        rules.push_back({t.length, std::move(*positions)});
    }
    std::stable_sort(rules.begin(), rules.end(),
                     [](const WordRule& a, const WordRule& b) { return a.length < b.length; });
    rules.erase(std::unique(rules.begin(), rules.end(),
                            [](const WordRule& a, const WordRule& b) { return a.length == b.length; }),
                rules.end());
    return rules;
}

std::vector<std::string> derive_codes(std::span<const WordRule> rules, std::string_view word,
                                      const aux_code_table::AuxCodeTable& table) {
    std::vector<std::string> out;
    tables::InlineList<std::string_view, 16> chars;
    for (auto [offset, length, c] : base::text::scalar_indices(word)) chars.push_back(word.substr(offset, length));
    const std::size_t n = chars.size();

    const WordRule* rule = nullptr;
    for (const auto& r : rules) {
        if (r.length <= n) rule = &r;
    }
    if (rule == nullptr || rule->positions.empty()) return out;

    // The character each position reads. One outside the word fails every
    // combination, so nothing can be derived.
    tables::InlineList<std::size_t, 16> char_of;
    for (const auto& p : rule->positions) {
        if (p.char_index >= n) return out;
        char_of.push_back(p.char_from_end ? n - 1 - p.char_index : p.char_index);
    }

    // A character without codes empties the whole walk, read or not.
    for (std::string_view c : chars) {
        if (table.entries_of(c).empty()) return out;
    }

    // Only the characters the rule reads take part, in word order: the full
    // walk over every character repeats each of their combinations in the
    // same order, so the distinct codes and their order are the same, while
    // the work no longer grows with the codes of unread characters.
    auto read = char_of;
    std::sort(read.begin(), read.end());
    read.truncate(static_cast<std::size_t>(std::unique(read.begin(), read.end()) - read.begin()));

    struct Walked {
        aux_code_table::EntryRun codes;
        std::size_t at = 0;
    };
    tables::InlineList<Walked, 16> walk;
    for (std::size_t c : read) {
        aux_code_table::EntryRun run = table.entries_of(chars[c]);
        walk.push_back({aux_code_table::EntryRun(run.entries().first(std::min(run.size(), max_codes_per_char)),
                                                 table.code_arena()),
                        0});
    }
    // Which walked character each position reads.
    tables::InlineList<std::size_t, 16> slot_of;
    for (std::size_t c : char_of) {
        slot_of.push_back(static_cast<std::size_t>(std::lower_bound(read.begin(), read.end(), c) - read.begin()));
    }

    const std::size_t positions = rule->positions.size();
    std::size_t steps = std::max<std::size_t>(1, max_derivation_letters / positions);
    std::string code;
    while (steps-- > 0) {
        code.clear();
        bool built = true;
        for (std::size_t i = 0; i < positions && built; ++i) {
            const RulePosition& p = rule->positions[i];
            const Walked& w = walk[slot_of[i]];
            std::string_view chosen = w.codes[w.at];
            if (p.letter_index >= chosen.size()) {
                built = false;
            } else {
                code += chosen[p.letter_from_end ? chosen.size() - 1 - p.letter_index : p.letter_index];
            }
        }
        if (built && std::find(out.begin(), out.end(), code) == out.end()) {
            out.push_back(code);
            if (out.size() >= max_derived_codes) break;
        }
        // Odometer: the last character turns fastest.
        std::size_t k = walk.size();
        while (k > 0) {
            Walked& w = walk[k - 1];
            if (++w.at < w.codes.size()) break;
            w.at = 0;
            --k;
        }
        if (k == 0) break;
    }
    return out;
}

}  // namespace veltrana::dictionary::word_rules
