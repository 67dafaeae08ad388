/*
 * Checks typing correction from slips within one syllable up to the display of a corrected input.
 * typo::variants is compared with slips_by_definition, a plain restatement of the same rule, and
 * the compiled table is compared with typo::variants, so a change to the slip rules shows up in
 * both places. typo_table_source writes that table anew when the environment asks for it, after
 * which the tests must be rebuilt and run again. The later tests take whole inputs through edits
 * and syllable parsing to a Correction, then check its marked segments and its pair of typed and
 * corrected text.
 */
#include "veltrana-core/correction/edit.hpp"
#include "veltrana-core/correction/result.hpp"
#include "veltrana-core/correction/typo.hpp"
#include "veltrana-core/parser/trie.hpp"
#include "veltrana-testing/scratch.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using namespace veltrana::core::correction;
using veltrana::core::parser::builtin_syllables;
using veltrana::core::parser::SyllablePath;
using veltrana::core::parser::trie::SyllableTrie;
using veltrana::core::engine::query::PreeditSegment;
using veltrana::core::engine::query::SegmentKind;

std::optional<TypoKind> kind_of(const std::vector<TypoVariant>& list, const std::string& text) {
    auto found = std::find_if(list.begin(), list.end(), [&](const TypoVariant& v) { return v.text == text; });
    if (found == list.end()) return std::nullopt;
    return found->kind;
}

TEST(TypoVariants, KeyboardSlipsOfHao) {
    auto list = typo::variants("hao");
    const std::pair<const char*, TypoKind> expected[] = {
        {"gao", TypoKind::AdjacentKey}, {"yao", TypoKind::AdjacentKey}, {"nao", TypoKind::AdjacentKey},
        {"bao", TypoKind::AdjacentKey}, {"hai", TypoKind::AdjacentKey}, {"ao", TypoKind::Deletion},
        {"ha", TypoKind::Deletion},     {"zhao", TypoKind::Insertion},  {"chao", TypoKind::Insertion},
        {"shao", TypoKind::Insertion},
    };
    for (const auto& [text, kind] : expected) EXPECT_EQ(kind_of(list, text), kind) << text;
    EXPECT_FALSE(kind_of(list, "hoa"));
    EXPECT_FALSE(kind_of(list, "hao"));
}

TEST(TypoVariants, EdgeWords) {
    EXPECT_TRUE(typo::variants("a").empty());
    EXPECT_TRUE(typo::variants("").empty());
    auto list = typo::variants("xiaao");
    // Deleting either of the two neighbouring a's gives "xiao", and the two ways must be merged
    // into one entry.
    EXPECT_EQ(std::count_if(list.begin(), list.end(), [](const TypoVariant& v) { return v.text == "xiao"; }), 1);
    EXPECT_EQ(kind_of(list, "xiao"), TypoKind::Deletion);
}

// The slips by their definition: every single edit in its order, a
// replacement only by a neighbouring key, kept when it spells another
// syllable, each text once with its cheapest kind.
std::vector<TypoVariant> slips_by_definition(std::string_view word) {
    if (word.size() < 2) return {};
    std::vector<TypoVariant> out;
    for (const Edit& e : edit::single_edit_variants(word)) {
        std::optional<TypoKind> kind;
        if (e.op.kind == EditKind::Transpose) kind = TypoKind::Swap;
        if (e.op.kind == EditKind::Delete) kind = TypoKind::Deletion;
        if (e.op.kind == EditKind::Insert) kind = TypoKind::Insertion;
        // op.first is the letter that was replaced, and e.text holds the new one at the same
        // index: from "hao" to "hai", position 2 compares i with o. A substitution by a distant
        // key leaves kind empty and is dropped below.
        if (e.op.kind == EditKind::Substitute && typo::adjacent_keys(e.text[e.op.position], static_cast<char>(e.op.first))) {
            kind = TypoKind::AdjacentKey;
        }
        if (!kind || e.text == word || !SyllableTrie::shared().is_syllable(e.text)) continue;
        auto found = std::find_if(out.begin(), out.end(), [&](const TypoVariant& v) { return v.text == e.text; });
        // A text reached again keeps the place of its first edit, which matters because the
        // comparison with typo::variants covers the order too.
        if (found == out.end()) {
            out.push_back({e.text, *kind});
        } else if (typo_penalty(*kind) < typo_penalty(found->kind)) {
            found->kind = *kind;
        }
    }
    return out;
}

