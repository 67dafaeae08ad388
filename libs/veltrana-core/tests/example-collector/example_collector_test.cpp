// Example sentences for waiting vocabulary words: where sentences end, the
// 80-character window, which sentences come back for translation, and
// private mode.

#include "veltrana-core/engine/vocabulary/example_collector.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace veltrana::core::engine::vocabulary {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Each recorded call becomes one string that starts with the language number and a colon, as in
// "1:apple|苹果|我买了苹果。", so a single comparison checks all four arguments and the order of calls.
struct Book : VocabularyBook {
    std::vector<std::string> examples;  // "word|chinese|sentence"
    void record_example(std::uint8_t language, std::string_view word, std::string_view chinese,
                        std::string_view sentence) override {
        // std::to_string widens the one-byte language to int, so 1 is written as the digit "1" and
        // not as a control character.
        examples.push_back(std::to_string(language) + ":" + std::string(word) + "|" + std::string(chinese) + "|" +
                           std::string(sentence));
    }
};

// The count is in pieces, not bytes: repeat("字", 79) is 79 characters but 237 bytes of UTF-8.
std::string repeat(std::string_view piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

TEST(ExampleCollector, EverySentenceEndFinishesASentence) {
    ExampleCollector c;
    Book book;
    // The word has to be waiting before the text arrives, because the first 。 both uses it up and
    // clears it. The second sentence holds 苹果 too but adds no example.
    c.add_pending(1, "apple", "苹果");
    // Two sentences in one commit: both are finished, the second has no
    // waiting word any more.
    EXPECT_THAT(c.collect("我买了苹果。他也买了苹果。", book), IsEmpty());
    EXPECT_THAT(book.examples, ElementsAre("1:apple|苹果|我买了苹果。"));
    EXPECT_THAT(c.buffer(), IsEmpty());
    EXPECT_EQ(c.cjk_commits(), 0u);

    // Each of the ends counts; a full stop does not.
    for (std::string_view end : {"\n", "!", "?", "…", "。", "！", "？"}) {
        // A fresh collector for each end keeps text left over from one from hiding a failure of
        // the next. No word is waiting, so the shared book gains nothing.
        ExampleCollector d;
        d.collect(std::string("a b") + std::string(end), book);
        EXPECT_THAT(d.buffer(), IsEmpty()) << end;
    }
    ExampleCollector e;
    e.collect("Mr. Smith.", book);
    EXPECT_EQ(e.buffer(), "Mr. Smith.");
}

TEST(ExampleCollector, TranslationNeedsTwoChineseCommitsAndFourIdeographs) {
    struct Case {
        std::vector<std::string> commits;
        std::vector<std::string> returned;
    };
    // Both conditions must hold. "今天" and "很好。" are two Chinese commits with four ideographs, so
    // the sentence comes back; "今天" and "好。" have only three. " 今天天气" and " ok。" have four, but
    // just one of the commits is Chinese.
    const Case cases[] = {
        // Typed in one commit: never returned.
        {{"今天天气很好。"}, {}},
        {{"今天", "天气很好。"}, {"今天天气很好。"}},
        // Three ideographs are not enough, four are.
        {{"今天", "好。"}, {}},
        {{"今天", "很好。"}, {"今天很好。"}},
        // A commit without Chinese does not count; white space is trimmed.
        {{" 今天天气", " ok。"}, {}},
        {{" 今天天气", "很好 ", "\n"}, {"今天天气很好"}},
    };
    for (const Case& k : cases) {
        ExampleCollector c;
        Book book;
        std::vector<std::string> got;
        for (const std::string& text : k.commits) {
            // Results are gathered over all commits of a case, so what is checked is which
            // sentences come back and in what order, not which commit released them.
            for (std::string& s : c.collect(text, book)) got.push_back(std::move(s));
        }
        EXPECT_EQ(got, k.returned) << k.commits.front();
    }
}

TEST(ExampleCollector, ASingleCommitSentenceStillServesAsAnExample) {
    ExampleCollector c;
    Book book;
    // The return value tells whether the word was accepted. An empty word or an empty Chinese text
    // is refused and does not join the waiting list.
    EXPECT_TRUE(c.add_pending(2, "bonjour", "你好"));
    EXPECT_FALSE(c.add_pending(2, "", "你好"));
    EXPECT_FALSE(c.add_pending(2, "rien", ""));
    // The two outputs are independent: one commit is too few for the sentence to be returned, yet
    // the same sentence is still handed to the book.
    EXPECT_THAT(c.collect("你好，世界！", book), IsEmpty());
    EXPECT_THAT(book.examples, ElementsAre("2:bonjour|你好|你好，世界！"));
    EXPECT_THAT(c.pending(), IsEmpty());
}

TEST(ExampleCollector, WaitingWordsLastOneSentence) {
    ExampleCollector c;
    Book book;
    c.add_pending(1, "cat", "猫");
    // This sentence lacks 猫, but its end drops the waiting word all the same. The next sentence
    // does contain 猫 and finds nothing waiting.
    c.collect("我喜欢狗。", book);
    EXPECT_THAT(book.examples, IsEmpty());
    EXPECT_THAT(c.pending(), IsEmpty());
    c.collect("我喜欢猫。", book);
    EXPECT_THAT(book.examples, IsEmpty());
}

TEST(ExampleCollector, TheBufferKeepsTheLast80Characters) {
    ExampleCollector c;
    Book book;
    // 79 + 2 = 81 characters is one too many, so the oldest 字 goes and 78 remain before "ab".
    // Counting bytes would cut far earlier, as each 字 takes three.
    c.collect(repeat("字", 79), book);
    c.collect("ab", book);
    EXPECT_EQ(c.buffer(), repeat("字", 78) + "ab");
    c.collect(repeat("x", 100), book);
    EXPECT_EQ(c.buffer(), repeat("x", 80));

    // With a waiting word the text is finished as soon as it passes 80.
    ExampleCollector d;
    d.add_pending(1, "word", "词");
    // Exactly 80 characters is still within the window, so nothing is finished. The next one makes
    // 81, and the recorded sentence keeps all 81 instead of being cut to 80.
    d.collect(repeat("词", 80), book);
    EXPECT_EQ(d.buffer(), repeat("词", 80));
    EXPECT_THAT(book.examples, IsEmpty());
    d.collect("词", book);
    EXPECT_THAT(d.buffer(), IsEmpty());
    EXPECT_THAT(book.examples, ElementsAre("1:word|词|" + repeat("词", 81)));
}

TEST(ExampleCollector, FinishingByHandAndEmptySentences) {
    ExampleCollector c;
    Book book;
    c.add_pending(1, "tea", "茶");
    c.collect("  ", book);
    // Only white space is left to finish, so there is no sentence to return or record. The waiting
    // word is dropped even so, which is why it is added again below.
    EXPECT_EQ(c.finish_sentence(book), std::nullopt);
    EXPECT_THAT(book.examples, IsEmpty());
    EXPECT_THAT(c.pending(), IsEmpty());

    c.collect("喝茶", book);
    c.collect("喝咖啡", book);
    // Adding the word after its text was typed still works, since matching happens when the
    // sentence is finished and looks at the whole buffer.
    c.add_pending(1, "tea", "茶");
    EXPECT_EQ(c.finish_sentence(book), std::optional<std::string>("喝茶喝咖啡"));
    EXPECT_THAT(book.examples, ElementsAre("1:tea|茶|喝茶喝咖啡"));
}

TEST(ExampleCollector, NothingIsCollectedInPrivateMode) {
    ExampleCollector c;
    Book book;
    c.add_pending(1, "tea", "茶");
    // This leaves a waiting word, some text and one Chinese commit behind, so the three checks
    // after the switch show that each of them is cleared.
    c.collect("我在", book);
    c.set_private_mode(true);
    EXPECT_THAT(c.buffer(), IsEmpty());
    EXPECT_THAT(c.pending(), IsEmpty());
    EXPECT_EQ(c.cjk_commits(), 0u);
    EXPECT_FALSE(c.add_pending(1, "tea", "茶"));
    EXPECT_THAT(c.collect("喝茶", book), IsEmpty());
    EXPECT_THAT(c.collect("喝茶呢。", book), IsEmpty());
    EXPECT_THAT(c.buffer(), IsEmpty());
    EXPECT_THAT(book.examples, IsEmpty());
    c.set_private_mode(false);
    // Only the new character is in the buffer: neither the text from before private mode nor the
    // text typed during it comes back.
    c.collect("喝", book);
    EXPECT_EQ(c.buffer(), "喝");
}

}  // namespace
}  // namespace veltrana::core::engine::vocabulary
