/*
 * Parses small texts into a WordList, through english_words::parse or WordList::parse_text, and
 * checks the stored entries, the refusals and the lookups. A parsed list is sorted by code and
 * holds one entry per code, and the lookup tests rely on that order. The helpers copy entries and
 * completions into owned strings, so that whole results can be compared at once.
 */
#include "veltrana-dictionary/word_list.hpp"

#include "support.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace veltrana::dictionary::word_list {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

struct Row {
    std::string code;
    std::string word;
    std::uint32_t frequency;
    friend bool operator==(const Row&, const Row&) = default;
};

// Entries hold offsets and lengths into the list's text, so the list itself has to resolve them.
// Rows keep the order of the entries, which makes each comparison check the sorting too.
std::vector<Row> rows_of(const WordList& list) {
    std::vector<Row> out;
    for (const auto& e : list.entries()) {
        out.push_back({std::string(list.entry_code(e)), std::string(list.entry_word(e)), e.frequency});
    }
    return out;
}

std::vector<std::string> strings(const Completions& c) { return {c.begin(), c.end()}; }

// A refused text records a test failure and yields a default list, so the calling test runs on
// instead of stopping here.
WordList parse_ok(std::string_view text) { return testing::expect_ok(english_words::parse(text)); }

TEST(EnglishWords, ReadsWordKeyAndFrequency) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<Row> rows;
    };
    // The fields are word, key and frequency, and the code is the key, or the word if the key is
    // empty, with ASCII capitals folded. So "Hello", an empty key and 12 give code hello, word
    // Hello, frequency 12, while in "word\t42" the 42 is in second place and becomes the code.
    const Case cases[] = {
        {"word alone", "Hello", {{"hello", "Hello", 0}}},
        {"key and frequency", "Hello\tHELLO\t12", {{"hello", "Hello", 12}}},
        {"empty key uses the word", "Hello\t\t12", {{"hello", "Hello", 12}}},
        {"second field is a key, not a frequency", "word\t42", {{"42", "word", 0}}},
        {"tab right after the word", "Hello\t", {{"hello", "Hello", 0}}},
        // A TAB at the end is white space and trimmed with the line.
        {"tab right after the key", "word\tkey\t", {{"key", "word", 0}}},
        {"plus sign and leading zeros", "a\t\t+007", {{"a", "a", 7}}},
        {"largest frequency", "a\t\t4294967295", {{"a", "a", 4294967295u}}},
        {"frequency field trimmed", "a\t\t 5 \tignored", {{"a", "a", 5}}},
        {"first code wins over case", "Apple\t\t5\napple\t\t9", {{"apple", "Apple", 5}}},
        {"only ASCII capitals fold", "\xC3\x89tude", {{"\xC3\x89tude", "\xC3\x89tude", 0}}},
        {"CRLF, comments, blanks", "# c\r\n\r\n  b\t\t2  \r\na\r\n", {{"a", "a", 0}, {"b", "b", 2}}},
        {"byte-order mark skipped", "\xEF\xBB\xBFHi", {{"hi", "Hi", 0}}},
        // Trimming removes a leading TAB, so a line never has an empty word.
        {"leading tab", "#c\n\n\tkey", {{"key", "key", 0}}},
        {"empty text", "", {}},
        {"blank and comment lines only", "\n  \n# x\n", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rows_of(parse_ok(c.text)), c.rows);
    }
}

// In the first case the third field is empty and x is only the fourth, so an empty frequency
// followed by more text is refused rather than read as 0. 4294967296 is one more than 32 bits can
// hold.
TEST(EnglishWords, RefusesBadLines) {
    const std::string bad_frequency = "line 1: frequency is not a non-negative integer";
    testing::expect_refusals(english_words::parse,
                             {
                                 {"a\tb\t\tx", bad_frequency},
                                 {"a\t\t4294967296", bad_frequency},
                                 {"a\t\t-1", bad_frequency},
                                 {"a\t\t+", bad_frequency},
                                 {"a\t\t1a", bad_frequency},
                                 // The repeat check comes after the frequency is read.
                                 {"a\t\t1\na\t\tx", "line 2: frequency is not a non-negative integer"},
                             });
}