TEST(TypoVariants, AreTheSlipsByTheirDefinitionForEverySyllable) {
    std::vector<std::string_view> words(builtin_syllables.begin(), builtin_syllables.end());
    for (std::string_view odd : {"", "a", "zz", "xiaao", "qwerty", "shuangg"}) words.push_back(odd);
    for (std::string_view word : words) EXPECT_EQ(typo::variants(word), slips_by_definition(word)) << word;
}

TEST(TypoVariants, KeyPositionsAndAdjacency) {
    EXPECT_EQ(typo::key_position('q'), (typo::KeyPosition{0, 0}));
    EXPECT_EQ(typo::key_position('m'), (typo::KeyPosition{2, 6}));
    EXPECT_FALSE(typo::key_position('A'));
    for (char c : std::string("bmhj")) EXPECT_TRUE(typo::adjacent_keys('n', c)) << c;
    for (char c : std::string("uojk")) EXPECT_TRUE(typo::adjacent_keys('i', c)) << c;
    EXPECT_FALSE(typo::adjacent_keys('n', 'g'));
    EXPECT_FALSE(typo::adjacent_keys('n', 'n'));
    EXPECT_EQ(typo_penalty(TypoKind::Swap), 5.0);
    EXPECT_EQ(typo_penalty(TypoKind::Insertion), 5.5);
}

// typo_table.inc as variants() makes it: row starts, rows, and the list
// places in text order.
std::string typo_table_source() {
    std::vector<std::uint16_t> starts, slips, by_text;
    for (std::string_view s : builtin_syllables) {
        // Taken before the row's entries are added, this is where the row begins. The extra start
        // after the loop closes the last row, so there is one more start than there are syllables.
        starts.push_back(static_cast<std::uint16_t>(slips.size()));
        for (const TypoVariant& v : typo::variants(s)) {
            const auto place = std::find(builtin_syllables.begin(), builtin_syllables.end(), v.text);
            // Place and kind share one number, so a kind must stay below 4, and a place below
            // 16384 to fit 16 bits. Place 10 with kind 2 gives 42, which splits again as 42 / 4 =
            // 10 with 2 left over.
            slips.push_back(static_cast<std::uint16_t>((place - builtin_syllables.begin()) * 4 + static_cast<int>(v.kind)));
        }
    }
    starts.push_back(static_cast<std::uint16_t>(slips.size()));
    for (std::size_t i = 0; i < builtin_syllables.size(); ++i) by_text.push_back(static_cast<std::uint16_t>(i));
    std::sort(by_text.begin(), by_text.end(),
              [](std::uint16_t a, std::uint16_t b) { return builtin_syllables[a] < builtin_syllables[b]; });
    std::vector<std::uint32_t> codes;
    // The codes are written in text order, so they ascend only as long as syllable_code orders
    // words as their texts do, which the table test samples at its end.
    for (std::uint16_t place : by_text) codes.push_back(typo::syllable_code(builtin_syllables[place]).value());
    auto array = []<typename T>(std::string_view name, const std::vector<T>& values) {
        const std::string type = sizeof(T) == 2 ? "std::uint16_t" : "std::uint32_t";
        std::string out = "constexpr std::array<" + type + ", " + std::to_string(values.size()) + "> " +
                          std::string(name) + " = {";
        std::string line;
        for (T v : values) {
            const std::string item = std::to_string(v) + ",";
            // The 1 is the space before the item. A line holds at most 116 characters and three
            // more spaces go in front, so the output stays within 119 columns.
            if (line.size() + item.size() + 1 > 116) {
                out += "\n   " + line;
                line.clear();
            }
            line += " " + item;
        }
        return out + "\n   " + line + "\n};\n";
    };
    return "// Written by veltrana-core-correction-tests with VELTRANA_RECORD_TYPO_TABLE=1\n"
           "// from typo::variants; a plain run of the test checks it.\n"
           "// The syllable at list place i has the entries typo_slips[typo_row_starts[i]]\n"
           "// up to typo_slips[typo_row_starts[i + 1]], each a list place times 4 plus a\n"
           "// TypoKind.\n" +
           array("typo_row_starts", starts) + array("typo_slips", slips) +
           "// The list places in the order of the syllables' texts, and the texts' syllable_code.\n" +
           array("syllables_by_text", by_text) + array("syllable_codes", codes);
}

