#include "metrics.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace veltrana::tools::eval {
namespace {

TEST(EditDistance, CountsScalarsNotBytes) {
    struct Case {
        std::string a, b;
        std::size_t distance;
    };
    const std::vector<Case> cases{
        {"", "", 0},
        {"", "你好", 2},
        {"你好", "你好", 0},
        {"你号", "你好", 1},            // one substitution of a three-byte character
        {"我们一起去吃饭吧", "我们一起去吃反霸", 2},
        {"很多中", "很多种", 1},
        {"中国人民", "中国人民银行", 2},  // insertions at the end
        {"kitten", "sitting", 3},
        {"\xff" "a", "a", 1},              // a stray byte is one unit
    };
    for (const Case& c : cases) {
        EXPECT_EQ(edit_distance(c.a, c.b), c.distance) << c.a << " / " << c.b;
        EXPECT_EQ(edit_distance(c.b, c.a), c.distance) << c.b << " / " << c.a;
    }
}

TEST(Percentile, NearestRank) {
    const std::vector<double> sorted{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    EXPECT_EQ(percentile(sorted, 0.50), 5);
    EXPECT_EQ(percentile(sorted, 0.99), 10);
    EXPECT_EQ(percentile(sorted, 0.0), 1);
    EXPECT_EQ(percentile(sorted, 1.0), 10);
    EXPECT_EQ(percentile(std::vector<double>{7}, 0.99), 7);
    EXPECT_EQ(percentile(std::vector<double>{}, 0.5), 0);
    std::vector<double> hundred;
    for (int i = 1; i <= 100; ++i) hundred.push_back(i);
    EXPECT_EQ(percentile(hundred, 0.99), 99);
}

TEST(Keystrokes, PickPagesAndCorrection) {
    EXPECT_EQ(keystrokes(10, 0, 4), 11u);             // Space
    EXPECT_EQ(keystrokes(10, 4, 4), 11u);             // its digit on the first page
    EXPECT_EQ(keystrokes(10, 5, 4), 12u);             // one page down, then pick
    EXPECT_EQ(keystrokes(10, 12, 4), 13u);            // two pages down
    EXPECT_EQ(keystrokes(10, std::nullopt, 4), 14u);  // one pick per character
}

// Three lines: one right first, one right third, one wrong with the
// reference nowhere; the keys take 1, 2, ..., 10 µs.
TEST(Summarize, TinyFixture) {
    const std::vector<std::string> first{"你好", "你号"};
    const std::vector<std::string> third{"中国任命", "中国人名", "中国人民"};
    const std::vector<std::string> wrong{"吃反霸"};
    std::vector<LineOutcome> lines{
        judge_line("nihao", "你好", first),
        judge_line("zhongguorenmin", "中国人民", third),
        judge_line("chifanba", "吃饭吧", wrong),
    };
    EXPECT_EQ(lines[0].rank, 0u);
    EXPECT_EQ(lines[1].rank, 2u);
    EXPECT_EQ(lines[2].rank, std::nullopt);
    EXPECT_EQ(lines[1].distance, 2u);
    EXPECT_EQ(lines[2].distance, 2u);

    std::vector<double> keys{10, 9, 8, 7, 6, 5, 4, 3, 2, 1};
    const Summary s = summarize(lines, keys);
    EXPECT_EQ(s.lines, 3u);
    EXPECT_DOUBLE_EQ(s.top1, 1.0 / 3);
    EXPECT_DOUBLE_EQ(s.top5, 2.0 / 3);
    // 9 reference characters, 0 + 2 + 2 wrong.
    EXPECT_DOUBLE_EQ(s.char_accuracy, 1.0 - 4.0 / 9);
    // (5 + 1) + (14 + 1) + (8 + 3) keys over 9 characters.
    EXPECT_DOUBLE_EQ(s.keystrokes_per_char, 32.0 / 9);
    EXPECT_EQ(s.keys, 10u);
    EXPECT_EQ(s.p50_us, 5);
    EXPECT_EQ(s.p99_us, 10);
    EXPECT_EQ(s.max_us, 10);
}

TEST(Summarize, NoCandidatesCountsWholeReferenceWrong) {
    std::vector<LineOutcome> lines{judge_line("nihao", "你好", std::vector<std::string>{})};
    std::vector<double> keys;
    const Summary s = summarize(lines, keys);
    EXPECT_EQ(s.top1, 0);
    EXPECT_EQ(s.char_accuracy, 0);
    EXPECT_EQ(s.p50_us, 0);
    // A first candidate far longer than the reference does not go below 0.
    std::vector<LineOutcome> longer{judge_line("a", "啊", std::vector<std::string>{"阿阿阿阿"})};
    EXPECT_EQ(summarize(longer, keys).char_accuracy, 0);
}

TEST(Median, OddEvenEmpty) {
    EXPECT_EQ(median({3, 1, 2}), 2);
    EXPECT_EQ(median({4, 1, 3, 2}), 2.5);
    EXPECT_EQ(median({}), 0);
}

}  // namespace
}  // namespace veltrana::tools::eval