TEST(Pronunciations, ReadsWordAndPronunciation) {
    // The pronunciation is stored as the entry's word, with frequency 0. Spaces around both fields
    // are trimmed, and Hello folds to hello, so the later hello line repeats its code and is
    // dropped.
    auto list = WordList::parse_text("Hello \t h\xC9\x99\xCB\x88lo\n\nhello\tsecond\nabc\txyz\tignored\n");
    ASSERT_TRUE(list.ok());
    // The first line of a code stays.
    EXPECT_EQ(rows_of(*list), (std::vector<Row>{{"abc", "xyz", 0}, {"hello", "h\xC9\x99\xCB\x88lo", 0}}));
}

TEST(Pronunciations, RefusesLinesWithoutBothFields) {
    // Comment and blank lines count, which puts the short line at 3. The doubled backslash means
    // that the message shows \t as two characters, not a real TAB.
    const std::string message = "line 3: expected `word\\tpronunciation`";
    testing::expect_refusals(WordList::parse_text, {
                                                       {"# c\n\nword", message},
                                                       {"# c\n\nword\t", message},
                                                       {"# c\n\nword\t  ", message},
                                                       {"# c\n\n\tpron", message},
                                                   });
}

TEST(WordListBuild, RefusesOversizeFieldsWithLineZero) {
    std::string big(65536, 'a');
    auto words = english_words::parse("b\n" + big);
    ASSERT_FALSE(words.ok());
    EXPECT_EQ(words.error().fmt(), "line 0: word longer than 65535 bytes");
    auto ipa = WordList::parse_text("a\t" + big);
    ASSERT_FALSE(ipa.ok());
    EXPECT_EQ(ipa.error().fmt(), "line 0: pronunciation longer than 65535 bytes");
    EXPECT_TRUE(english_words::parse(std::string(65535, 'a')).ok());
}

TEST(WordListBuild, SharesTheCodeBytesWhenWordEqualsCode) {
    // Apple folds to apple and is dropped as a repeat, so both remaining words equal their codes
    // byte for byte. Each is then stored once, giving the 11 bytes of applebanana.
    auto list = parse_ok("apple\nApple\t\t3\nbanana\tbanana\n");
    ASSERT_EQ(list.entry_count(), 2u);
    for (const auto& e : list.entries()) {
        EXPECT_EQ(e.word_offset, e.code_offset);
        EXPECT_EQ(e.word_length, e.code_length);
    }
    EXPECT_EQ(list.text(), "applebanana");
}

TEST(WordListBuild, LogsTheBuild) {
    // The capture has to exist before the parse, since it only holds events logged during its
    // life.
    testing::DebugEvents events;
    parse_ok("a\nb");
    EXPECT_THAT(events.text(), HasSubstr("word list parsed words=2 kind=english words"));
}

TEST(WordListBuild, RefusesTextThatIsNotUtf8) {
    auto list = english_words::parse("ok\n\xFF\n");
    ASSERT_FALSE(list.ok());
    // Bad UTF-8 is reported as an Io error, even though the text came from memory and its first
    // line is valid.
    EXPECT_EQ(list.error().kind(), DictionaryError::Kind::Io);
}

// Sorted by code, the list is app 0, apple 5, applet 5, apply 9, apt 0, at positions 0 to 4.
// GoogleTest builds a new fixture for each test.
class AppList : public ::testing::Test {
protected:
    WordList list = parse_ok("app\napple\t\t5\napplet\t\t5\napply\t\t9\napt\n");
};