TEST(TypoTable, IsTheVariantsOfEverySyllable) {
    const char* record_switch = std::getenv("VELTRANA_RECORD_TYPO_TABLE");
    if (record_switch != nullptr && std::string_view(record_switch) == "1") {
        const std::filesystem::path record =
            std::filesystem::path(VELTRANA_SOURCE_DIR) / "libs/veltrana-core/src/correction/typo_table.inc";
        // The text goes to a neighbouring file first and is then renamed over the record, so an
        // interrupted write leaves the old table whole.
        const std::filesystem::path fresh = record.string() + ".new";
        veltrana::testing::write_text(fresh, typo_table_source());
        std::filesystem::rename(fresh, record);
        // The running binary still holds the table it was built with, so a check now would say
        // nothing about the new one. The skip also leaves the test here.
        GTEST_SKIP() << "wrote " << record << "; rebuild and run again";
    }
    for (std::string_view s : builtin_syllables) {
        const typo::TypoRow row = typo::table_lookup(s);
        std::vector<TypoVariant> compiled;
        for (const typo::TypoSlip& slip : row) compiled.push_back({std::string(slip.text), slip.kind});
        EXPECT_EQ(compiled, typo::variants(s))
            << s << ": typo_table.inc is stale; write it anew with VELTRANA_RECORD_TYPO_TABLE=1";
    }
    // A lookup of something that is no syllable must give an empty row, not the row of a near
    // match such as "hao" for "haoo".
    for (std::string_view other : {"", "hoa", "A", "haoo", "zzzzzzzz", "zhuangg"}) {
        EXPECT_TRUE(typo::table_lookup(other).empty()) << other;
    }
    EXPECT_LT(typo::syllable_code("zhuan"), typo::syllable_code("zhuang"));
    EXPECT_LT(typo::syllable_code("zhuang"), typo::syllable_code("zi"));
}

TEST(SingleEdits, CountsAndOrder) {
    auto one = edit::single_edit_variants("a");
    // A word of n letters has up to n - 1 swaps, 25n substitutions, n deletions and 26(n + 1)
    // insertions: 25 + 1 + 52 = 78 for one letter, 1 + 50 + 2 + 78 = 131 for two.
    EXPECT_EQ(one.size(), 78u);
    EXPECT_EQ(std::count_if(one.begin(), one.end(), [](const Edit& e) { return e.text.empty(); }), 1);
    auto ab = edit::single_edit_variants("ab");
    ASSERT_EQ(ab.size(), 131u);
    // The kinds come in blocks: the swap at 0, substitutions at 1 to 50, deletions at 51 and 52,
    // insertions from 53 to 130.
    EXPECT_EQ(ab[0], (Edit{{EditKind::Transpose, U'a', U'b', 0}, "ba"}));
    EXPECT_EQ(ab[1], (Edit{{EditKind::Substitute, U'a', 0, 0}, "bb"}));
    EXPECT_EQ(ab[51], (Edit{{EditKind::Delete, U'a', 0, 0}, "b"}));
    EXPECT_EQ(ab[53], (Edit{{EditKind::Insert, 0, 0, 0}, "aab"}));
    EXPECT_EQ(ab.back(), (Edit{{EditKind::Insert, 0, 0, 2}, "abz"}));
    auto aa = edit::single_edit_variants("aa");
    EXPECT_TRUE(std::none_of(aa.begin(), aa.end(), [](const Edit& e) { return e.op.kind == EditKind::Transpose; }));
}

TEST(EditDistance, Levenshtein) {
    EXPECT_EQ(edit_distance("intention", "execution"), 5u);
    EXPECT_EQ(edit_distance("ab", "ba"), 2u);
    EXPECT_EQ(edit_distance("", "abc"), 3u);
    EXPECT_EQ(edit_distance("abc", ""), 3u);
    EXPECT_EQ(edit_distance("hao", "hao"), 0u);
}

