// The personal English words: one entry per ASCII-case spelling, the list
// built from them with decayed weights, and the readers of
// "user-english.tsv" and "user-english-days.tsv".

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support.hpp"

#include "veltrana-learning/user_tables/english_table.hpp"

#include "veltrana-base/log/capture.hpp"

#include <limits>
#include <string>
#include <vector>

namespace veltrana::learning::user_tables {
namespace {

using test::DictRow;
using test::word_list_rows;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The raw count as weight: what the learner gives with decay switched off.
const auto raw = [](const EnglishEntry& e) -> std::uint32_t { return e.count; };

TEST(EnglishWords, OneEntryPerKeyWithTheLatestSpelling) {
    EnglishTable table;
    EXPECT_EQ(table.record("Hello", 20000, raw), 1u);
    EXPECT_EQ(table.record("HELLO", 19990, raw), 2u);
    ASSERT_EQ(table.size(), 1u);
    const EnglishEntry* e = table.find("hello");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(*e, (EnglishEntry{"HELLO", 20000, 2}));  // the day never goes back
    EXPECT_THAT(word_list_rows(table.list()), ElementsAre(DictRow{"HELLO", "hello", 2}));

    EXPECT_TRUE(table.remove("hello", raw));
    EXPECT_EQ(table.list(), nullptr);
    EXPECT_FALSE(table.remove("hello", raw));
}

TEST(EnglishWords, CountsStopAtTheLargestValue) {
    EnglishTable table;
    table.record("max", 1, raw);
    table.entries().begin()->second.count = std::numeric_limits<std::uint32_t>::max();
    EXPECT_EQ(table.record("max", 1, raw), std::numeric_limits<std::uint32_t>::max());
}

TEST(EnglishWords, AnEntryDecayedToZeroIsStillListedWithWeightOne) {
    EnglishTable table;
    auto decayed = [](const EnglishEntry& e) -> std::uint32_t { return e.word == "old" ? 0 : 7; };
    table.record("old", 1, decayed);
    table.record("new", 1, decayed);
    EXPECT_EQ(table.list_text(decayed), "new\tnew\t7\nold\told\t1\n");
    EXPECT_THAT(word_list_rows(table.list()), ElementsAre(DictRow{"new", "new", 7}, DictRow{"old", "old", 1}));
}

TEST(EnglishWords, UnstorableWordsAreRefused) {
    EnglishTable table;
    for (std::string_view w : {"", "a\tb", "a\nb", "a\rb", "#tag", " lead", "trail ", "\xc3"}) {
        EXPECT_EQ(table.record(w, 1, raw), std::nullopt) << w;
    }
    EXPECT_TRUE(table.empty());
    EXPECT_EQ(table.list(), nullptr);
}

TEST(EnglishWords, AWordTheListRefusesIsSkippedAndTheRestListed) {
    EnglishTable table;
    table.record("fine", 1, raw);
    base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
    table.record(std::string(70000, 'x'), 1, raw);
    EXPECT_THAT(capture.text(), HasSubstr("个人英文词里有一个词放不进词表，已跳过"));
    EXPECT_THAT(word_list_rows(table.list()), ElementsAre(DictRow{"fine", "fine", 1}));
    table.record("later", 1, raw);
    EXPECT_THAT(word_list_rows(table.list()), ElementsAre(DictRow{"fine", "fine", 1}, DictRow{"later", "later", 1}));
}

TEST(EnglishWords, LoadReadsCountsAndCountsBadLines) {
    const std::string text =
        "# 岚栖个人英文词：词\\t次数\n"
        "Hello\t3\n"
        "hello\t5\r\n"      // the same key: the later line wins, spelling included
        "plus\t+7\n"        // a leading plus sign is read
        "zero\t0\n"         // skipped, not bad
        "alone\n"           // no TAB
        "minus\t-1\n"
        "sign\t+\n"
        "mixed\t12a\n"
        "wide\t4294967296\n"
        "max\t4294967295\n";
    EnglishTable table;
    EXPECT_EQ(table.load_tsv(text, 18000), 5u);
    EXPECT_EQ(table.size(), 3u);
    EXPECT_EQ(*table.find("hello"), (EnglishEntry{"hello", 18000, 5}));
    EXPECT_EQ(*table.find("plus"), (EnglishEntry{"plus", 18000, 7}));
    EXPECT_EQ(table.find("max")->count, 4294967295u);
    EXPECT_EQ(table.find("zero"), nullptr);
    // Nothing is built until the caller has read the days too.
    EXPECT_EQ(table.list(), nullptr);

    table.load_days_tsv(
        "# 岚栖个人英文词最近使用日：词\\t天数（unix 天）\n"
        "HELLO\t19000\n"  // keys are lowered on reading
        "absent\t5\n"
        "plus\tsoon\n"
        "max\n");
    EXPECT_EQ(table.find("hello")->last_day, 19000u);
    EXPECT_EQ(table.find("plus")->last_day, 18000u);
    EXPECT_EQ(table.find("absent"), nullptr);
    table.rebuild(raw);
    EXPECT_EQ(word_list_rows(table.list()).size(), 3u);
}

TEST(EnglishWords, WhatWasAcceptedReadsBackUnchanged) {
    EnglishTable table;
    for (std::string_view w : {"Hello", "hello\tworld", "#hash", "new\nline", " pad", "C#", "naïve", "it's"}) {
        table.record(w, 20000, raw);
    }
    table.record("C#", 20001, raw);
    // The two files as the save writes them.
    std::string words = "# header\n";
    std::string days = "# header\n";
    for (const auto& [key, e] : table.entries()) {
        words += e.word + '\t' + std::to_string(e.count) + '\n';
        days += key + '\t' + std::to_string(e.last_day) + '\n';
    }
    EnglishTable reread;
    EXPECT_EQ(reread.load_tsv(words, 1), 0u);
    reread.load_days_tsv(days);
    reread.rebuild(raw);
    EXPECT_EQ(reread.entries(), table.entries());
    EXPECT_EQ(word_list_rows(reread.list()), word_list_rows(table.list()));
    EXPECT_EQ(table.size(), 4u);  // Hello, C#, naïve, it's
}

}  // namespace
}  // namespace veltrana::learning::user_tables
