#pragma once
// Small dictionaries, a table-driven language model and a personal n-gram
// stand-in for the sentence search tests.

#include "veltrana-core/sentence/viterbi.hpp"

#include "veltrana-dictionary/dictionary.hpp"
#include "veltrana-lm/language_model.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace veltrana::core::sentence::testing {

using viterbi::SyllableAlternative;
using viterbi::SyllableRow;

inline dictionary::Dictionary dictionary_of(std::string_view text) {
    auto dict = dictionary::Dictionary::parse_text(text);
    EXPECT_TRUE(dict.ok());
    return dict.ok() ? std::move(*dict) : dictionary::Dictionary();
}

// "ni hao b…": one row per spelling, "…" marking an incomplete one.
inline std::vector<SyllableRow> rows_of(std::initializer_list<std::string_view> spellings) {
    std::vector<SyllableRow> rows;
    for (std::string_view s : spellings) {
        SyllableRow row;
        std::size_t from = 0;
        while (from <= s.size()) {
            std::size_t bar = s.find('|', from);
            if (bar == std::string_view::npos) bar = s.size();
            std::string_view piece = s.substr(from, bar - from);
            bool complete = true;
            if (piece.ends_with("\u2026")) {
                complete = false;
                piece.remove_suffix(std::string_view("\u2026").size());
            }
            row.push_back({std::string(piece), complete});
            from = bar + 1;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// Scores from two tables; "" stands for no word.
class TableModel final : public lm::LanguageModel {
public:
    std::map<std::pair<std::string, std::string>, double> pairs;
    std::map<std::tuple<std::string, std::string, std::string>, double> triples;

    std::optional<double> pair_score(std::optional<std::string_view> previous, std::string_view word) const override {
        auto it = pairs.find({std::string(previous.value_or("")), std::string(word)});
        if (it == pairs.end()) return std::nullopt;
        return it->second;
    }
    std::optional<double> triple_score(std::optional<std::string_view> older, std::optional<std::string_view> previous,
                                       std::string_view word) const override {
        auto it = triples.find({std::string(older.value_or("")), std::string(previous.value_or("")), std::string(word)});
        if (it == triples.end()) return std::nullopt;
        return it->second;
    }
    std::vector<std::string> successors(std::string_view, std::size_t) const override { return {}; }
    bool is_empty() const override { return false; }
};

// Adds `bonus` to every transition into `word`; counts followers from a table.
class FakeNgram final : public PersonalNgram {
public:
    std::string word;
    double bonus = 0.0;
    std::map<std::string, std::uint32_t, std::less<>> followers;

    double bigram_score(const NgramContext&, std::string_view w, double base, const NgramBlend&) const override {
        return w == word ? base + bonus : base;
    }
    std::uint32_t follower_count(std::string_view w) const override {
        auto it = followers.find(w);
        return it == followers.end() ? 0 : it->second;
    }
};

// Equal in everything a search reports, scores bit for bit.
inline void expect_same_sentences(const std::vector<viterbi::Sentence>& a, const std::vector<viterbi::Sentence>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].text, b[i].text);
        EXPECT_EQ(a[i].syllables, b[i].syllables);
        EXPECT_EQ(a[i].segments, b[i].segments);
        EXPECT_EQ(a[i].score, b[i].score);
        EXPECT_EQ(a[i].lm_score, b[i].lm_score);
        EXPECT_EQ(a[i].cost_sum, b[i].cost_sum);
    }
}

inline std::vector<std::string> texts_of(const std::vector<viterbi::Sentence>& sentences) {
    std::vector<std::string> out;
    for (const auto& s : sentences) out.push_back(s.text);
    return out;
}

// A one-syllable lattice node whose path and plain language-model scores are
// equal, with a cost of a tenth of the score's magnitude.
inline viterbi::LatticeNode lattice_node(std::string text, std::size_t start, double score,
                                         std::size_t predecessor = 0) {
    viterbi::LatticeNode n;
    n.text = std::move(text);
    auto reading = std::make_shared<const std::vector<std::string>>(std::vector<std::string>{"x"});
    n.syllables = {reading, *reading};
    n.start = start;
    n.score = score;
    n.lm_score = score;
    n.cost_sum = -score / 10.0;
    n.predecessor = predecessor;
    n.word_score = -2.0;
    return n;
}

// The character U+4E00 + i, for dictionaries of many distinct words.
inline std::string ideograph(unsigned i) {
    const char32_t c = U'\u4E00' + i;
    std::string out;
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
    return out;
}

}  // namespace veltrana::core::sentence::testing