TEST(EditDistance, WithinOneEditAgreesWithTheDistance) {
    const std::pair<std::string_view, std::string_view> pairs[] = {
        {"", ""},         {"", "a"},         {"a", ""},          {"", "ab"},       {"hao", "hao"},
        {"hao", "hau"},   {"hao", "ha"},     {"hao", "ao"},      {"hao", "haoo"},  {"hao", "xhao"},
        {"hao", "oah"},   {"ab", "ba"},      {"abc", "abd"},     {"abc", "xbd"},   {"abc", "abcde"},
        {"zhong", "zong"}, {"zhong", "zhang"}, {"zhong", "zhongg"}, {"xian", "xain"}, {"中国", "中"},
    };
    for (const auto& [a, b] : pairs) {
        // The last pair checks that both functions count in the same unit: dropping 国 is one edit
        // in characters but three in bytes.
        EXPECT_EQ(within_one_edit(a, b), edit_distance(a, b) <= 1) << a << " / " << b;
    }
    // Every single edit of a word, the transpositions (two edits) included.
    for (const Edit& e : edit::single_edit_variants("nihao")) {
        EXPECT_EQ(within_one_edit("nihao", e.text), edit_distance("nihao", e.text) <= 1) << e.text;
        EXPECT_EQ(within_one_edit(e.text, "nihao"), edit_distance(e.text, "nihao") <= 1) << e.text;
    }
}

const Correction* find_corrected(const std::vector<Correction>& list, const std::string& text, EditKind kind) {
    // The result points into the list, so the list must outlive it and stay unchanged while the
    // pointer is used.
    auto found = std::find_if(list.begin(), list.end(),
        [&](const Correction& c) { return c.corrected == text && c.edit.kind == kind; });
    return found == list.end() ? nullptr : &*found;
}

TEST(Corrections, OnlyForFourToTwentyFourLowercaseLetters) {
    for (std::string word : std::vector<std::string>{"nih", std::string(25, 'a'), "Nihso", "ni'hso", "nihs0"}) {
        EXPECT_TRUE(edit::corrections(word).empty()) << word;
        EXPECT_TRUE(edit::transposition_corrections(word).empty()) << word;
    }
    // Building the edits first, at about 53 per letter, would mean over five million strings of
    // this length, so the length check has to come first.
    EXPECT_TRUE(edit::corrections(std::string(100000, 'a')).empty());
}

TEST(Corrections, NihsoBecomesNihaoWithItsMarkedLetter) {
    auto list = edit::corrections("nihso");
    const Correction* c = find_corrected(list, "nihao", EditKind::Substitute);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->syllables, (SyllablePath{{"ni", true}, {"hao", true}}));
    EXPECT_EQ(c->edit, (EditOp{EditKind::Substitute, U's', 0, 3}));
    // The marked segment shows the typed s, not its replacement, and the corrected rest follows,
    // so the parts read ni'h, s, ao. The pair covers just the syllable the edit falls in: position
    // 3 lies in hao.
    EXPECT_EQ(c->preedit_segments(), (std::vector<PreeditSegment>{{"ni'h", SegmentKind::Typed},
                                         {"s", SegmentKind::Corrected}, {"ao", SegmentKind::Typed}}));
    EXPECT_EQ(c->typo_pair(c->corrected.size()), (std::pair<std::string, std::string>{"hso", "hao"}));
    for (const auto& each : list) {
        EXPECT_TRUE(std::all_of(each.syllables.begin(), each.syllables.end(), [](auto& s) { return s.complete; }));
    }
}

TEST(Corrections, NihoaIsATransposition) {
    auto list = edit::transposition_corrections("nihoa");
    const Correction* c = find_corrected(list, "nihao", EditKind::Transpose);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->edit, (EditOp{EditKind::Transpose, U'o', U'a', 3}));
    EXPECT_EQ(c->typo_pair(5), (std::pair<std::string, std::string>{"hoa", "hao"}));
    EXPECT_EQ(c->preedit_segments(), (std::vector<PreeditSegment>{{"ni'h", SegmentKind::Typed},
                                         {"oa", SegmentKind::Corrected}, {"ao", SegmentKind::Typed}}));
    EXPECT_TRUE(std::all_of(list.begin(), list.end(), [](auto& x) { return x.edit.kind == EditKind::Transpose; }));
}

TEST(Corrections, UnfinishedLastSyllableOnlyThroughTranspositions) {
    // Swapping h and i at 1 gives "nihaozh", whose zh begins a syllable without finishing it.
    // Corrections by other kinds of edit may not end in that fragment.
    auto list = edit::corrections("nhiaozh");
    const Correction* c = find_corrected(list, "nihaozh", EditKind::Transpose);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->syllables, (SyllablePath{{"ni", true}, {"hao", true}, {"zh", false}}));
    for (const auto& each : list) {
        EXPECT_TRUE(each.edit.kind == EditKind::Transpose || !each.corrected.ends_with("zh")) << each.corrected;
    }
    EXPECT_EQ(edit::transposition_corrections("nhiaozh").size(), 1u);
}

