/*
 * Checks the text form of the dictionary, rows of word, pinyin and optional frequency parted by
 * TABs. Good input is parsed and compared through dump(), which shows the normalized key, the
 * split-off tones and the slot order in one string. Bad input must fail as a whole, with an exact
 * message and, for a faulty row, its line number.
 */
#include "support.hpp"

#include <gmock/gmock.h>

namespace {

using namespace dict_test;
using veltrana::dictionary::DictionaryError;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

TEST(ParseText, ReadsRows) {
    struct Case {
        std::string_view text;
        std::vector<std::string> entries;
    };
    // Entries come out sorted by key, so guo precedes zhong although its row is second. A missing
    // frequency counts as 1. The digits 0 to 5 are cut off as tones, with 0 stored as 5 (lv0) and
    // a missing digit as 0; 6 is no tone, so a6 stays whole in the key. Spellings are normalized,
    // lue to lve and jv to ju, but upper case is kept.
    const Case cases[] = {
        {"中国\tzhong1 guo2\t500", {"zhong guo|中国|500|12"}},
        {"中国\tzhong1 guo2", {"zhong guo|中国|1|12"}},
        // Runs of white space separate syllables; the key has single spaces.
        {"中国\tzhong1  guo2\t+7", {"zhong guo|中国|7|12"}},
        {"略\tlue4", {"lve|略|1|4"}},
        {"女\tnv3", {"nv|女|1|3"}},
        {"绿\tlv0", {"lv|绿|1|5"}},
        {"啊\ta6", {"a6|啊|1|0"}},
        {"句\tjv4\t9", {"ju|句|9|4"}},
        {"中\tZhong1", {"Zhong|中|1|1"}},
        // A TAB at the end vanishes with the line trim.
        {"中\tzhong1\t", {"zhong|中|1|1"}},
        {"中\tzhong1\t3\textra\tmore", {"zhong|中|3|1"}},
        {"中\tzhong1\t4294967295", {"zhong|中|4294967295|1"}},
        {"", {}},
        {"\xEF\xBB\xBF", {}},
        {"# comment\n\n   \n", {}},
        {"\xEF\xBB\xBF中\tzhong1\r\n国\tguo2\r\n", {"guo|国|1|2", "zhong|中|1|1"}},
        // Equal keys: one index record, highest frequency first; equal rows stay two slots.
        {"甲\tshi4\t10\n乙\tshi4\t20\n乙\tshi4\t20", {"shi|乙|20|4", "shi|乙|20|4", "shi|甲|10|4"}},
        // Long keys spill their tones, all-unknown ones need no spill.
        {"一二三四五六\tyi1 er4 san1 si4 wu3 liu4", {"yi er san si wu liu|一二三四五六|1|141434"}},
        {"一二三四五六\tyi er san si wu liu", {"yi er san si wu liu|一二三四五六|1|000000"}},
    };
    for (const auto& c : cases) {
        auto d = Dictionary::parse_text(c.text);
        // The message after the macro is evaluated only on failure, so error() is not called on a
        // good result.
        ASSERT_TRUE(d.ok()) << c.text << ": " << d.error().fmt();
        EXPECT_THAT(dump(*d), ElementsAreArray(c.entries)) << c.text;
        EXPECT_FALSE(d->metadata().has_value());
        EXPECT_FALSE(d->exact_only());
        EXPECT_FALSE(d->base_disabled());
    }
}

TEST(ParseText, CrlfParsesLikeLf) {
    auto lf = parsed("中\tzhong1\t3\n国\tguo2\n");
    auto crlf = parsed("中\tzhong1\t3\r\n国\tguo2\r\n");
    EXPECT_EQ(dump(lf), dump(crlf));
}

TEST(ParseText, ReportsTheFirstBadRowWithItsLine) {
    struct Case {
        std::string_view text;
        std::string message;
    };
    const Case cases[] = {
        {"中\tzhong1\n国", "line 2: missing pinyin"},
        {"中\t\t5", "line 1: missing pinyin"},
        // A pinyin field of white space alone holds no syllable.
        {"中\t \t5", "line 1: missing pinyin"},
        {"中\t\u3000\t5", "line 1: missing pinyin"},
        {"# c\n\n中\tzhong1\t\t5", "line 3: frequency is not a non-negative integer"},
        {"中\tzhong1\t-1", "line 1: frequency is not a non-negative integer"},
        {"中\tzhong1\t4294967296", "line 1: frequency is not a non-negative integer"},
        {"中\tzhong1\t+", "line 1: frequency is not a non-negative integer"},
        {"中\tzhong1\t1x", "line 1: frequency is not a non-negative integer"},
        {"中\tzhong1\n中\tzhong1\t1\n国\n", "line 3: missing pinyin"},
    };
    for (const auto& c : cases) {
        auto d = Dictionary::parse_text(c.text);
        ASSERT_FALSE(d.ok()) << c.text;
        EXPECT_EQ(d.error().kind(), DictionaryError::Kind::Parse);
        EXPECT_EQ(d.error().fmt(), c.message) << c.text;
    }
}

// The byte FF cannot occur in UTF-8. It stands in the second row, yet the error names no line,
// because the text is refused as a whole and not row by row.
TEST(ParseText, RefusesTextThatIsNotUtf8) {
    // As a failed read of a text file: the arenas must be UTF-8.
    auto d = Dictionary::parse_text("中\tzhong1\nbad\xFF\tba1");
    ASSERT_FALSE(d.ok());
    EXPECT_EQ(d.error().kind(), DictionaryError::Kind::Io);
    EXPECT_EQ(d.error().fmt(), "failed to read dictionary: stream did not contain valid UTF-8");
}

TEST(ParseText, RefusesOverlongFields) {
    // 65535 is the largest 16-bit number, so 65536 letters are one too many, for the word and for
    // the pinyin alike.
    std::string word(65536, 'a');
    auto d = Dictionary::parse_text(word + "\tzi4");
    ASSERT_FALSE(d.ok());
    EXPECT_EQ(d.error().fmt(), "line 1: word too long");

    d = Dictionary::parse_text("字\t" + std::string(65536, 'a') + "\t1");
    ASSERT_FALSE(d.ok());
    EXPECT_EQ(d.error().fmt(), "line 1: pinyin too long");

    // The limit itself is allowed.
    EXPECT_TRUE(Dictionary::parse_text(std::string(65535, 'a') + "\tzi4").ok());
}

}  // namespace
