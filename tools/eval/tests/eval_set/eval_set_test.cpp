/*
 * Checks how an evaluation set is read, from a fixture file on disk and from text in memory. Both
 * ways give either the list of lines or one message, so each test settles which it got before it
 * looks inside. The messages are compared whole, so a change of wording must be made here too.
 */
#include "eval_set.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace veltrana::tools::eval {
namespace {

TEST(EvalSet, ReadsTheFixture) {
    auto set = read_eval_set(std::string(VELTRANA_TEST_DIR) + "/fixture.tsv");
    ASSERT_TRUE(set.ok()) << set.error();
    ASSERT_EQ(set->size(), 2u);
    // Not an index: the first sentence kept carries 3 and the next 4, so a number leads back to
    // its place in the file.
    EXPECT_EQ((*set)[0].number, 3u);
    EXPECT_EQ((*set)[0].pinyin, "nihao");
    EXPECT_EQ((*set)[0].expected, "你好");  // the CR is dropped
    EXPECT_EQ((*set)[1].number, 4u);
    EXPECT_EQ((*set)[1].expected, "中国人民");
}

TEST(EvalSet, BadLinesNameTheirNumber) {
    struct Case {
        std::string text;
        std::string error;
    };
    // One bad line fails the whole set, even after a good one. Columns count from 1: in "ni'hao"
    // the apostrophe is at 3. The lengths 257 and 1025 are one past their limits, and \xe4\xbd is
    // a three-byte character missing its last byte.
    const std::vector<Case> cases{
        {"nihao\t你好\nwomen\n", "line 2: no TAB between the pinyin and the text"},
        {"nihao\t你好\t好\n", "line 1: more than two columns"},
        {"\t你好\n", "line 1: the pinyin is empty"},
        {"ok\t好\nni'hao\t你好\n", "line 2: the pinyin holds something other than the letters a-z at column 3"},
        {"ni hao\t你好\n", "line 1: the pinyin holds something other than the letters a-z at column 3"},
        {"NiHao\t你好\n", "line 1: the pinyin holds something other than the letters a-z at column 1"},
        {"nihao\t\n", "line 1: the expected text is empty"},
        {"nihao\t\xe4\xbd\n", "line 1: the expected text is not UTF-8"},
        {std::string(257, 'a') + "\t啊\n", "line 1: the pinyin is longer than 256 letters"},
        {"a\t" + std::string(1025, 'x') + "\n", "line 1: the expected text is longer than 1024 bytes"},
        {"", "no sentences"},
        {"# only a comment\n\n", "no sentences"},
    };
    for (const Case& c : cases) {
        auto set = parse_eval_set(c.text);
        ASSERT_FALSE(set.ok()) << c.text;
        EXPECT_EQ(set.error(), c.error);
    }
}

TEST(EvalSet, MissingFileNamesIt) {
    auto set = read_eval_set("/nonexistent/set.tsv");
    ASSERT_FALSE(set.ok());
    EXPECT_EQ(set.error(), "cannot read /nonexistent/set.tsv");
}

TEST(EvalSet, LastLineWithoutLineFeed) {
    auto set = parse_eval_set("nihao\t你好");
    ASSERT_TRUE(set.ok());
    EXPECT_EQ(set->front().expected, "你好");
}

}  // namespace
}  // namespace veltrana::tools::eval
