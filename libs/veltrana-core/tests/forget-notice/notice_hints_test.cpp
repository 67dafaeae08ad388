// Small services around the candidate window: the line after a forget, the
// word suggestions of Vietnamese typing and the shuangpin key hint rows.

#include "veltrana-core/shuangpin/key_hint.hpp"
#include "veltrana-core/word_list/suggestions.hpp"

#include "veltrana-dictionary/word_list.hpp"
#include "veltrana-platform/candidate_menu.hpp"
#include "veltrana-platform/config/file.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace veltrana::core {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Texts = std::vector<std::string>;

// Answers "key:" and a placeholder, so that the chosen key and the argument
// can both be seen.
struct KeyCatalog : platform::catalog::Catalog {
    std::string lookup(std::string_view key) const override { return std::string(key) + ":{text}"; }
    void set_locale(std::string_view) override {}
};

TEST(ForgetNotice, TheKeyFollowsWhatWasRemoved) {
    platform::catalog::install(std::make_shared<KeyCatalog>());
    struct Case {
        bool user_word, learning;
        std::string_view notice;
    };
    const Case cases[] = {
        {true, true, "forget.user_word:你好"},
        {true, false, "forget.user_word:你好"},
        {false, true, "forget.learning:你好"},
        {false, false, "forget.nothing:你好"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::candidate_menu::forget_result_text({c.user_word, c.learning}, "你好"), c.notice);
    }
    // A text that looks like a placeholder is not expanded again.
    EXPECT_EQ(platform::candidate_menu::forget_result_text({}, "{text}"), "forget.nothing:{text}");
    platform::catalog::install(nullptr);
}

dictionary::word_list::WordList vietnamese_list() {
    std::vector<dictionary::word_list::WordListRow> rows = {
        {"vi", "vì", 5},       {"viec", "việc", 9},   {"viet", "Việt", 8}, {"vien", "viên", 7},
        {"xin", "xin", 9},     {"xinh", "xinh", 4},   {"xiu", "xíu", 1},   {"xa", "xa", 2},
        {"tieng", "tiếng", 6}, {"tien", "tiền", 5},   {"ti", "tí", 1},
        {"thu", "thu", 3},     {"thuc", "thức", 3},   {"thuoc", "thuốc", 3}, {"thuong", "thương", 3},
        {"thuot", "thuột", 1},
    };
    auto list = dictionary::word_list::WordList::from_rows(std::move(rows), "too long", "vietnamese");
    EXPECT_TRUE(list.ok());
    return list.ok() ? std::move(*list) : dictionary::word_list::WordList();
}

TEST(WordListSuggestions, PrefixWords) {
    const auto list = vietnamese_list();
    // One character is too short, even though words begin with it.
    EXPECT_THAT(word_list::prefix_words(list, "v", 7), IsEmpty());
    EXPECT_THAT(word_list::prefix_words(list, "", 7), IsEmpty());
    // Looked up in lower case, in code order, the code itself included.
    EXPECT_THAT(word_list::prefix_words(list, "Vi", 7), ElementsAre("vì", "việc", "viên", "Việt"));
    EXPECT_THAT(word_list::prefix_words(list, "VI", 2), ElementsAre("vì", "việc"));
    EXPECT_THAT(word_list::prefix_words(list, "vie", 0), IsEmpty());
    EXPECT_THAT(word_list::prefix_words(list, "zz", 7), IsEmpty());
}

TEST(WordListSuggestions, FirstThenSecondWithoutRepeats) {
    const auto list = vietnamese_list();
    EXPECT_THAT(word_list::suggestions(list, "xi", "xi", 7), ElementsAre("xin", "xinh", "xíu"));
    EXPECT_THAT(word_list::suggestions(list, "vi", "ti", 0), IsEmpty());
    // The first text fills the limit: the second is not asked.
    EXPECT_THAT(word_list::suggestions(list, "vi", "ti", 3), ElementsAre("vì", "việc", "viên"));
    // Three from the first; the second lookup is asked for the four left and
    // its repeats are dropped, not replaced.
    EXPECT_THAT(word_list::suggestions(list, "xi", "x", 7), ElementsAre("xin", "xinh", "xíu"));
    EXPECT_THAT(word_list::suggestions(list, "tie", "ti", 7), ElementsAre("tiền", "tiếng", "tí"));
    EXPECT_THAT(word_list::suggestions(list, "xin", "xi", 7), ElementsAre("xin", "xinh", "xíu"));
    // Three from the first, four from the second of which two repeat: five.
    EXPECT_THAT(word_list::suggestions(list, "thuo", "thu", 7),
                ElementsAre("thuốc", "thương", "thuột", "thu", "thức"));
    EXPECT_THAT(word_list::prefix_words(list, "thu", 4), ElementsAre("thu", "thức", "thuốc", "thương"));
}

