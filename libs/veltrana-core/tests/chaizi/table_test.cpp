/*
 * Loads the component table from the test data folder or from texts written in place, then checks
 * what each part of it holds. Table::load takes three texts: the decomposition rows, the stroke
 * rows and the alias rows; load_files reads them from a folder. Entries, decompositions and stroke
 * items refer to one another by number, so many expectations are positions that depend on the row
 * order of the test data. The later tests feed missing, endless, garbled and malformed input and
 * read the captured log.
 */
#include "veltrana-core/chaizi/table.hpp"

#include "veltrana-base/log/capture.hpp"
#include "veltrana-testing/scratch.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <sys/stat.h>

namespace {

using namespace veltrana::core::chaizi;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Loaded once, on the first call, and shared by the tests that use it, hence const. Tests that
// look at log lines load their own table, because the messages come while loading.
const Table& fixture() {
    static const Table table = Table::load_files(VELTRANA_TEST_DIR);
    return table;
}

// Gives the position in decompositions(), the number that keys() and first_letters() store.
// Without a match it gives the size of the list, which must not be used as an index.
std::size_t decomposition_number(const Table& t, std::string_view components) {
    auto& all = t.decompositions();
    auto it = std::find_if(all.begin(), all.end(), [&](const Decomposition& d) { return d.components == components; });
    return static_cast<std::size_t>(it - all.begin());
}

TEST(ChaiziTable, CountsEntriesDecompositionsAndKeys) {
    const Table& t = fixture();
    // Two rows are malformed (two characters in column 1; two columns only);
    // a later row of 林 reuses its entry.
    EXPECT_EQ(t.entries().size(), 18u);
    EXPECT_EQ(t.decompositions().size(), 24u);
    auto traditional = std::count_if(t.decompositions().begin(), t.decompositions().end(),
                                     [](const Decomposition& d) { return d.traditional; });
    EXPECT_EQ(traditional, 4);
    EXPECT_EQ(t.keys().size(), 22u);
    // Position 5 is used again in StrokeRows, where the stroke item of 林 carries index 5.
    EXPECT_EQ(t.entries()[5].character, "林");
    EXPECT_EQ(t.entries()[5].readings, "lin");  // the first row's readings stay
}

TEST(ChaiziTable, DecompositionRows) {
    const Table& t = fixture();
    // 口口口 read with two groups is dropped; the row's other decomposition stays.
    auto pin = std::count_if(t.decompositions().begin(), t.decompositions().end(),
                             [](const Decomposition& d) { return d.entry == 10; });
    EXPECT_EQ(pin, 1);
    EXPECT_EQ(t.decompositions()[decomposition_number(t, "口口口")].readings, "kou'kou'kou");
    // A row with four columns gives simplified decompositions only.
    for (const Decomposition& d : t.decompositions()) {
        if (d.entry == 11) {
            EXPECT_FALSE(d.traditional);
        }
    }
    EXPECT_TRUE(t.decompositions()[decomposition_number(t, "目尞")].traditional);
    // Keys join the first reading of each component; lists hold no repeats.
    EXPECT_THAT(t.keys().at("zhaohuopie"), ElementsAre(13u));
    // The values are decomposition numbers, not entry numbers.
    EXPECT_THAT(t.keys().at("rener"), ElementsAre(3u));
    EXPECT_THAT(t.keys().at("koumu"), ElementsAre(11u));
    EXPECT_THAT(t.keys().at("ren"), ElementsAre(17u));  // an empty first group
}

TEST(ChaiziTable, FirstLettersComeFromReadingsAliasesAndStrokes) {
    const Table& t = fixture();
    auto filed = [&](char32_t letter, std::string_view components) {
        auto it = t.first_letters().find(letter);
        if (it == t.first_letters().end()) return false;
        auto n = static_cast<std::uint32_t>(decomposition_number(t, components));
        return std::find(it->second.begin(), it->second.end(), n) != it->second.end();
    };
    EXPECT_TRUE(filed(U'm', "木木"));   // reading mu
    // The strokes of 木 are hspn, so it is filed under h as well as under m.
    EXPECT_TRUE(filed(U'h', "木木"));   // first stroke of 木
    EXPECT_TRUE(filed(U'z', "爪㇆㇆㇆火丿"));
    EXPECT_TRUE(filed(U'd', "氵木"));   // alias reading dian
    EXPECT_TRUE(filed(U'n', "氵木"));   // strokes of 氵
    EXPECT_TRUE(filed(U'k', "囗人"));   // alias kou of a component without reading
    // 囗 has an alias reading but no strokes in any table, so no stroke letter leads to it.
    EXPECT_FALSE(filed(U's', "囗人"));
}

TEST(ChaiziTable, StrokeRows) {
    const Table& t = fixture();
    EXPECT_EQ(t.strokes().at("人"), "pn");
    EXPECT_EQ(t.strokes_by_index().size(), 14u);
    const auto& items = t.strokes_by_index();
    // A character that also has an entry takes the number and the readings of that entry. One
    // known from the stroke table alone, like 一, is numbered beyond the entries and has empty
    // readings, so the order by index puts it after them.
    EXPECT_EQ(items[0].character, "林");
    EXPECT_EQ(items[0].index, 5u);
    EXPECT_EQ(items[0].readings, "lin");
    EXPECT_EQ(items[2].character, "一");
    EXPECT_EQ(items[2].index, 19u);  // 18 entries + 1 + 0
    EXPECT_EQ(items[2].readings, "");
    EXPECT_TRUE(std::is_sorted(items.begin(), items.end(),
                               [](const StrokeItem& a, const StrokeItem& b) { return a.index < b.index; }));
}

TEST(ChaiziTable, AliasRows) {
    const Table& t = fixture();
    EXPECT_EQ(t.aliases().size(), 6u);
    const Alias& hook = t.aliases().at("㇆");
    EXPECT_THAT(hook.readings, ElementsAre("heng", "zhe", "gou"));
    EXPECT_EQ(hook.strokes, "hz");
    EXPECT_EQ(t.aliases().at("龹").strokes, "nphhpn");
    // No strokes is nullopt rather than an empty text, and component_strokes passes that on.
    EXPECT_EQ(t.aliases().at("囗").strokes, std::nullopt);
    EXPECT_THAT(t.aliases().at("艹").readings, ElementsAre("cao", "zi"));
    EXPECT_FALSE(t.aliases().contains("部件"));
    EXPECT_EQ(t.component_strokes("□"), "szh");
    EXPECT_EQ(t.component_strokes("木"), "hspn");
    EXPECT_EQ(t.component_strokes("囗"), std::nullopt);
}

TEST(ChaiziTable, HasKeyPrefix) {
    const Table& t = fixture();
    struct Case {
        std::string_view text;
        bool expected;
    };
    // A whole key counts as its own prefix (baishao), one letter more does not (baishaox). The
    // empty text is refused, though it begins every key.
    for (auto [text, expected] : {Case{"b", true}, Case{"bai", true}, Case{"baishao", true},
                                  Case{"baishaox", false}, Case{"bad", true}, Case{"face", false},
                                  Case{"", false}, Case{"zzz", false}}) {
        EXPECT_EQ(t.has_key_prefix(text), expected) << text;
    }
    EXPECT_FALSE(Table().has_key_prefix("b"));
}

TEST(ChaiziTable, LineRules) {
    // LF alone, a last line without line end, comments, short rows.
    Table t = Table::load("#中\tzhong\t口丨\tkou'gun\n中\tzhong\t口丨\tkou'gun\tjt\n\n人\tren\n大\tda\t一人\tyi'ren",
                          "大\thpn\r\n", "");
    // Two rows are left: the one starting with # is a comment, the blank line gives nothing and 人
    // has two columns. 大 ends without a line end and still counts.
    ASSERT_EQ(t.entries().size(), 2u);
    EXPECT_EQ(t.entries()[0].character, "中");
    EXPECT_EQ(t.entries()[1].character, "大");
    // The row ends in CR LF; the CR must not stay on the strokes.
    EXPECT_EQ(t.strokes().at("大"), "hpn");
    EXPECT_EQ(t.strokes_by_index().at(0).readings, "da");
}

TEST(ChaiziTable, MissingFilesLeaveTheFeatureOff) {
    // The capture has to stand before the load, or the messages would be missed.
    veltrana::base::log::ScopedCapture capture(veltrana::base::log::ScopedCapture::Others::Mute);
    Table t = Table::load_files(std::filesystem::path(VELTRANA_TEST_DIR) / "no-such-folder");
    EXPECT_TRUE(t.entries().empty());
    EXPECT_TRUE(t.strokes_by_index().empty());
    EXPECT_TRUE(t.query("mumu", 50).empty());
    EXPECT_FALSE(t.has_key_prefix("m"));
    EXPECT_THAT(capture.lines(), Contains(HasSubstr("找不到数据文件")));
}

TEST(ChaiziTable, FifosAndEndlessFilesAreRefusedAtOnce) {
    veltrana::base::log::ScopedCapture capture(veltrana::base::log::ScopedCapture::Others::Mute);
    veltrana::testing::ScratchDir dir;
    const std::filesystem::path file = dir / std::filesystem::path(decomposition_file);
    std::filesystem::create_directories(file.parent_path());
    // Opening a FIFO for reading normally blocks until a writer comes, and none does here: a
    // loader that simply opened the file would hang the test.
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    Table fifo = Table::load_files(dir.path());
    EXPECT_TRUE(fifo.entries().empty());
    std::filesystem::remove(file);
    // /dev/zero never reaches an end, so reading it whole would not finish. The FIFO is removed
    // first because a link cannot be created over an existing name.
    std::filesystem::create_symlink("/dev/zero", file);
    Table zero = Table::load_files(dir.path());
    EXPECT_TRUE(zero.entries().empty());
    EXPECT_THAT(capture.lines(), Contains(HasSubstr("not a regular file")));
}

TEST(ChaiziTable, GarbledTablesLoadWhatTheyCanAndAnswerEveryQuery) {
    veltrana::base::log::ScopedCapture capture(veltrana::base::log::ScopedCapture::Others::Mute);
    std::string hostile = "\xEF\xBB\xBF\xff\t\t\t\n\t\t\t\t\n字\t\t\t\t\n字\ta b c\t'\t'\t\n字\tzi\t子子子\t'''\n";
    // The length is given because the text holds NUL bytes; without it the string would end at the
    // first one and be empty.
    hostile += std::string("\0\0\t\0\t\0\t\0\n", 9);
    hostile += "木\tmu\t" + std::string(5000, 'x') + "\t" + std::string(5000, '\'') + "\n";
    // The one well-formed decomposition of 林 among the garbled rows; the query for mumu below must
    // still find it.
    hostile += "林\tlin\t木木\tmu'mu\tjt\n部件\t\t\n木\t\t\n";
    // The same text serves as all three tables, so each parser meets rows shaped for the others.
    Table t = Table::load(hostile, hostile, hostile);
    for (std::string_view input : {"", "m", "mumu", "'", "zi", "\xff", "abcdefghijklmnopqrstuvwxyz"}) {
        (void)t.query(input, 50);
        (void)t.has_key_prefix(input);
    }
    EXPECT_FALSE(t.query("mumu", 50).empty());
}

TEST(ChaiziTable, MalformedRowsAreReportedWithTheirLine) {
    veltrana::base::log::ScopedCapture capture(veltrana::base::log::ScopedCapture::Others::Mute);
    Table t = Table::load_files(VELTRANA_TEST_DIR);
    EXPECT_THAT(capture.lines(), Contains(HasSubstr("line=20")));
    EXPECT_THAT(capture.lines(), Contains(HasSubstr("line=21")));
    // Both parts must be in one message: line=15 alone could belong to another table.
    EXPECT_THAT(capture.lines(), Contains(::testing::AllOf(HasSubstr("笔顺表"), HasSubstr("line=15"))));
}

TEST(ChaiziTable, TooManyRowsAreCountedNotEachLogged) {
    veltrana::base::log::ScopedCapture capture(veltrana::base::log::ScopedCapture::Others::Mute);
    std::string bad;
    // Each row has two characters in the first column, which makes it malformed.
    for (int i = 0; i < 50; ++i) bad += "ab\tx\ty\tz\r\n";
    Table t = Table::load(bad, "", "");
    EXPECT_TRUE(t.entries().empty());
    auto lines = capture.lines();
    // Fifty bad rows give six such lines in all; the full number is kept in skipped=50.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.find("已跳过") != std::string::npos; }),
              6);
    EXPECT_THAT(lines, Contains(HasSubstr("skipped=50")));
}

}  // namespace