TEST(Corrections, CompleteTranspositionsAreTheCompleteOnesOfAll) {
    auto complete = [](const Correction& c) {
        return std::all_of(c.syllables.begin(), c.syllables.end(), [](auto& s) { return s.complete; });
    };
    for (const char* word : {"nihoa", "nhiaozh", "nihaoz", "gaibiander", "zhognguox", "xainzaiz", "wmoen"}) {
        auto all = edit::transposition_corrections(word);
        // Filtering the full list gives the expected one, so the dedicated function must keep the
        // same order too.
        std::erase_if(all, [&](const Correction& c) { return !complete(c); });
        EXPECT_EQ(edit::complete_transposition_corrections(word), all) << word;
    }
    // Without this, two empty lists for each word would satisfy the loop.
    EXPECT_FALSE(edit::complete_transposition_corrections("nihoa").empty());
}

TEST(Corrections, IncompleteDroppedOnlyWhenSomeCorrectionIsStrong) {
    std::vector<Edit> edits{{{EditKind::Transpose, U'h', U'i', 1}, "nihaozh"}};
    // The edits are given by hand, and what decides here is how their texts split into syllables.
    // The unfinished "zh" is kept while nothing better exists; "nihaoshi" splits into finished
    // syllables and displaces it.
    auto list = edit::parsed_corrections("nhiaozh", edits);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_FALSE(list[0].syllables.back().complete);
    edits.push_back({{EditKind::Delete, U'z', 0, 5}, "nihaoh"});
    EXPECT_EQ(edit::parsed_corrections("nhiaozh", edits).size(), 1u);  // not syllabic, so nothing strong
    edits.push_back({{EditKind::Delete, U'x', 0, 0}, "nihaoshi"});
    list = edit::parsed_corrections("nhiaozh", edits);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].corrected, "nihaoshi");
}

TEST(CorrectionDisplay, InsertsHaveOneTypedSegmentAndNoMark) {
    // An insertion means a letter was left out, so there is no typed letter to mark. In the pair
    // the typed side is one letter shorter, n against ni.
    Correction c{"nhao", "nihao", {{"ni", true}, {"hao", true}}, {EditKind::Insert, 0, 0, 1}};
    EXPECT_FALSE(marked_piece(c.edit));
    EXPECT_EQ(c.preedit_segments(), (std::vector<PreeditSegment>{{"ni'hao", SegmentKind::Typed}}));
    EXPECT_EQ(c.typo_pair(5), (std::pair<std::string, std::string>{"n", "ni"}));
}

struct PairCase {
    Correction correction;
    std::optional<std::pair<std::string, std::string>> pair;
};

TEST(CorrectionDisplay, TypoPairs) {
    // The extra i at 2 counts towards the syllable ending there, giving nii for ni. The others
    // have no pair: an extra letter at 0 has no syllable before it, zh is unfinished, and position
    // 9 lies beyond the five letters.
    const PairCase cases[] = {
        {{"niihao", "nihao", {{"ni", true}, {"hao", true}}, {EditKind::Delete, U'i', 0, 2}},
            std::pair<std::string, std::string>{"nii", "ni"}},
        {{"xnihao", "nihao", {{"ni", true}, {"hao", true}}, {EditKind::Delete, U'x', 0, 0}}, std::nullopt},
        {{"nihaozh", "nihaozh", {{"ni", true}, {"hao", true}, {"zh", false}}, {EditKind::Substitute, U'x', 0, 5}},
            std::nullopt},
        {{"nihso", "nihao", {{"ni", true}, {"hao", true}}, {EditKind::Substitute, U's', 0, 9}}, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.correction.typo_pair(c.correction.corrected.size()), c.pair) << c.correction.typed;
    }
}

TEST(CorrectionDisplay, MarkAtTheEndWhenThePositionIsPastTheLetters) {
    // Position 5 equals the length of "nihao", so the surplus o is marked after the last syllable
    // and no third segment follows.
    Correction c{"nihaoo", "nihao", {{"ni", true}, {"hao", true}}, {EditKind::Delete, U'o', 0, 5}};
    EXPECT_EQ(c.preedit_segments(), (std::vector<PreeditSegment>{{"ni'hao", SegmentKind::Typed},
                                         {"o", SegmentKind::Corrected}}));
}

}  // namespace