using shuangpin::KeyHintNext;
using shuangpin::ShuangpinKeyHint;

const ShuangpinKeyHint& hint_of(const std::vector<ShuangpinKeyHint>& row, char32_t key) {
    static const ShuangpinKeyHint none;
    for (const ShuangpinKeyHint& h : row) {
        if (h.key == key) return h;
    }
    ADD_FAILURE() << "no hint for key " << static_cast<std::uint32_t>(key);
    return none;
}

TEST(ShuangpinKeyHints, FinalsAndLongInitials) {
    const auto& xiaohe = shuangpin::builtin_layout(shuangpin::ShuangpinScheme::Xiaohe);
    const auto row = shuangpin::key_hint_row("zxcvbnm", xiaohe, std::nullopt);
    ASSERT_EQ(row.size(), 7u);
    const ShuangpinKeyHint& v = hint_of(row, U'v');
    EXPECT_EQ(v.initial, std::optional<std::string>("zh"));
    EXPECT_THAT(v.finals, ElementsAre("ui", "ü"));
    EXPECT_EQ(v.next.kind, KeyHintNext::Kind::NoPending);
    const ShuangpinKeyHint& b = hint_of(row, U'b');
    EXPECT_EQ(b.initial, std::nullopt);
    EXPECT_THAT(b.finals, ElementsAre("in"));
    // Keys in row order.
    std::u32string keys;
    for (const auto& h : row) keys += h.key;
    EXPECT_EQ(keys, U"zxcvbnm");
}

TEST(ShuangpinKeyHints, RowsSkipKeysTheLayoutDoesNotUse) {
    const auto& xiaohe = shuangpin::builtin_layout(shuangpin::ShuangpinScheme::Xiaohe);
    const auto& sogou = shuangpin::builtin_layout(shuangpin::ShuangpinScheme::Sogou);
    EXPECT_EQ(shuangpin::key_hint_row("asdfghjkl;", xiaohe, std::nullopt).size(), 9u);
    EXPECT_EQ(shuangpin::key_hint_row("asdfghjkl;", sogou, std::nullopt).size(), 10u);
    EXPECT_THAT(shuangpin::key_hint_row("A1 '；", xiaohe, std::nullopt), IsEmpty());
    EXPECT_THAT(shuangpin::key_hint_row("", xiaohe, std::nullopt), IsEmpty());
    std::size_t total = 0;
    for (std::string_view r : shuangpin::key_hint_rows) total += shuangpin::key_hint_row(r, sogou, std::nullopt).size();
    EXPECT_EQ(total, 27u);

    // The lazy sequence gives the same hints one by one.
    auto items = shuangpin::key_hint_items("qw;", xiaohe, U'q');
    auto first = items.next();
    auto second = items.next();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->key, U'q');
    EXPECT_EQ(second->key, U'w');
    EXPECT_EQ(items.next(), std::nullopt);
    EXPECT_EQ(items.next(), std::nullopt);
}

TEST(ShuangpinKeyHints, WhatFollowsThePendingKey) {
    const auto& xiaohe = shuangpin::builtin_layout(shuangpin::ShuangpinScheme::Xiaohe);
    const auto row = shuangpin::key_hint_row("qwertyuiop", xiaohe, U't');
    // t then t spells nothing: the same key.
    EXPECT_EQ(hint_of(row, U't').next, (KeyHintNext{KeyHintNext::Kind::SameKey, {}}));
    EXPECT_EQ(hint_of(row, U'u').next, (KeyHintNext{KeyHintNext::Kind::Syllable, "tu"}));
    EXPECT_EQ(hint_of(row, U'p').next, (KeyHintNext{KeyHintNext::Kind::Syllable, "tie"}));
    const auto bottom = shuangpin::key_hint_row("zxcvbnm", xiaohe, U't');
    EXPECT_EQ(hint_of(bottom, U'b').next, (KeyHintNext{KeyHintNext::Kind::NoSyllable, {}}));
    EXPECT_EQ(hint_of(bottom, U'v').next, (KeyHintNext{KeyHintNext::Kind::Syllable, "tui"}));
    // A pending key that spells with itself.
    const auto same = shuangpin::key_hint_row("q", xiaohe, U'q');
    EXPECT_EQ(same.front().next, (KeyHintNext{KeyHintNext::Kind::Syllable, "qiu"}));
}

}  // namespace
}  // namespace veltrana::core
