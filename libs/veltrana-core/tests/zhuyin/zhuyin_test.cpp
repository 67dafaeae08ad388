/*
 * Checks two parts of Zhuyin input. parse_keys cuts a run of typed keys into syllable segments,
 * gives the Zhuyin and pinyin of each, and maps a cursor among the keys to one in the shown text.
 * The tone table is read from text lines and answers which tone a character has under a given
 * syllable. It can be asked directly or installed for the free function tone_of, so a test that
 * installs one has to remove it again.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "veltrana-core/zhuyin/parse.hpp"
#include "veltrana-core/zhuyin/tone.hpp"
#include "veltrana-testing/scratch.hpp"

#include <filesystem>

#include <sys/stat.h>

namespace veltrana::core::zhuyin {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// "keys:zhuyin:pinyin:tone" per segment, tone "-" when none was typed.
std::vector<std::string> describe(const ZhuyinParse& p) {
    std::vector<std::string> out;
    for (const auto& s : p.segments) {
        // A missing tone prints as "-" going by the toned flag, so it cannot be mistaken for a
        // tone number.
        out.push_back(s.keys + ":" + s.zhuyin + ":" + s.pinyin + ":" + (s.toned ? std::to_string(s.tone) : "-"));
    }
    return out;
}

TEST(ZhuyinParse, Segments) {
    struct Case {
        const char* keys;
        std::vector<std::string> segments;
        const char* rest;
        const char* pinyin;
    };
    // A key that cannot join the open syllable starts a new one, so 12 gives b'd. Keys that fit
    // nowhere collect in rest without ending the parse: in su!ji the ! goes there and ji is still
    // read. A lone 3 is such a key, while a lone 7 makes a segment with empty pinyin. A typed
    // separator is a segment too, yet puts no second mark into ni'wo.
    const Case cases[] = {
        {"su3", {"su3:ㄋㄧˇ:ni:3"}, "", "ni"},
        {"12", {"1:ㄅ:b:-", "2:ㄉ:d:-"}, "", "b'd"},
        {"3", {}, "3", ""},
        {"7", {"7:˙::5"}, "", ""},
        {"ji3", {"ji3:ㄨㄛˇ:wo:3"}, "", "wo"},
        {"su ", {"su :ㄋㄧ:ni:1"}, "", "ni"},
        {"su 2k7", {"su :ㄋㄧ:ni:1", "2k7:ㄉㄜ˙:de:5"}, "", "ni'de"},
        {"su!ji", {"su:ㄋㄧ:ni:-", "ji:ㄨㄛ:wo:-"}, "!", "ni'wo"},
        {"suA", {"su:ㄋㄧ:ni:-"}, "A", "ni"},
        {"su'ji", {"su:ㄋㄧ:ni:-", "':':':-", "ji:ㄨㄛ:wo:-"}, "", "ni'wo"},
        {"5j/", {"5j/:ㄓㄨㄥ:zhong:-"}, "", "zhong"},
        {"5", {"5:ㄓ:zh:-"}, "", "zh"},
        {"53", {"53:ㄓˇ:zhi:3"}, "", "zhi"},
        {"rm,4", {"rm,4:ㄐㄩㄝˋ:jue:4"}, "", "jue"},
        {"xm4", {"xm4:ㄌㄩˋ:lv:4"}, "", "lv"},
        {"m/", {"m/:ㄩㄥ:yong:-"}, "", "yong"},
        {"u.", {"u.:ㄧㄡ:you:-"}, "", "you"},
        {"eu", {"eu:ㄍㄧ:gi:-"}, "", "gi"},  // a medial joins the initial
        {"ue", {"u:ㄧ:yi:-", "e:ㄍ:g:-"}, "", "yi'g"},  // an initial after a medial starts anew
    };
    for (const auto& c : cases) {
        auto p = parse_keys(c.keys, 0);
        EXPECT_EQ(describe(p), c.segments) << c.keys;
        EXPECT_EQ(p.rest, c.rest) << c.keys;
        EXPECT_EQ(p.pinyin, c.pinyin) << c.keys;
    }
}

TEST(ZhuyinParse, SegmentFlags) {
    auto p = parse_keys("su3'12", 0);
    ASSERT_EQ(p.segments.size(), 4u);
    EXPECT_TRUE(p.segments[0].closed);
    EXPECT_TRUE(p.segments[1].is_separator());
    EXPECT_TRUE(p.segments[1].closed);
    EXPECT_EQ(p.segments[1].tone, 0);
    // The 1 stays open although 2 starts another segment after it, whereas su3 is closed with its
    // tone.
    EXPECT_FALSE(p.segments[2].closed);
    // The typed separator is shown, but none is added between ㄅ and ㄉ, unlike in the pinyin.
    EXPECT_EQ(p.preedit(), "ㄋㄧˇ'ㄅㄉ");
}

// The cursor goes in as a count of keys and comes out as a byte offset into the preedit.
TEST(ZhuyinParse, Cursor) {
    struct Case {
        const char* keys;
        std::size_t cursor;
        std::size_t preedit_cursor;
    };
    // ㄋ, ㄧ, ˇ and the other symbols are 3 bytes each (ˇ is 2).
    const Case cases[] = {
        {"su3", 0, 0},
        {"su3", 1, 3},      // after the first of three keys: after ㄋ
        {"su3", 2, 6},
        {"su3", 3, 8},      // at the end
        {"su3", 99, 8},
        {"su'ji", 3, 7},    // after the separator
        {"su!ji", 3, 13},   // inside the rest, shown after every syllable
        {"12", 1, 3},       // right after the first syllable
    };
    // For su3 the offsets add up as 3, 6 and 8, and a cursor of 99 is held at the end. For su!ji
    // the four symbols take 12 bytes and the ! one more, which gives 13.
    for (const auto& c : cases) EXPECT_EQ(parse_keys(c.keys, c.cursor).cursor, c.preedit_cursor) << c.keys << " " << c.cursor;
}

TEST(ToneTable, LoadsTheLineFormat) {
    auto loaded = tone::load_file(VELTRANA_TEST_DIR "/tones.tsv");
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    // The first * opens the result and the second follows the pointer inside it, so loaded has to
    // outlive this reference.
    const auto& table = **loaded;
    EXPECT_THAT(table.rejected_lines, ElementsAre(7));  // the line without a TAB
    EXPECT_EQ(table.entries.size(), 5u);                // 空 has no reading; X has none valid
    const auto* de = table.find(U'的');
    ASSERT_NE(de, nullptr);
    EXPECT_EQ(de->first_syllable, "de");
    EXPECT_EQ(de->first_tone, 5);
    ASSERT_EQ(de->readings.size(), 2u);
    EXPECT_EQ(de->readings[1].first, "di");
    // Tones are kept as a bit set, bit n for tone n: 16 + 4 + 32 = 52 stands for tones 4, 2 and 5.
    EXPECT_EQ(de->readings[1].second, (1 << 4) | (1 << 2) | (1 << 5));
    const auto* xing = table.find(U'行');
    ASSERT_NE(xing, nullptr);
    EXPECT_EQ(xing->readings.size(), 3u);  // the double space and the toneless reading are skipped

    struct Case {
        char32_t ch;
        const char* syllable;
        std::uint8_t tone;
    };
    // The answer 0 means that no tone can be named: 的 read as di has three tones in its set and
    // gets 0.
    const Case cases[] = {
        {U'的', "de", 5}, {U'的', "di", 0}, {U'一', "yi", 1}, {U'是', "shi", 4},
        {U'和', "huo", 0}, {U'和', "hu", 2}, {U'和', "he", 2}, {U'好', "hao", 0}, {U'行', "hang", 2},
    };
    for (const auto& c : cases) EXPECT_EQ(table.tone_of(c.ch, c.syllable), c.tone) << c.syllable;
}

TEST(ToneTable, HostileFilesAreRefusedOrReadLineByLine) {
    veltrana::testing::ScratchDir dir;
    // Nothing writes to the fifo, so an ordinary blocking open for reading would hang the test.
    // The refusal has to come from the file type.
    ASSERT_EQ(::mkfifo((dir / "fifo.tsv").c_str(), 0600), 0);
    // /dev/zero never ends, and reaching it by a link shows that the type of the target counts,
    // not that of the link.
    std::filesystem::create_symlink("/dev/zero", dir / "zero.tsv");
    for (const char* name : {"fifo.tsv", "zero.tsv"}) {
        auto refused = tone::load_file(dir / name);
        ASSERT_FALSE(refused.ok()) << name;
        EXPECT_THAT(refused.error(), HasSubstr("not a regular file")) << name;
    }
    // The literal is split after \xff because the 3 would otherwise be read as part of the hex
    // escape.
    std::string garbled = "\xff\xfe\t\n\t\t\n好\thao9 hao\xff" "3 x 33 h\n";
    // The length 4 is given because the text starts with a zero byte, at which a plain C string
    // would end. The long run of spaces must be skipped to reach de5.
    garbled += std::string("\0\t\0\n", 4) + "的\t" + std::string(100000, ' ') + "de5\n";
    const tone::ToneTable table = tone::load_table(garbled);
    EXPECT_EQ(table.tone_of(U'的', "de"), 5);
    EXPECT_EQ(table.tone_of(U'好', "hao"), 0);
}

TEST(ToneTable, SharedTableCanBeInstalled) {
    // The line ends in CR LF, and the reading must still come out as de with tone 5.
    auto text = tone::load_table("的\tde5\r\n");
    tone::install_table(std::make_shared<const tone::ToneTable>(std::move(text)));
    EXPECT_EQ(tone::tone_of(U'的', "de"), 5);
    // The installed table is shared state, so null takes it out again; without a table each lookup
    // here gives 0.
    tone::install_table(nullptr);
    EXPECT_EQ(tone::tone_of(U'的', "de"), 0);
    EXPECT_FALSE(tone::load_file(VELTRANA_TEST_DIR "/missing.tsv").ok());
}

}  // namespace
}  // namespace veltrana::core::zhuyin
