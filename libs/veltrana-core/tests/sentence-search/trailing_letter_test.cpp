/*
 * Runs searches over small dictionaries to pin two rules: when a letter at the end of the input is
 * left out of the search, and where a path with a NaN score lands in the results. The fixture
 * reduces each search to the number of syllables in its best sentence, so a count one below the
 * number of rows means the last row was dropped. The order tests build their own contexts, make
 * one word NaN through the char_match hook, and then check the same order in the predecessor and
 * splice steps on hand-made lattices.
 */
#include "fixtures.hpp"

#include "veltrana-core/sentence/splice.hpp"

#include <cmath>
#include <limits>

namespace veltrana::core::sentence::testing {
namespace {

using viterbi::SearchContext;

class TrailingLetter : public ::testing::Test {
protected:
    void SetUp() override {
        dict_ = dictionary_of("你\tni\t100\n好\thao\t100\n你好\tni hao\t500\n不\tbu\t80\n");
        // The context keeps the address of dict_, so the dictionary has to live as long as the
        // context; both are fixture members for that reason.
        context_.dictionaries = {&dict_};
    }
    // How many syllables the best sentence spans; 0 when nothing is searched.
    std::size_t searched(const std::vector<viterbi::SyllableRow>& rows, bool keep) {
        // Cases share one cache object, so it is emptied first and no case reads word lists left
        // by another.
        cache_.clear();
        const auto sentences = viterbi::search(context_, rows, keep, 1, cache_);
        return sentences.empty() ? 0 : sentences[0].syllables.size();
    }
    std::size_t searched_nine_key(const std::vector<viterbi::SyllableRow>& rows) {
        cache_.clear();
        const auto sentence = viterbi::nine_key_search(context_, rows, cache_);
        return sentence ? sentence->syllables.size() : 0;
    }

    dictionary::Dictionary dict_;
    SearchContext context_;
    span::SpanCache cache_;
};

// Each case runs under both settings. In the last case the dropped row is the only one, so nothing
// remains to search and both helpers return 0.
TEST_F(TrailingLetter, OnlyALoneNonInitialLetterAfterWholeSyllablesIsLeftOut) {
    struct Case {
        std::vector<viterbi::SyllableRow> rows;
        std::size_t dropped;  // syllables searched with keep_trailing_letter false
        std::size_t kept;     // and with it true
    };
    const Case cases[] = {
        {rows_of({"ni", "hao", "i\u2026"}), 2, 3},
        {rows_of({"ni", "hao", "u\u2026"}), 2, 3},
        {rows_of({"ni", "hao", "v\u2026"}), 2, 3},
        {rows_of({"ni", "hao", "a\u2026"}), 2, 3},
        {rows_of({"ni", "hao", "\u2026"}), 2, 3},          // an empty incomplete spelling
        {rows_of({"ni", "hao", "i\u2026|yi"}), 2, 3},      // only the first alternative counts
        {rows_of({"ni", "hao", "zh\u2026"}), 3, 3},        // two letters are no lone letter
        {rows_of({"ni", "hao", "a"}), 3, 3},               // a whole syllable stays
        {rows_of({"ni", "h\u2026", "i\u2026"}), 3, 3},     // an earlier prefix keeps it
        {rows_of({"ni|ni\u2026", "hao", "i\u2026"}), 2, 3},
        {rows_of({"i\u2026"}), 0, 1},                       // nothing before it
    };
    for (const auto& c : cases) {
        EXPECT_EQ(searched(c.rows, false), c.dropped) << span::cache_key(c.rows);
        EXPECT_EQ(searched(c.rows, true), c.kept) << span::cache_key(c.rows);
        // The nine-key search always applies the rule.
        EXPECT_EQ(searched_nine_key(c.rows), c.dropped) << span::cache_key(c.rows);
    }
}

TEST_F(TrailingLetter, EveryInitialStays) {
    // The rule counts y and w among the initials, so they stay like the other consonants.
    for (char initial : std::string_view("bpmfdtnlgkhjqxrzcsyw")) {
        const auto rows = rows_of({"ni", "hao", std::string(1, initial) + "\u2026"});
        EXPECT_EQ(searched(rows, false), 3u) << initial;
        EXPECT_EQ(searched_nine_key(rows), 3u) << initial;
    }
    for (char other : std::string_view("aeiouv")) {
        const auto rows = rows_of({"ni", "hao", std::string(1, other) + "\u2026"});
        EXPECT_EQ(searched(rows, false), 2u) << other;
    }
}

TEST(SearchOrder, ANaNScoreNeverOutranksARealPath) {
    auto dict = dictionary_of("你\tni\t100\n泥\tni\t50\n尼\tni\t20\n");
    SearchContext context;
    context.dictionaries = {&dict};
    // The hook's value is added to the path's score, so NaN spoils 你, which its count of 100 would
    // otherwise put first.
    context.char_match = [](std::size_t, std::string_view text, std::span<const std::string>) {
        return text == "你" ? std::numeric_limits<double>::quiet_NaN() : 0.0;
    };
    span::SpanCache cache;
    const auto rows = rows_of({"ni"});
    // NaN compares false with every number, so a scan that starts on 你 and moves only to a greater
    // score would never leave it. One result and nine results are both checked.
    const auto one = viterbi::search(context, rows, false, 1, cache);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].text, "泥");
    const auto many = viterbi::search(context, rows, false, 9, cache);
    EXPECT_EQ(texts_of(many), (std::vector<std::string>{"泥", "尼", "你"}));
    EXPECT_TRUE(std::isnan(many.back().score));

