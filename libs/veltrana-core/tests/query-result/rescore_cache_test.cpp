/*
 * Checks the cache that holds model scores, texts waiting for a score and generated sentences,
 * then several small helpers for parsed input and for spacing in committed text. Scores and
 * waiting texts belong to a key of context and pinyin set by reset_for, while generated lists are
 * found by their letters and outlive a change of that key. Each test builds its own cache, so the
 * order of calls inside a test is what counts.
 */
#include "veltrana-core/sentence/rescore_cache.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace veltrana::core::sentence;

// The keys repeat from call to call, so a second fill overwrites s0, s1 and so on and adds only
// the keys beyond the first count.
void fill(RescoreCache& cache, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) cache.insert("s" + std::to_string(i), static_cast<double>(i));
}

TEST(RescoreCache, SameKeyKeepsScoresUpToTheLimit) {
    RescoreCache cache;
    cache.reset_for("ctx", "nihao");
    fill(cache, 1024);
    cache.queue("new");
    cache.reset_for("ctx", "nihao");
    EXPECT_EQ(cache.score_count(), 1024u);
    // Adds just s1024, one score past the limit. The next reset_for then empties the scores
    // although the key is the same, but the waiting text stays.
    fill(cache, 1025);
    cache.reset_for("ctx", "nihao");
    EXPECT_EQ(cache.score_count(), 0u);
    EXPECT_EQ(cache.pending(), (std::vector<std::string>{"new"}));
}

TEST(RescoreCache, NewKeyEmptiesScoresAndPendingButKeepsGeneration) {
    RescoreCache cache;
    cache.reset_for("ctx", "nihao");
    cache.insert("你好", -1.0);
    cache.queue("拟好");
    cache.store_generated("nihao", {"你好"});
    cache.request_generation("nihaoma");
    // Only the pinyin differs, and that is enough to make a new key.
    cache.reset_for("ctx", "nihaoma");
    EXPECT_EQ(cache.context(), "ctx");
    EXPECT_EQ(cache.pinyin(), "nihaoma");
    EXPECT_EQ(cache.score_count(), 0u);
    EXPECT_TRUE(cache.pending().empty());
    EXPECT_EQ(cache.generated_for("nihao"), (std::vector<std::string>{"你好"}));
    EXPECT_EQ(cache.generation_request(), "nihaoma");
}

TEST(RescoreCache, QueueSkipsScoredAndQueuedTexts) {
    RescoreCache cache;
    cache.insert("a", 1.0);
    // The later score replaces the earlier one.
    cache.insert("a", 2.0);
    EXPECT_EQ(cache.score_of("a"), 2.0);
    EXPECT_FALSE(cache.score_of("b"));
    cache.queue("a");
    cache.queue("b");
    cache.queue("b");
    cache.queue("c");
    // a already has a score and b was queued twice, so b and c remain, in the order they were
    // queued. Taking them empties the queue.
    EXPECT_EQ(cache.take_pending(), (std::vector<std::string>{"b", "c"}));
    EXPECT_TRUE(cache.pending().empty());
}

TEST(RescoreCache, Generation) {
    RescoreCache cache;
    EXPECT_FALSE(cache.generated_for("nihao"));
    cache.request_generation("nihao");
    EXPECT_EQ(cache.generation_request(), "nihao");
    cache.store_generated("nihao", {"你好", "拟好"});
    // Storing the list for the requested letters also ends the request.
    EXPECT_FALSE(cache.generation_request());
    EXPECT_EQ(cache.generated_for("nihao"), (std::vector<std::string>{"你好", "拟好"}));
    EXPECT_FALSE(cache.generated_for("niha"));
    // Letters already generated: the request stays as it was.
    cache.request_generation("women");
    cache.request_generation("nihao");
    EXPECT_EQ(cache.take_generation_request(), "women");
    EXPECT_FALSE(cache.generation_request());
}

