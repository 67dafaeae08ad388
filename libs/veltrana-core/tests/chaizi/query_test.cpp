#include "veltrana-core/chaizi/align.hpp"
#include "veltrana-core/chaizi/table.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace veltrana::core::chaizi;
using ::testing::ElementsAreArray;

const Table& fixture() {
    static const Table table = Table::load_files(VELTRANA_TEST_DIR);
    return table;
}

std::vector<std::string> characters(const std::vector<Match>& matches) {
    std::vector<std::string> out;
    for (const Match& m : matches) out.emplace_back(m.character);
    return out;
}

const Match* find(const std::vector<Match>& matches, std::string_view character) {
    for (const Match& m : matches) {
        if (m.character == character) return &m;
    }
    return nullptr;
}

TEST(ChaiziQuery, RankedCharacters) {
    struct Case {
        std::string_view input;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        // 林 full first; 森 reads mumu as its first two of three components;
        // 李 (2 of 4 bytes) covers too little.
        {"mumu", {"林", "森"}},
        // Characters whose first component reads mu; 了 comes from the
        // traditional dictionary and is not full, so it goes last.
        {"mu", {"林", "森", "李", "杏", "了"}},
        // Whole-character strokes first (fewest strokes left first), then
        // decompositions by strokes; the text typed backwards finds
        // 尗 (one stroke left), ranked by strokes left before direction.
        {"hspn", {"木", "尗", "林", "森", "李", "杏"}},
        {"npsh", {"木", "尗", "林", "森"}},
        // Readings and strokes; 森 through 木林 with the strokes of 林 begun.
        {"muhspn", {"林", "森"}},
        // Byte for byte: an apostrophe leaves ren alone, 3 of 6 bytes.
        {"rener", {"你"}},
        {"ren'er", {}},
        // One full reading then an abbreviation is kept; abbreviations alone are not.
        {"zhaosh", {"𤆧", "爲"}},
        {"zhsh", {}},
        // ü both ways for readings with lve and xue; nv has no other spelling.
        {"caolue", {"葎"}},
        {"caolve", {"葎"}},
        {"shuixve", {"澩"}},
        {"shuixue", {"澩"}},
        {"nver", {"你"}},
        {"nuer", {}},
        // Alias readings: 氵 as dian, 囗 (no reading of its own) as kou.
        {"dianmu", {"沐", "澩"}},  // 澩 (氵学) covers 4 of 6 bytes
        {"kouren", {"囚"}},
        // Coverage: 4 of 6 bytes is enough by readings, not with strokes.
        {"mumuxx", {"林", "森"}},
        {"muhsxx", {}},
        {"", {}},
        {"qqq", {}},
    };
    for (const Case& c : cases) {
        EXPECT_THAT(characters(fixture().query(c.input, 50)), ElementsAreArray(c.expected)) << c.input;
    }
}

TEST(ChaiziQuery, MatchFields) {
    auto mumu = fixture().query("mumu", 50);
    ASSERT_FALSE(mumu.empty());
    EXPECT_EQ(mumu[0], (Match{"lin", 4, 0, "林", true, false, false, 0}));
    EXPECT_FALSE(mumu[1].full);  // 森 has a third component

    auto mu = fixture().query("mu", 50);
    const Match* lin = find(mu, "林");
    ASSERT_NE(lin, nullptr);
    EXPECT_FALSE(lin->full);
    EXPECT_EQ(lin->consumed, 2u);
    const Match* le = find(mu, "了");
    ASSERT_NE(le, nullptr);
    EXPECT_TRUE(le->traditional);
    EXPECT_EQ(le->readings, "le liao");

    auto hspn = fixture().query("hspn", 50);
    ASSERT_GE(hspn.size(), 3u);
    // 木 is known from the stroke table only.
    EXPECT_EQ(hspn[0], (Match{"", 4, 0, "木", true, true, false, 2}));
    EXPECT_EQ(hspn[1], (Match{"", 4, 1, "尗", false, true, false, 3}));
    EXPECT_EQ(hspn[2], (Match{"lin", 4, 4, "林", false, true, false, 2}));
    const Match* li = find(hspn, "李");
    ASSERT_NE(li, nullptr);
    EXPECT_EQ(li->kind, 2);  // decomposition matched by strokes only

    auto muhspn = fixture().query("muhspn", 50);
    ASSERT_EQ(muhspn.size(), 2u);
    EXPECT_EQ(muhspn[0].kind, 1);
    EXPECT_TRUE(muhspn[0].full);
    EXPECT_TRUE(muhspn[1].full);  // strokes of the last component need not be complete

    auto zhaosh = fixture().query("zhaosh", 50);
    ASSERT_EQ(zhaosh.size(), 2u);
    EXPECT_FALSE(zhaosh[0].full);
    EXPECT_EQ(zhaosh[0].consumed, 6u);
    EXPECT_EQ(zhaosh[1].consumed, 4u);

    auto rener = fixture().query("rener", 50);
    ASSERT_EQ(rener.size(), 1u);  // two decompositions, one character
    EXPECT_TRUE(rener[0].full);
    auto nver = fixture().query("nver", 50);
    ASSERT_EQ(nver.size(), 1u);
    EXPECT_TRUE(nver[0].traditional);
}