    // The predecessors of a word rank a NaN path last too.
    viterbi::Lattice lattice(2);
    lattice[0].push_back(viterbi::LatticeNode{});
    // The NaN node comes first, at index 0, so choosing index 1 shows that position does not
    // decide.
    lattice[1] = {lattice_node("甲", 0, std::numeric_limits<double>::quiet_NaN()), lattice_node("乙", 0, -2.0)};
    const auto preds = viterbi::predecessors(lattice, 1, "w", nullptr, NgramBlend{}, 0.0, 4);
    ASSERT_EQ(preds.size(), 2u);
    EXPECT_EQ(preds[0].second, 1u);
    EXPECT_EQ(viterbi::best_predecessor(lattice, 1, "w", nullptr, NgramBlend{}, 0.0).first, 1u);
}

TEST(SearchOrder, ANaNSentenceStaysLastInLongInput) {
    // Thirteen syllables with two words each; every path through the first
    // syllable's better word scores NaN.
    static constexpr std::string_view syllables[] = {"ba", "bo", "da", "de", "ga", "ge", "ka",
                                                     "ke", "ma", "me", "na", "ne", "pa"};
    std::string text;
    std::vector<viterbi::SyllableRow> rows;
    // The even ideograph is the more frequent word of each syllable: 100 against 10 at the first,
    // 112 against 46 at the last.
    for (unsigned i = 0; i < std::size(syllables); ++i) {
        text += ideograph(2 * i) + "\t" + std::string(syllables[i]) + "\t" + std::to_string(100 + i) + "\n";
        text += ideograph(2 * i + 1) + "\t" + std::string(syllables[i]) + "\t" + std::to_string(10 + 3 * i) + "\n";
        rows.push_back({{std::string(syllables[i]), true}});
    }
    auto dict = dictionary_of(text);
    SearchContext context;
    context.dictionaries = {&dict};
    const std::string poisoned = ideograph(0);
    context.char_match = [&](std::size_t, std::string_view word, std::span<const std::string>) {
        return word == poisoned ? std::numeric_limits<double>::quiet_NaN() : 0.0;
    };
    span::SpanCache cache;
    const auto sentences = viterbi::search(context, rows, false, 10, cache);
    ASSERT_FALSE(sentences.empty());
    EXPECT_FALSE(std::isnan(sentences[0].score));
    // An ideograph takes three bytes in UTF-8, so this compares the first word only.
    EXPECT_EQ(sentences[0].text.substr(0, 3), ideograph(1));
    bool seen_nan = false;
    for (const auto& s : sentences) {
        if (std::isnan(s.score)) seen_nan = true;
        else EXPECT_FALSE(seen_nan) << "a number after a NaN";
    }

    // Splice candidates rank a NaN last as well.
    viterbi::Lattice lattice(3);
    lattice[0].push_back(viterbi::LatticeNode{});
    lattice[1] = {lattice_node("甲", 0, -1.0), lattice_node("乙", 0, std::numeric_limits<double>::quiet_NaN()),
                  lattice_node("丙", 0, -3.0)};
    // The best path 甲尾 is not among the candidates. 丙尾 scores -5 + 1 - 3 = -7 and 乙尾 scores NaN,
    // so 丙尾 leads although 乙 stands earlier in its position.
    lattice[2] = {lattice_node("尾", 1, -5.0, 0)};
    const auto spliced = viterbi::splice::search(lattice, 2, 10, nullptr, NgramBlend{});
    EXPECT_EQ(texts_of(spliced), (std::vector<std::string>{"丙尾", "乙尾"}));
}

}  // namespace
}  // namespace veltrana::core::sentence::testing