TEST(ParsedInputTest, Completeness) {
    // Separators do not count against completeness, even with their flag false. An unfinished
    // syllable or a leftover rest does, and empty input is complete.
    ParsedInput zhuyin_separators{true, {}, {{"'", 1, false}, {"'", 1, false}}, ""};
    EXPECT_TRUE(zhuyin_separators.is_complete());
    ParsedInput zhuyin_unfinished{true, {}, {{"ㄋㄧ", 2, false}}, ""};
    EXPECT_FALSE(zhuyin_unfinished.is_complete());
    ParsedInput empty_zhuyin{true, {}, {}, ""};
    EXPECT_TRUE(empty_zhuyin.is_complete());
    ParsedInput pinyin{false, {{"ni", "ni", true}, {"'", "", false}, {"hao", "hao", true}}, {}, ""};
    EXPECT_TRUE(pinyin.is_complete());
    pinyin.rest = "x";
    EXPECT_FALSE(pinyin.is_complete());
    ParsedInput lone_initial{false, {{"ni", "ni", true}, {"h", "h", false}}, {}, ""};
    EXPECT_FALSE(lone_initial.is_complete());
}

TEST(ParsedInputTest, ReadingSyllablesAndByteOffsets) {
    ParsedInput pinyin{false, {{"ni", "ni", true}, {"'", "", false}, {"h", "h", false}}, {}, ""};
    auto syllables = query::reading_syllables(pinyin);
    ASSERT_TRUE(syllables);
    // The separator is left out and each syllable keeps its complete flag. Input made up of
    // separators alone gives no list.
    EXPECT_EQ(*syllables, (std::vector<std::pair<std::string, bool>>{{"ni", true}, {"h", false}}));
    EXPECT_FALSE(query::reading_syllables(ParsedInput{true, {}, {{"'", 1, true}}, ""}));

    // Display "ni h": positions 0 and 1 lie in the first syllable, 2 is the
    // gap, 3 is "h", typed at byte 3 after the apostrophe.
    EXPECT_FALSE(segments::byte_offset_of_syllable(pinyin, 0));
    EXPECT_FALSE(segments::byte_offset_of_syllable(pinyin, 1));
    EXPECT_EQ(segments::byte_offset_of_syllable(pinyin, 2), 3u);
    EXPECT_EQ(segments::byte_offset_of_syllable(pinyin, 3), 3u);
    // A position past the end gives the typed length, four bytes for ni'h.
    EXPECT_EQ(segments::byte_offset_of_syllable(pinyin, 9), 4u);
    EXPECT_FALSE(segments::byte_offset_of_syllable(ParsedInput{}, 0));

    ParsedInput zhuyin{true, {}, {{"ㄋㄧ", 2, true}, {"ㄏㄠ", 3, true}}, ""};
    // Position 3 is the start of ㄏㄠ, after two symbols and the gap. The offset is the 2 stored
    // with the first syllable, not the six bytes its symbols take in UTF-8.
    EXPECT_EQ(segments::byte_offset_of_syllable(zhuyin, 3), 2u);
}

TEST(SyllableTypoTable, KnownAndUnknownSyllables) {
    EXPECT_FALSE(lattice::static_word_lookup("hao").empty());
    EXPECT_TRUE(lattice::static_word_lookup("xyz").empty());
}

TEST(CommitSpacing, NeedsAutoSpace) {
    struct Case {
        char32_t prev;
        char32_t next;
        bool space;
    };
    // Both sides matter: 中 before a gets no space, and neither does a before an exclamation mark.
    // The accented é counts as a letter, while the hyphen and the full-width stop ask for no
    // space.
    const std::vector<Case> cases{
        {U'.', U'a', true},  {U'b', U'a', true},  {U'中', U'a', false}, {U'a', U'中', false},
        {U'a', U'!', false}, {U'?', U'1', true},  {U')', U'Z', true},   {U'é', U'a', true},
        {U'-', U'a', false}, {U'。', U'a', false}, {U'あ', U'a', false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(commit::needs_auto_space(c.prev, c.next), c.space)
            << static_cast<std::uint32_t>(c.prev) << " " << static_cast<std::uint32_t>(c.next);
    }
}

TEST(CommitSpacing, SpaceMixedText) {
    // Unlike needs_auto_space, this does put a space between 中文 and a letter or digit, on either
    // side. An existing space is not doubled, and a full-width comma needs none.
    EXPECT_EQ(commit::space_mixed_text("中文abc"), "中文 abc");
    EXPECT_EQ(commit::space_mixed_text("abc中"), "abc 中");
    EXPECT_EQ(commit::space_mixed_text("用3个"), "用 3 个");
    EXPECT_EQ(commit::space_mixed_text("中 a"), "中 a");
    EXPECT_EQ(commit::space_mixed_text("中，a"), "中，a");
    EXPECT_EQ(commit::space_mixed_text(""), "");
}

}  // namespace
