/*
 * Tests how Dictionary::finish_load turns staged entries into a finished dictionary: sorted keys,
 * runs ordered by frequency, tones packed into 16 bits or moved to a side table, and frequency
 * sums. Some tests pass words, keys and tones as raw arrays with BuildEntry offsets into them,
 * while others go through parsed(), which starts from text. The polyphone tests then check the
 * totals of one-character words, both in the table and on the entries returned for a key.
 */
#include "support.hpp"

#include "veltrana-dictionary/dictionary/readings.hpp"

#include <gmock/gmock.h>

namespace {

using namespace dict_test;
using veltrana::dictionary::BuildEntry;
using veltrana::dictionary::EntryTones;
using veltrana::dictionary::tone_spill_mark;
using ::testing::HasSubstr;

// All tables stay empty, and a lookup on them must give an empty result instead of searching a
// first record that is not there.
TEST(FinishLoad, NoEntriesGiveAnEmptyDictionary) {
    Dictionary d = Dictionary::finish_load({}, {}, {}, {});
    EXPECT_EQ(d.key_count(), 0u);
    EXPECT_EQ(d.slot_count(), 0u);
    EXPECT_TRUE(d.tone_spills().empty());
    EXPECT_TRUE(d.tone_arena().empty());
    EXPECT_EQ(d.total_frequency(), 0u);
    EXPECT_TRUE(d.polyphone_totals().empty());
    EXPECT_TRUE(d.lookup({{{"a", true}}}, false).empty());
}

TEST(FinishLoad, PacksOrSpillsTones) {
    struct Case {
        std::string key;
        std::vector<std::uint8_t> tones;
        std::uint16_t field;
        bool spilled;
    };
    // Each tone takes 3 bits, the first syllable lowest: tones 1, 4, 5 give 1 + 4*8 + 5*64 = 353,
    // which is 0x161. Five syllables fill 15 bits, so a sixth tone has to go to the spill table.
    // Six unknown tones need no spill, because 0 already says that nothing is known.
    const Case cases[] = {
        {"a b c", {1, 4, 5}, 0x161, false},
        {"a b", {0, 0}, 0, false},
        {"a b c d e", {5, 5, 5, 5, 5}, 0x5B6D, false},
        {"a b c d e f", {0, 0, 0, 0, 0, 1}, tone_spill_mark, true},
        {"a b c d e f", {0, 0, 0, 0, 0, 0}, 0, false},
        // Out-of-range staging values count as unknown.
        {"a", {9}, 0, false},
    };
    for (const auto& c : cases) {
        // One entry with frequency 7 and a word of 3 bytes; its offsets into words, keys and tones
        // are all 0.
        std::vector<BuildEntry> entries = {{0, 0, 0, 7, 3, static_cast<std::uint16_t>(c.key.size())}};
        Dictionary d = Dictionary::finish_load("字", c.key, entries, c.tones);
        ASSERT_EQ(d.slot_count(), 1u);
        EXPECT_EQ(d.slot_at(0).tone_field, c.field) << c.key;
        EXPECT_EQ(d.tone_spills().size(), c.spilled ? 1u : 0u) << c.key;
        if (c.spilled) {
            EXPECT_EQ(d.tone_spills()[0].tone_length, 6);
            // Spilled tones are kept as digits, one byte per syllable, unlike the packed field.
            EXPECT_EQ(d.tone_arena(), "000001");
            EXPECT_EQ(d.slot_tones(0, d.slot_at(0)), EntryTones::text("000001"));
        }
    }
}

TEST(FinishLoad, SortsKeysAndRunsAndSumsFrequencies) {
    // Keys "b", "a", "b": one index record per key, runs by frequency.
    std::string words = "一二三";
    std::string keys = "bab";
    // The second entry reads: key and tone at offset 1, word at byte 3, frequency 9, word of 3
    // bytes, key of 1 byte. The key "b" is staged twice at different offsets and must still become
    // one key.
    std::vector<BuildEntry> entries = {
        {0, 0, 0, 5, 3, 1},
        {1, 1, 3, 9, 3, 1},
        {2, 2, 6, 6, 3, 1},
    };
    Dictionary d = Dictionary::finish_load(words, keys, entries, {1, 2, 3});
    ASSERT_EQ(d.key_count(), 2u);
    EXPECT_EQ(d.key_at(0), "a");
    // The run of "b" starts after the single slot of "a". In it 三 with 6 comes before 一 with 5,
    // although 一 was staged first.
    EXPECT_EQ(d.run_at(1).first, 1u);
    EXPECT_EQ(d.run_at(1).count, 2u);
    EXPECT_THAT(dump(d), ::testing::ElementsAre("a|二|9|2", "b|三|6|3", "b|一|5|1"));
    EXPECT_EQ(d.total_frequency(), 20u);
}

TEST(FinishLoad, LogsItsCounts) {
    // The capture has to exist before the text is parsed, because the line is logged during
    // loading.
    DebugEvents capture;
    // The repeated row is counted again, so equal entries are not merged: 3 entries under the 2
    // keys "zhong" and "guo".
    parsed("中\tzhong1\n国\tguo2\n中\tzhong1");
    EXPECT_THAT(capture.text(), HasSubstr("veltrana_dictionary::dictionary: 词库加载完成 entries=3 keys=2"));
}

TEST(PolyphoneTotals, SumsCharactersWithSeveralReadings) {
    // 4294967280 + 32 is 16 more than 32 bits can hold, so the total of 行 must stop at the maximum
    // and not wrap around to 16.
    auto d = parsed(
        "行\txing2\t4294967280\n"
        "行\thang2\t32\n"
        "中\tzhong1\t5\n"
        "银行\tyin hang\t3\n"
        "了\tle\t2\n"
        "了\tliao3\t1\n"
        // Keys of several syllables between the one-syllable keys.
        "好\thao3\t7\n"
        "好人\thao ren\t1\n"
        "好的\thao de\t1\n"
        "好\thao4\t2\n"
        "黑\thei1\t1\n"
        "黑\the4\t1\n"
        "黑人\thei ren\t1\n");
    EXPECT_EQ(d.polyphone_totals().size(), 4u);
    EXPECT_EQ(d.polyphone_totals().at("行"), 0xFFFFFFFFu);
    EXPECT_EQ(d.polyphone_totals().at("了"), 3u);
    // Both rows of 好 lie under the one key "hao" and differ only in tone, yet they are added up
    // like readings under different keys.
    EXPECT_EQ(d.polyphone_totals().at("好"), 9u);
    EXPECT_EQ(d.polyphone_totals().at("黑"), 2u);
    EXPECT_EQ(d.polyphone_total("hang", "行"), 0xFFFFFFFFu);
    // A character with a single reading has no total and reports 0, and so does a key of several
    // syllables.
    EXPECT_EQ(d.polyphone_total("zhong", "中"), 0u);
    EXPECT_EQ(d.polyphone_total("yin hang", "行"), 0u);
    // Computing the totals afresh from the finished dictionary must give the same table that
    // loading stored.
    EXPECT_EQ(veltrana::dictionary::readings::polyphone_totals(d), d.polyphone_totals());
}

TEST(PolyphoneTotals, ResultsCarryTheirWordsTotalsFromAnySlotOn) {
    // Polyphones and plain characters mixed within runs, and keys of
    // several syllables between the one-syllable keys.
    auto d = parsed(
        "行\txing2\t40\n"
        "星\txing1\t30\n"
        "省\txing3\t20\n"
        "行\thang2\t32\n"
        "航\thang2\t31\n"
        "行人\txing ren\t3\n"
        "省\tsheng3\t9\n"
        "生\tsheng1\t8\n"
        "了\tle\t2\n"
        "了\tliao3\t1\n");
    std::vector<veltrana::dictionary::EntryRef> found;
    for (std::size_t t = 0; t < d.key_count(); ++t) {
        const std::size_t slots = d.run_at(t).count;
        // The start runs up to and including the run's length, where no slot is left. Starting in
        // the middle matters because the total of a word must not depend on the slots before it
        // having been visited.
        for (std::size_t from = 0; from <= slots; ++from) {
            for (const std::size_t count : {std::size_t{1}, std::size_t{2}, slots}) {
                found.clear();
                d.key_entries(t, true, from, count, found);
                for (const auto& r : found) {
                    EXPECT_EQ(r.polyphone_total, d.polyphone_total(d.key_at(t), r.word))
                        << d.key_at(t) << " " << r.word << " from " << from;
                }
            }
        }
    }
    // The loop above compares two answers with each other and would also pass if both were 0. The
    // sum fixes real numbers: 行 gives 40 + 32 under both of its keys, while plain characters and
    // longer words add nothing.
    std::uint64_t sum = 0;
    for (std::size_t t = 0; t < d.key_count(); ++t) {
        found.clear();
        d.key_entries(t, true, found);
        for (const auto& r : found) sum += r.polyphone_total;
    }
    // 行 72 twice, 省 29 twice, 了 3 twice.
    EXPECT_EQ(sum, 2u * (72 + 29 + 3));
}

TEST(PolyphoneTotals, SkipsEmptyWords) {
    // Two empty words under one-syllable keys: no character, no total, and
    // nothing read past their end.
    std::vector<BuildEntry> entries = {{0, 0, 0, 1, 0, 1}, {1, 1, 0, 1, 0, 1}};
    // Both entries have word length 0 over an empty text, so there is no first byte to take a
    // character from.
    Dictionary d = Dictionary::finish_load("", "ab", entries, {0, 0});
    EXPECT_EQ(d.slot_count(), 2u);
    EXPECT_TRUE(d.polyphone_totals().empty());
}

}  // namespace
