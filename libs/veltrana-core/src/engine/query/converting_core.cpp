#include "veltrana-core/engine/query/converting_core.hpp"

#include "veltrana-core/correction/typo.hpp"
#include "veltrana-core/zhuyin/parse.hpp"

#include "veltrana-base/text/utf8.hpp"

#include <algorithm>
#include <cmath>

namespace veltrana::core::engine::query::converting {

namespace {

// Adds (text, penalty) to a row's alternatives, of which only the first
// `searched` may hold the text already; a repeated text keeps the smaller
// penalty.
void add_alternative(std::vector<sentence::viterbi::SourceAlternative>& alternatives, std::size_t searched,
                     std::string_view text, double penalty) {
    const auto searched_end = alternatives.begin() + static_cast<std::ptrdiff_t>(searched);
    auto found = std::find_if(alternatives.begin(), searched_end,
                              [&](const auto& alternative) { return alternative.text == text; });
    if (found == searched_end) {
        alternatives.push_back({std::string(text), penalty});
    } else if (penalty < found->cost || std::isnan(found->cost)) {
        // A NaN penalty compares false, so it never replaces a number.
        found->cost = penalty;
    }
}

// Adds the table's variants of `text` to its row at their base penalty
// less the bonus for a slip the user made before.
void add_typo_variants(std::vector<sentence::viterbi::SourceAlternative>& row, std::string_view text,
                       const correction::typo::TypoRow& variants, const TypoSource& typos) {
    // The table's variants of a syllable differ from it and from one
    // another, so only the readings the row held before can repeat one.
    const std::size_t held = row.size();
    for (const auto& variant : variants) {
        const std::uint32_t count = typos.count(text, variant.text);
        // Most slips were never made before: ln 1 is 0.
        const double bonus = std::min(count == 0 ? 0.0 : std::log(count + 1.0), typos.costs.bonus_cap);
        auto kind = static_cast<std::size_t>(variant.kind);
        double base = kind < typos.costs.by_kind.size() ? typos.costs.by_kind[kind] : typos.costs.by_kind.back();
        add_alternative(row, held, variant.text, base - bonus);
    }
}

// Fills `row` with one spelling's readings: the spelling, its fuzzy
// alternatives, then `variants`; true when it holds two or more or typo
// variants. The row's buffer is reused.
bool fill_row(sentence::viterbi::SourceRow& row, std::string_view text, bool complete, bool fuzzy,
              const fuzzy::FuzzyRules& rules, const correction::typo::TypoRow& variants, const TypoSource* typos) {
    bool changed = false;
    row.complete = complete;
    if (!fuzzy && variants.empty()) {
        // The spelling alone, as most rows are: a row that held one reading
        // takes it in place, in the room its text had.
        row.alternatives.resize(1);
        row.alternatives.front().text.assign(text);
        row.alternatives.front().cost = 0.0;
        return false;
    }
    row.alternatives.clear();
    // Each row is sized once for all its readings.
    if (!fuzzy) {
        row.alternatives.reserve(1 + variants.size());
        row.alternatives.push_back({std::string(text), 0.0});
    } else {
        auto expanded = fuzzy::expand_syllable(rules, text, complete);
        row.alternatives.reserve(expanded.size() + variants.size());
        for (std::size_t i = 0; i < expanded.size(); ++i) {
            row.alternatives.push_back({std::move(expanded[i]), i == 0 ? 0.0 : fuzzy_alternative_penalty});
        }
        if (row.alternatives.size() >= 2) changed = true;
    }
    if (!variants.empty()) {
        add_typo_variants(row.alternatives, text, variants, *typos);
        changed = true;
    }
    return changed;
}

}  // namespace

SyllableAlternatives SyllableAlternatives::from_spellings(std::span<const Spelling> spellings,
                                                          const fuzzy::FuzzyRules& rules, const TypoSource* typos,
                                                          SyllableRowCache* cache) {
    SyllableAlternatives out;
    from_spellings_into(out, spellings, rules, typos, cache);
    return out;
}

void SyllableAlternatives::from_spellings_into(SyllableAlternatives& out, std::span<const Spelling> spellings,
                                               const fuzzy::FuzzyRules& rules, const TypoSource* typos,
                                               SyllableRowCache* cache) {
    // The rows held keep their buffers: a caller that reuses `out` builds
    // a path no longer than the last one without allocating.
    out.rows.resize(spellings.size());
    out.changed = false;
    // Without fuzzy rules every spelling stands for itself alone: the
    // common case, built without a list of one per syllable.
    const bool fuzzy = fuzzy::any_enabled(rules);
    const bool kept = cache != nullptr && typos != nullptr && !typos->learned;
    if (kept) cache->prepare(rules, typos->costs);
    for (std::size_t i = 0; i < spellings.size(); ++i) {
        const auto& [text, complete] = spellings[i];
        sentence::viterbi::SourceRow& row = out.rows[i];
        const bool with_typos = typos != nullptr && complete;
        if (kept && with_typos) {
            if (const SyllableRowCache::Row* held = cache->find(text)) {
                row = held->row;
                out.changed = out.changed || held->changed;
                continue;
            }
        }
        const correction::typo::TypoRow variants =
            with_typos ? correction::typo::table_lookup(text) : correction::typo::TypoRow();
        const bool changed = fill_row(row, text, complete, fuzzy, rules, variants, typos);
        if (kept && with_typos) cache->keep(text, SyllableRowCache::Row{row, changed});
        out.changed = out.changed || changed;
    }
}

void SyllableRowCache::prepare(const fuzzy::FuzzyRules& rules, const TypoCosts& costs) {
    if (rules == rules_ && costs_ == costs) return;
    rows_.clear();
    rules_ = rules;
    costs_ = costs;
}

const SyllableRowCache::Row* SyllableRowCache::find(std::string_view spelling) const {
    auto found = rows_.find(spelling);
    return found == rows_.end() ? nullptr : &found->second;
}

void SyllableRowCache::keep(std::string_view spelling, const Row& row) {
    if (rows_.size() >= capacity) rows_.clear();
    rows_.emplace(spelling, row);
}

void SyllableRowCache::clear() {
    rows_.clear();
    costs_.reset();
}

void SyllableAlternatives::add(std::size_t row, std::string_view text, double penalty) {
    if (row >= rows.size() || !rows[row].complete) return;
    add_alternative(rows[row].alternatives, rows[row].alternatives.size(), text, penalty);
    changed = true;
}

std::vector<sentence::viterbi::SyllableRow> SyllableAlternatives::search_rows() const {
    std::vector<sentence::viterbi::SyllableRow> out;
    search_rows_into(out);
    return out;
}

bool LostCuts::holds(std::string_view key) const { return std::find(keys_.begin(), keys_.end(), key) != keys_.end(); }

void LostCuts::note(std::string key) {
    if (holds(key)) return;
    if (keys_.size() >= capacity) keys_.clear();
    keys_.push_back(std::move(key));
}

std::optional<bool> PairWords::find(std::string_view key) const {
    const auto found = answers_.find(key);
    return found == answers_.end() ? std::nullopt : std::optional<bool>(found->second);
}

void PairWords::note(std::string key, bool word) {
    if (answers_.size() >= capacity) answers_.clear();
    answers_.insert_or_assign(std::move(key), word);
}

void SyllableAlternatives::search_rows_into(std::vector<sentence::viterbi::SyllableRow>& out) const {
    // The store of earlier lattices keeps the rows it is given with their
    // room to spare: a buffer is reused only when it is about the size
    // needed, and sized exactly otherwise.
    constexpr std::size_t spare_rows = 4;
    constexpr std::size_t spare_spellings = 1;
    if (out.capacity() > rows.size() + spare_rows) out = std::vector<sentence::viterbi::SyllableRow>();
    out.reserve(rows.size());
    out.resize(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const sentence::viterbi::SourceRow& row = rows[i];
        sentence::viterbi::SyllableRow& spellings = out[i];
        const std::size_t needed = row.alternatives.size();
        if (spellings.capacity() > needed + spare_spellings) spellings = sentence::viterbi::SyllableRow();
        spellings.reserve(needed);
        spellings.resize(needed);
        for (std::size_t j = 0; j < spellings.size(); ++j) {
            spellings[j].text = row.alternatives[j].text;
            spellings[j].complete = row.complete;
        }
    }
}

bool typo_alternatives_apply(std::span<const Spelling> spellings, bool typo, bool spelling_correction,
                             bool shuangpin) {
    if (!typo || !spelling_correction || shuangpin || spellings.empty()) return false;
    std::size_t letters = 0;
    for (const auto& spelling : spellings) letters += spelling.first.size();
    if (letters < 4) return false;
    for (std::size_t i = 0; i + 1 < spellings.size(); ++i) {
        if (!spellings[i].second) return false;
    }
    return true;
}

void add_typo_alternatives(SyllableAlternatives& alternatives, std::span<const Spelling> spellings,
                           TypoCount typo_count, const TypoCosts& costs) {
    const TypoSource typos{typo_count, costs};
    const std::size_t rows = std::min(spellings.size(), alternatives.rows.size());
    for (std::size_t j = 0; j < rows; ++j) {
        const auto& [text, complete] = spellings[j];
        if (!complete || !alternatives.rows[j].complete) continue;
        const correction::typo::TypoRow variants = correction::typo::table_lookup(text);
        if (variants.empty()) continue;
        auto& row = alternatives.rows[j].alternatives;
        row.reserve(row.size() + variants.size());
        add_typo_variants(row, text, variants, typos);
        alternatives.changed = true;
    }
}

double char_match_score(const choice::CharDistribution& distribution, std::span<const Spelling> spellings,
                        std::size_t start, std::string_view word, std::span<const std::string> word_syllables) {
    double sum = 0.0;
    std::size_t i = 0;
    for (char32_t c : base::text::scalars(word)) {
        std::size_t p = start + i;
        bool fits = false;
        if (p < spellings.size() && i < word_syllables.size()) {
            const auto& [spelling, complete] = spellings[p];
            const std::string& syllable = word_syllables[i];
            fits = complete ? syllable == spelling : syllable.starts_with(spelling);
        }
        if (!fits) {
            sum += -4.0;
        } else {
            auto log_probability = distribution.log_probability(p, c);
            auto reference = distribution.reference_at(p);
            sum += log_probability && reference ? std::max(double{*log_probability} - double{*reference}, -12.0) : -12.0;
        }
        ++i;
    }
    return 0.5 * sum;
}

sentence::viterbi::CharMatchScorer char_match_scorer(const choice::CharDistribution* distribution,
                                                     std::span<const Spelling> spellings) {
    if (distribution == nullptr) {
        return [](std::size_t, std::string_view, std::span<const std::string>) { return 0.0; };
    }
    return [distribution, spellings](std::size_t start, std::string_view word, std::span<const std::string> syllables) {
        return char_match_score(*distribution, spellings, start, word, syllables);
    };
}

std::vector<sentence::viterbi::ToneMark> zhuyin_tones(std::string_view keys, std::span<const Spelling> spellings) {
    auto parse = zhuyin::parse_keys(keys, 0);
    std::vector<sentence::viterbi::ToneMark> tones;
    std::size_t matched = 0;
    for (const auto& segment : parse.segments) {
        // A segment that decodes to no syllable stands between syllables,
        // as the phonetic query's reading walk takes it.
        if (segment.is_separator() || segment.pinyin.empty()) continue;
        if (matched < spellings.size()) {
            if (segment.pinyin != spellings[matched].first) return {};
            ++matched;
        }
        tones.push_back({segment.toned, segment.toned ? segment.tone : std::uint8_t{0}});
    }
    if (matched < spellings.size()) return {};
    return tones;
}

}  // namespace veltrana::core::engine::query::converting
