#include "veltrana-core/usage/counts.hpp"

#include <gtest/gtest.h>

namespace veltrana::core::usage {
namespace {

TEST(CommittedTextCounts, HanCharactersAndEnglishWords) {
    struct Case {
        std::string_view text;
        std::uint64_t han;
        std::uint64_t english;
    };
    const Case cases[] = {
        {"你好world", 2, 1},  {"don't stop", 0, 2}, {"e-mail", 0, 1},      {" - ", 0, 0},
        {"'-'", 0, 0},         {"𠀀", 1, 0},          {"〇", 0, 0},          {"ｗｏｒｌｄ", 0, 0},
        {"中文，English！", 2, 1}, {"a1b", 0, 2},     {"\xff" "abc", 0, 1},  {"", 0, 0},
    };
    for (const auto& c : cases) {
        Counters counts = count_committed_text(c.text);
        EXPECT_EQ(counts.han_chars, c.han) << c.text;
        EXPECT_EQ(counts.english_words, c.english) << c.text;
        EXPECT_EQ(counts.commits, 1u) << c.text;
        EXPECT_EQ(counts.chinese_words, 0u) << c.text;
        EXPECT_FALSE(counts.is_empty()) << c.text;
    }
}

TEST(CommittedTextCounts, EmptyOnlyWhenAllTenAreZero) {
    Counters counts;
    EXPECT_TRUE(counts.is_empty());
    counts.typing_ms = 1;
    EXPECT_FALSE(counts.is_empty());
    EXPECT_EQ(counts.values()[9], 1u);
    EXPECT_EQ(Counters::column_names[9], "打字毫秒");
}

}  // namespace
}  // namespace veltrana::core::usage