// Higher frequency comes first and equal ones go by code, so apple precedes applet. A code equal
// to the typed one is left out: app is missing under "app" but present under "ap", and "apt" finds
// nothing although it is an entry. An empty code matches nothing, not everything.
TEST_F(AppList, RanksByFrequencyThenCode) {
    EXPECT_THAT(strings(list.lookup_code("app", 3)), ElementsAre("apply", "apple", "applet"));
    EXPECT_THAT(strings(list.lookup_code("app", 10)), ElementsAre("apply", "apple", "applet"));
    EXPECT_THAT(strings(list.lookup_code("app", 1)), ElementsAre("apply"));
    EXPECT_THAT(strings(list.lookup_code("ap", 10)), ElementsAre("apply", "apple", "applet", "app", "apt"));
    EXPECT_TRUE(list.lookup_code("", 3).empty());
    EXPECT_TRUE(list.lookup_code("app", 0).empty());
    EXPECT_TRUE(list.lookup_code("apt", 3).empty());
    EXPECT_TRUE(list.lookup_code("b", 3).empty());
}

TEST_F(AppList, FindsExactCodes) {
    ASSERT_TRUE(list.find_entry("app").has_value());
    EXPECT_EQ(list.entry_code(*list.find_entry("app")), "app");
    EXPECT_FALSE(list.find_entry("ap").has_value());
    EXPECT_FALSE(list.find_entry("b").has_value());
    EXPECT_EQ(list.word_text("apply"), "apply");
    EXPECT_EQ(list.frequency_of("apply"), 9u);
    EXPECT_EQ(list.frequency_of("appl"), std::nullopt);
    // The result is the first position whose code is not less than the argument: app sorts before
    // appl and apple after it, hence 1. Past the last code it is the entry count, 5.
    EXPECT_EQ(list.lower_bound("appl"), 1u);
    EXPECT_EQ(list.lower_bound("zzz"), 5u);
    EXPECT_EQ(list.collect_extensions("apple").size(), 1u);
}

// A text of comments alone parses without error, so every lookup has to cope with zero entries.
TEST(Completion, EmptyListAnswersNothing) {
    WordList list = parse_ok("# nothing\n");
    EXPECT_EQ(list.entry_count(), 0u);
    EXPECT_FALSE(list.find_entry("a").has_value());
    EXPECT_EQ(list.word_text("a"), std::nullopt);
    EXPECT_TRUE(list.lookup_code("a", 5).empty());
    EXPECT_EQ(list.lower_bound("a"), 0u);
}

TEST(Completion, ShortResultsStayInline) {
    WordList list = parse_ok("a\nab\nabc\n");
    auto found = list.lookup_code("a", 5);
    EXPECT_FALSE(found.on_heap());
    EXPECT_FALSE(list.collect_extensions("a").on_heap());
}

TEST(Completion, ManyMatchesAreAllRankedBeforeTheLimit) {
    std::string text;
    // All the numbers have four digits, so the order of the codes is the order of i.
    for (int i = 0; i < 100; ++i) text += "w" + std::to_string(1000 + i) + "\t\t" + std::to_string(i % 7) + "\n";
    WordList list = parse_ok(text);
    auto top = list.lookup_code("w", 3);
    // Frequency 6 at i = 6, 13, 20, ...: the smallest codes among them.
    EXPECT_THAT(strings(top), ElementsAre("w1006", "w1013", "w1020"));
    // Builds the full ranking: frequencies from 6 down to 0, and rising i within each. Frequency 6
    // has 14 codes, i = 6 to 97, so a limit of 15 already reaches into frequency 5 and ends with
    // w1005.
    std::vector<std::string> expected;
    for (int f = 6; f >= 0; --f) {
        for (int i = f; i < 100; i += 7) expected.push_back("w" + std::to_string(1000 + i));
    }
    for (std::size_t limit : {15, 16, 17, 50, 100}) {
        auto some = strings(list.lookup_code("w", limit));
        EXPECT_EQ(some, std::vector<std::string>(expected.begin(), expected.begin() + static_cast<std::ptrdiff_t>(limit)))
            << limit;
    }
}

}  // namespace
}  // namespace veltrana::dictionary::word_list
