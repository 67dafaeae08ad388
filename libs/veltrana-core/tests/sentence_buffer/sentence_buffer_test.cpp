/*
 * Feeds committed pieces of text to a SentenceBuffer and checks which sentences append_commit and
 * flush give back and which examples reach the sink. Entries added by push_entry wait beside the
 * text until a sentence finishes; then those whose text still occurs in it are recorded with that
 * sentence. The returned sentence and the recorded examples are decided separately, so one can
 * come without the other.
 */
#include "veltrana-core/sentence_buffer/sentence_buffer.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace veltrana::core::sentence_buffer;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

struct Example {
    std::uint8_t language;
    std::string word;
    std::string text;
    std::string sentence;

    friend bool operator==(const Example&, const Example&) = default;
};

class RecordingBook : public VocabularyBook {
public:
    void record_example(std::uint8_t language, std::string_view word, std::string_view text,
                        std::string_view sentence) override {
        // The arguments are views, so the strings are copied here to stay valid after the call.
        examples.push_back({language, std::string(word), std::string(text), std::string(sentence)});
    }
    std::vector<Example> examples;
};

// Text, entries and commit count must reset together. A count left over would let the next
// sentence qualify with one commit too few.
void expect_empty(const SentenceBuffer& b) {
    EXPECT_TRUE(b.sentence().empty());
    EXPECT_THAT(b.entries(), IsEmpty());
    EXPECT_EQ(b.commit_count(), 0u);
}

// A sentence needs at least two commits that contain Chinese and at least four ideographs. "我们" +
// "吃" has two commits but three ideographs, so flush gives nullopt.
TEST(SentenceBuffer, FlushQualifiesSentencesOfSeveralCommitsWithEnoughChinese) {
    struct Case {
        std::vector<std::string_view> commits;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {{"我们", "去吃饭"}, "我们去吃饭"},
        {{"我们", "吃"}, std::nullopt},              // 3 ideographs
        {{"我们", "吃饭"}, "我们吃饭"},               // 4
        {{"我们去吃饭了呢"}, std::nullopt},            // one commit
        {{"  我们 ", "去吃饭\t"}, "我们 去吃饭"},      // white space around goes
        {{"hello", "我们去吃饭"}, std::nullopt},      // one commit with Chinese
        {{}, std::nullopt},
    };
    for (const Case& c : cases) {
        SentenceBuffer b;
        RecordingBook book;
        for (std::string_view commit : c.commits) {
            // Sentence ends only at the last commit here; collect what it finished.
            auto finished = b.append_commit(commit, book);
            EXPECT_THAT(finished, IsEmpty());
        }
        EXPECT_EQ(b.flush(book), c.expected) << testing::PrintToString(c.commits);
        expect_empty(b);
    }
}

TEST(SentenceBuffer, EntriesStillInTheSentenceBecomeExamples) {
    SentenceBuffer b;
    RecordingBook book;
    b.push_entry(1, "apple", "苹果");
    // "删掉" never gets into the text, so this entry is dropped when the sentence finishes. The next
    // one has an empty text, which counts as present.
    b.push_entry(2, "gone", "删掉");
    b.push_entry(1, "any", "");
    b.append_commit(" 我吃苹果 ", book);
    // Entries are not filtered while the sentence is open, so the one for "删掉" is still here.
    ASSERT_EQ(b.entries().size(), 3u);
    EXPECT_EQ(b.flush(book), std::nullopt);  // one commit only
    EXPECT_THAT(book.examples, ElementsAre(Example{1, "apple", "苹果", "我吃苹果"}, Example{1, "any", "", "我吃苹果"}));
    expect_empty(b);
}

TEST(SentenceBuffer, FunctionSink) {
    SentenceBuffer b;
    std::vector<std::string> seen;
    auto sink = [&](std::uint8_t, std::string_view word, std::string_view, std::string_view sentence) {
        seen.push_back(std::string(word) + "|" + std::string(sentence));
    };
    b.push_entry(3, "book", "书");
    b.append_commit("这本", sink);
    auto finished = b.append_commit("书很好。", sink);
    EXPECT_THAT(finished, ElementsAre("这本书很好。"));
    EXPECT_THAT(seen, ElementsAre("book|这本书很好。"));
    expect_empty(b);
}

TEST(SentenceBuffer, AppendFinishesEverySentenceEnd) {
    SentenceBuffer b;
    RecordingBook book;
    b.append_commit("我们", book);
    auto finished = b.append_commit("去吃饭。你们呢？好!", book);
    // The commit count goes with the first sentence.
    EXPECT_THAT(finished, ElementsAre("我们去吃饭。"));
    expect_empty(b);
    // One buffer serves all rounds, since each end mark finishes the sentence and clears it.
    // "我们吃饭" has four ideographs in two commits, just enough to be returned.
    for (std::string_view end : {"…", "。", "！", "？", "\n", "!", "?"}) {
        b.append_commit("我们", book);
        auto f = b.append_commit(std::string("吃饭") + std::string(end), book);
        EXPECT_EQ(f.size(), 1u) << end;
    }
    b.append_commit("我们.", book);  // a full stop is no sentence end
    EXPECT_EQ(b.sentence(), "我们.");
}

TEST(SentenceBuffer, LongTextKeepsItsLastCharacters) {
    SentenceBuffer b;
    RecordingBook book;
    std::string text;
    // 20 + 80 characters: the buffer keeps the last 80, so all of "甲" goes. The limit counts
    // characters, not UTF-8 bytes.
    for (int i = 0; i < 100; ++i) text += i < 20 ? "甲" : "乙";
    EXPECT_THAT(b.append_commit(text, book), IsEmpty());
    std::string expected;
    for (int i = 0; i < 80; ++i) expected += "乙";
    EXPECT_EQ(b.sentence(), expected);

    // With a recorded word it is finished as a sentence instead.
    SentenceBuffer c;
    // With an entry waiting, cutting the front could lose its word, so the overlong text is
    // finished whole and the example recorded.
    c.push_entry(1, "b", "乙");
    c.append_commit("甲", book);
    auto finished = c.append_commit(text, book);
    EXPECT_EQ(finished.size(), 1u);
    EXPECT_EQ(book.examples.size(), 1u);
    expect_empty(c);
}

TEST(SentenceBuffer, DefaultBookRecordsNothing) {
    SentenceBuffer b;
    // The base class works as a sink by itself; sentences are still returned.
    VocabularyBook book;
    b.push_entry(1, "w", "我");
    b.append_commit("我们", book);
    b.append_commit("吃饭", book);
    EXPECT_EQ(b.flush(book), "我们吃饭");
}

}  // namespace
