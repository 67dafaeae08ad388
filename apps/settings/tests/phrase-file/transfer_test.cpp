/*
 * Checks the phrase file format as plain text and values, without dialogs or a config on disk.
 * Text goes through parse_file, which either fails as a whole or returns accepted phrases beside
 * messages for the rejected ones. The accepted phrases are merged into a current list, and
 * import_notice turns the counts into one sentence. export_text goes the other way, and its output
 * must parse back to the same phrases. Messages depend on the locale, which the fixture sets
 * before each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tessaline-i18n/catalog.hpp"
#include "veltrana-platform/config/file.hpp"
#include "view/pages/phrases/transfer.hpp"

namespace pf = veltrana::settings::phrase_file;
using veltrana::platform::CustomPhrase;

namespace {

class PhraseFile : public ::testing::Test {
protected:
    void SetUp() override {
        tessaline::i18n::catalog::set_locale("en");
        veltrana::platform::catalog::set_locale("en");
    }
    // The locale is shared by the whole process, so it is put back for tests that run later and
    // expect Chinese text. This also covers a test that switches the locale itself.
    void TearDown() override {
        tessaline::i18n::catalog::set_locale("zh-Hans");
        veltrana::platform::catalog::set_locale("zh-Hans");
    }
};

TEST_F(PhraseFile, LineWeights) {
    // Whole numbers are held within 1 to 999, so 0 becomes 1 and 5000 becomes 999. Whatever does
    // not read as an unsigned number gets the default 10: "-3" is not raised to 1, and a number
    // too long for the integer type is not lowered to 999. Surrounding spaces and a leading plus
    // are accepted.
    const std::pair<const char*, std::uint32_t> cases[] = {
        {"0", 1},   {"5000", 999}, {"abc", 10}, {"", 10},   {"+", 10},    {"-", 10},  {" 7 ", 7},
        {"+12", 12}, {"-3", 10},   {"999", 999}, {"1", 1}, {"99999999999999999999999", 10},
    };
    for (const auto& [field, weight] : cases) EXPECT_EQ(pf::line_weight(field), weight) << field;
}

TEST_F(PhraseFile, TabLinesWorkedExamples) {
    // A line holds text, code and weight in that order, while CustomPhrase starts with the code.
    // The last line ends in CR LF and must still parse.
    auto parsed = pf::parse_file("你好\tnh\t0\n你们\tnm\t5000\n您\tnin\tabc\r\n");
    ASSERT_TRUE(parsed.ok()) << parsed.error();
    ASSERT_EQ(parsed->accepted.size(), 3u);
    EXPECT_EQ(parsed->accepted[0], (CustomPhrase{"nh", "你好", 1, true}));
    EXPECT_EQ(parsed->accepted[1], (CustomPhrase{"nm", "你们", 999, true}));
    EXPECT_EQ(parsed->accepted[2], (CustomPhrase{"nin", "您", 10, true}));
    EXPECT_TRUE(parsed->rejected.empty());
}

TEST_F(PhraseFile, TabLinesRejections) {
    auto parsed = pf::parse_file("# comment\n---\nname: x\n...\n你好\tNH\nno tab here at all, long\n\n好\thao\n");
    ASSERT_TRUE(parsed.ok()) << parsed.error();
    ASSERT_EQ(parsed->accepted.size(), 1u);
    EXPECT_EQ(parsed->accepted[0].code, "hao");
    ASSERT_EQ(parsed->rejected.size(), 2u);
    EXPECT_TRUE(parsed->rejected[0].starts_with("line 5 (“你好”): ")) << parsed->rejected[0];
    // The quoted line is cut to its first ten characters, "no tab her", and an ellipsis marks the
    // cut.
    EXPECT_EQ(parsed->rejected[1], "line 6 (“no tab her…”): The text and the code must be separated by a Tab");
}

// These inputs fail as a whole instead of giving rejected lines. Nothing but blanks and comments
// is unreadable, and TOML without phrases is empty. Phrases beside another table such as [general]
// mean a config file, which is refused even though its phrase is well formed.
TEST_F(PhraseFile, FilesThatAreNotPhraseFiles) {
    const std::string unreadable(veltrana::platform::catalog::lookup_catalog_text("phrase_file.unreadable"));
    const struct {
        const char* bytes;
        std::string expected;
    } cases[] = {
        {"", unreadable},
        {"# only a comment\n\n", unreadable},
        {"[general]\npage_size = 5\n", veltrana::platform::catalog::lookup_catalog_text("phrase_file.empty")},
        {"[general]\npage_size = 5\n[[custom_phrases]]\ncode = \"a\"\ntext = \"啊\"\n",
         veltrana::platform::catalog::lookup_catalog_text("phrase_file.is_config")},
    };
    for (const auto& c : cases) {
        auto parsed = pf::parse_file(c.bytes);
        ASSERT_FALSE(parsed.ok()) << c.bytes;
        EXPECT_EQ(parsed.error(), c.expected) << c.bytes;
    }
    // Lines without a Tab are all skipped, but the file was read.
    auto all_bad = pf::parse_file("a\nb\n");
    ASSERT_TRUE(all_bad.ok());
    EXPECT_TRUE(all_bad->accepted.empty());
    EXPECT_EQ(all_bad->rejected.size(), 2u);
}

TEST_F(PhraseFile, ExportThenImportRoundTrip) {
    // The second phrase has a quote in its text, the lowest weight and the flag off, so escaping
    // and both fields have to survive the trip.
    const std::vector<CustomPhrase> phrases = {{"nh", "你好", 12, true}, {"yx", "邮箱：a\"b@c", 1, false}};
    const std::string text = pf::export_text(phrases);
    EXPECT_TRUE(text.starts_with(std::string(pf::header_line) + "\n\n[[custom_phrases]]\ncode = \"nh\"\n")) << text;
    EXPECT_EQ(text.find("position"), std::string::npos);
    // A UTF-8 byte order mark is put in front, as some editors do; the parser has to drop it
    // before it reads the first line.
    auto parsed = pf::parse_file("\xEF\xBB\xBF" + text);
    ASSERT_TRUE(parsed.ok()) << parsed.error();
    EXPECT_EQ(parsed->accepted, phrases);
    EXPECT_TRUE(parsed->rejected.empty());
    // Importing one's own export adds nothing. The notice gets 2 accepted and 0 added, and the
    // difference is what was already there.
    const pf::Merged again = pf::merge(phrases, parsed->accepted);
    EXPECT_EQ(again.added, 0u);
    EXPECT_EQ(again.phrases, phrases);
    EXPECT_EQ(pf::import_notice(parsed->accepted.size(), again.added, parsed->rejected), "0 added, 2 already there");
}

TEST_F(PhraseFile, LegacyPositionAndBadEntries) {
    // An entry with the older position key is still read: position 2 becomes weight 9. Position 12
    // is refused, and so is an entry without a code. Entries are numbered from 1 with the accepted
    // one included, hence entries 2 and 3.
    auto parsed = pf::parse_file(
        "[[custom_phrases]]\ncode = \"a\"\ntext = \"啊\"\nposition = 2\n"
        "[[custom_phrases]]\ncode = \"b\"\ntext = \"吧\"\nposition = 12\n"
        "[[custom_phrases]]\ntext = \"无码\"\n");
    ASSERT_TRUE(parsed.ok()) << parsed.error();
    ASSERT_EQ(parsed->accepted.size(), 1u);
    EXPECT_EQ(parsed->accepted[0].weight, 9u);
    ASSERT_EQ(parsed->rejected.size(), 2u);
    EXPECT_TRUE(parsed->rejected[0].starts_with("entry 2: ")) << parsed->rejected[0];
    EXPECT_TRUE(parsed->rejected[1].starts_with("entry 3: ")) << parsed->rejected[1];
    EXPECT_EQ(pf::export_text(parsed->accepted).find("position"), std::string::npos);
}

// Code and text together identify a phrase. The existing "nh" keeps its weight 50 and its flag
// although the import differs in both, and of the two "hao" entries the first wins, so weight 10
// stays and only one is added.
TEST_F(PhraseFile, MergeKeepsExistingAndSkipsRepeats) {
    const std::vector<CustomPhrase> current = {{"nh", "你好", 50, false}};
    const std::vector<CustomPhrase> imported = {{"nh", "你好", 10, true}, {"hao", "好", 10, true}, {"hao", "好", 3, true}};
    const pf::Merged merged = pf::merge(current, imported);
    EXPECT_EQ(merged.added, 1u);
    ASSERT_EQ(merged.phrases.size(), 2u);
    EXPECT_EQ(merged.phrases[0], current[0]);
    EXPECT_EQ(merged.phrases[1], imported[1]);
    const std::vector<std::string> rejected = {"line 3: x"};
    // 3 accepted less 1 added leaves 2 already there, and the first rejected message serves as the
    // example.
    EXPECT_EQ(pf::import_notice(3, 1, rejected), "1 added, 2 already there, 1 skipped as invalid, e.g. line 3: x");
    tessaline::i18n::catalog::set_locale("zh-Hans");
    // Parts with a count of zero are left out. The locale is read when the notice is made, so the
    // switch just above takes effect.
    EXPECT_EQ(pf::import_notice(3, 3, {}), "新加 3 条");
}

}  // namespace