TEST(ChaiziQuery, Limit) {
    EXPECT_THAT(characters(fixture().query("mu", 2)), ElementsAreArray({"林", "森"}));
    EXPECT_TRUE(fixture().query("mu", 0).empty());
}

TEST(ChaiziAlign, BestAlignmentRules) {
    const Table& t = fixture();
    std::vector<std::string_view> components = {"爪", "勺"};
    std::vector<std::vector<std::string_view>> readings = {{"zhao"}, {"shao"}};
    struct Case {
        std::string_view input;
        Alignment expected;
    };
    const Case cases[] = {
        {"zhaoshao", {8, 0, 2, 0, true}},
        {"zhaosh", {6, 0, 2, 1, false}},
        {"zhsh", {4, 0, 2, 2, false}},
        {"zhaox", {4, 0, 1, 0, false}},
    };
    for (const Case& c : cases) {
        std::optional<Alignment> best;
        std::size_t budget = align_call_budget;
        align(t, components, readings, c.input, AlignState{}, best, budget);
        ASSERT_TRUE(best.has_value()) << c.input;
        EXPECT_EQ(*best, c.expected) << c.input;
    }
}

TEST(ChaiziAlign, PrefersTheCleanCompleteAlignmentAtEqualLength) {
    // mumu over 木木: complete by two readings beats anything else of length 4,
    // also the stroke-free abbreviation paths.
    const Table& t = fixture();
    std::vector<std::string_view> components = {"木", "木"};
    std::vector<std::vector<std::string_view>> readings = {{"mu", "mumu"}, {"mu"}};
    std::optional<Alignment> best;
    std::size_t budget = align_call_budget;
    align(t, components, readings, "mumu", AlignState{}, best, budget);
    ASSERT_TRUE(best);
    EXPECT_EQ(*best, (Alignment{4, 0, 2, 0, true}));
}

TEST(ChaiziAlign, HostileTablesStayBounded) {
    // Sixteen components with many readings that all fit a long run of a's:
    // without the call budget this walk would take exponential time.
    std::string row = "字\tzi\t";
    std::string groups;
    for (std::size_t i = 0; i < max_components; ++i) {
        row += "口";
        if (i) groups += "'";
        groups += "a,aa,aaa,aaaa,aaaaa,aaaaaa,aaaaaaa,aaaaaaaa";
    }
    row += "\t" + groups + "\tjt\r\n";
    Table t = Table::load(row, "口\taaaaaaaa\r\n", "");
    ASSERT_EQ(t.decompositions().size(), 1u);
    auto result = t.query(std::string(200, 'a'), 50);
    EXPECT_LE(result.size(), 1u);
}

TEST(ChaiziAlign, TooManyComponentsAreDropped) {
    std::string row = "字\tzi\t";
    std::string groups;
    for (std::size_t i = 0; i <= max_components; ++i) {
        row += "口";
        if (i) groups += "'";
        groups += "kou";
    }
    row += "\t" + groups + "\tjt\r\n";
    EXPECT_TRUE(Table::load(row, "", "").decompositions().empty());
}

}  // namespace
