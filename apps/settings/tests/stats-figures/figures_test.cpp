/*
 * Checks how usage figures are put together from the files in the records and resources folders.
 * past_day joins two days into 24 slots ending at the current hour, level_table::parse reads the
 * word levels, and load_figures combines the hourly rows, the API totals and the vocabulary. The
 * Figures fixture writes small files into a scratch folder and then loads them with a fixed day
 * and hour, so no result depends on the clock. Files must be written before load(), since each
 * call reads them anew.
 */
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <string>
#include <vector>

#include "stats/figures.hpp"
#include "veltrana-translate/level_table_text.hpp"
#include "tessaline-i18n/catalog.hpp"
#include "veltrana-testing/scratch.hpp"

namespace stats = veltrana::settings::stats;
namespace voc = veltrana::settings::vocabulary;
namespace level_table = veltrana::translate::level_table;
using namespace std::chrono;

namespace {

TEST(PastDay, SlotsRunFromTheHourAfterNow) {
    // The values name their own source: 1xx is yesterday's hour xx and 2xx is today's, so a wrong
    // slot shows which day and hour it came from.
    std::array<int, 24> yesterday{};
    std::array<int, 24> today{};
    for (int h = 0; h < 24; ++h) {
        yesterday[h] = 100 + h;
        today[h] = 200 + h;
    }
    const struct {
        unsigned hour;
        std::array<int, 3> first, last;
    } cases[] = {
        // At 00:xx the first 23 slots are yesterday's hours 1 to 23.
        {0, {101, 102, 103}, {122, 123, 200}},
        {23, {200, 201, 202}, {221, 222, 223}},
        {9, {110, 111, 112}, {207, 208, 209}},
    };
    // For hour 9, slots 0 to 13 are yesterday's 10:00 to 23:00 and slots 14 to 23 are today's 0:00
    // to 9:00. For hour 23 nothing of yesterday is left.
    for (const auto& c : cases) {
        const auto slots = stats::past_day<int>(yesterday, today, c.hour);
        // The extra parentheses keep the preprocessor from splitting the array at its commas into
        // several macro arguments.
        EXPECT_EQ((std::array<int, 3>{slots[0], slots[1], slots[2]}), c.first) << c.hour;
        EXPECT_EQ((std::array<int, 3>{slots[21], slots[22], slots[23]}), c.last) << c.hour;
    }
}

TEST(LevelTable, Parse) {
    // Each word maps to the index of its level in the levels list, and counts runs parallel to
    // that list. The cases also cover a line ending in CR LF, a last line without a line break,
    // and an empty level name after a trailing tab.
    const struct {
        const char* text;
        std::vector<std::string> levels;
        std::vector<std::size_t> counts;
        std::vector<std::pair<std::string, std::size_t>> words;
    } cases[] = {
        // Without a header the levels come in order of first appearance.
        {"apple\tA1\nzebra\tB2\nbanana\tA1\n", {"A1", "B2"}, {2, 1}, {{"apple", 0}, {"zebra", 1}, {"banana", 0}}},
        {"# levels\tA1\tA2\nx\tA2\r\ny\tA1", {"A1", "A2"}, {1, 1}, {{"x", 1}, {"y", 0}}},
        // "# levels" with a blank or nothing after it is a comment.
        {"# levels A1\n# levels\nx\tA1\n", {"A1"}, {1}, {{"x", 0}}},
        // Everything after the first tab names the level.
        {"# levels\tA1\nx\tA1\tB\n", {"A1", "A1\tB"}, {0, 1}, {{"x", 1}}},
        // A word listed twice ends in the later level, counted once for the first.
        {"x\tA\nx\tB\n", {"A", "B"}, {1, 0}, {{"x", 1}}},
        // A later header resets the counts; earlier words keep their numbers.
        {"x\tA\ny\tB\n# levels\tC\nz\tC\n", {"C"}, {1}, {{"x", 0}, {"y", 1}, {"z", 0}}},
        {"# levels\tA\t\n", {"A", ""}, {0, 0}, {}},
    };
    for (const auto& c : cases) {
        auto table = level_table::parse(c.text);
        // The ASSERT ends the test here on a parse error, because the lines below dereference the
        // result.
        ASSERT_TRUE(table) << c.text;
        EXPECT_EQ(table->levels, c.levels) << c.text;
        EXPECT_EQ(table->level_sizes, c.counts) << c.text;
        // The size check catches surplus words; at() below throws for a missing one.
        EXPECT_EQ(table->words.size(), c.words.size()) << c.text;
        for (const auto& [word, level] : c.words) EXPECT_EQ(table->words.at(word), level) << c.text << word;
    }
}

TEST(LevelTable, LineWithoutTabFails) {
    const struct {
        const char* text;
        std::size_t line;
    } cases[] = {{"# c\n\n# levels\tA\n   \n", 4}, {"x\tA\nlonely", 2}, {"lonely\n", 1}};
    for (const auto& c : cases) {
        auto table = level_table::parse(c.text);
        ASSERT_FALSE(table) << c.text;
        EXPECT_EQ(table.error().line, c.line) << c.text;
        // The message holds a backslash and a t as two characters, not a tab.
        EXPECT_EQ(table.error().message, "expected `word\\tlevel`");
    }
}

// Gives each test its own scratch folder and an English locale, which the vocabulary test needs
// for the language names.
class Figures : public ::testing::Test {
protected:
    void SetUp() override { tessaline::i18n::catalog::set_locale("en"); }
    void TearDown() override { tessaline::i18n::catalog::set_locale("zh-Hans"); }

    veltrana::testing::ScratchDir dir;

    // Paths given to write() must start with these subfolder names, or load() will not find the
    // files.
    voc::Folders folders() const { return {dir / "records", dir / "downloads", dir / "resources"}; }
    void write(const std::string& relative, std::string_view text) { veltrana::testing::write_text(dir / relative, text); }
    // Day and hour are passed in and the config has just the learning language changed, so a test
    // controls everything through its arguments and its files.
    stats::UsageFigures load(std::string_view language, year_month_day today, unsigned hour) {
        veltrana::platform::config::Config config;
        config.general.learning_language = std::string(language);
        return stats::load_figures(config, folders(), today, hour);
    }
};

TEST_F(Figures, PastDayAcrossALeapDay) {
    // The first three columns are day, hour and Han characters. The two rows for 29 February 23:00
    // must be added up, 4 + 3 = 7, and 28 February lies outside the past 24 hours but still counts
    // as a day.
    write("records/usage-hourly.tsv",
          "2024-02-28\t23\t9\t0\t0\t1\t0\t0\t0\t0\t0\t0\n"
          "2024-02-29\t5\t1\t0\t0\t1\t0\t0\t0\t0\t0\t0\n"
          "2024-02-29\t23\t4\t0\t0\t1\t0\t0\t0\t0\t0\t0\n"
          "2024-02-29\t23\t3\t0\t0\t1\t0\t0\t0\t0\t0\t0\n"
          "2024-03-01\t0\t2\t0\t0\t1\t0\t0\t0\t0\t0\t0\n");
    write("records/api-usage-hourly.tsv",
          "2024-02-29\t23\t2\t1\t10\t20\t30\n"
          "2024-03-01\t0\t1\t0\t5\t5\t10\n"
          "2024-03-01\t0\t1\t0\t5\t5\t10\n");
    // At hour 0, slots 0 to 22 are 1:00 to 23:00 of the day before, which is 29 February in a leap
    // year, and slot 23 is today's first hour.
    const auto f = load("en", year{2024} / 3 / 1, 0);
    EXPECT_EQ(f.input_hours[22].han_chars, 7u);  // 29 February, 23:00
    EXPECT_EQ(f.input_hours[4].han_chars, 1u);   // 29 February, 05:00
    EXPECT_EQ(f.input_hours[23].han_chars, 2u);  // today, 00:00
    EXPECT_EQ(f.input_days.size(), 3u);
    // All rows of the day together: 1 + 4 + 3.
    EXPECT_EQ(f.input_days.at(year{2024} / 2 / 29).han_chars, 8u);
    EXPECT_EQ(f.input_today, year{2024} / 3 / 1);
    EXPECT_EQ(f.input_hour, 0u);
    EXPECT_EQ(f.api_hours[22], (stats::ApiHourRow{2, 1, 10, 20, 30}));
    // Two equal rows for the same hour are added field by field, not treated as one.
    EXPECT_EQ(f.api_hours[23], (stats::ApiHourRow{2, 0, 10, 10, 20}));
    EXPECT_EQ(f.api_days.size(), 2u);
    EXPECT_TRUE(f.api_loaded);  // a missing totals file is all zeros
}

TEST_F(Figures, DamagedTotalsKeepTheHourlyRows) {
    write("records/api-usage.json", "{ not json");
    write("records/api-usage-hourly.tsv", "2025-03-08\t10\t3\t1\t10\t20\t30\n");
    // Slot 23 is 12:00, so 10:00 is slot 21. The broken totals file clears api_loaded but does not
    // make the load fail.
    const auto f = load("en", year{2025} / 3 / 8, 12);
    EXPECT_FALSE(f.api_loaded);
    EXPECT_EQ(f.api_days.at(year{2025} / 3 / 8).requests, 3u);
    EXPECT_EQ(f.api_hours[21].requests, 3u);  // 10:00 is three slots before 12:00
}

TEST_F(Figures, Vocabulary) {
    // The sixth and seventh columns are the first and last day a word was seen. zebra was last
    // seen today but first seen in January, which separates the two dates in the recent count
    // below.
    write("records/user-vocab.tsv",
          "en\tapple\t3\t1\t0\t2025-03-08\t2025-03-08\t0\t\t\n"
          "en\tzebra\t1\t0\t0\t2025-01-01\t2025-03-08\t0\t\t\n"
          "vi\tmèo\t1\t0\t1\t2025-03-08\t2025-03-08\t1\t\t\n");
    write("resources/assets/levels/levels-en.tsv", "# levels\tA1\tB2\napple\tA1\nbanana\tA1\nzebra\tB2\n");

    // With learning switched off there is no vocabulary at all, unlike a missing level table,
    // which just leaves the levels empty.
    EXPECT_FALSE(load("off", year{2025} / 3 / 8, 12).vocabulary);

    const auto en = load("en", year{2025} / 3 / 8, 12);
    ASSERT_TRUE(en.vocabulary);
    EXPECT_EQ(en.vocabulary->language_name, "English");
    EXPECT_EQ(en.vocabulary->stats.total, 2u);
    // One word counts as mastered although the known column is 0 in both English rows, so the mark
    // is not the only way to get there.
    EXPECT_EQ(en.vocabulary->stats.mastered, 1u);
    // Recent goes by the first day seen: apple counts and zebra does not.
    EXPECT_EQ(en.vocabulary->stats.recent, 1u);
    ASSERT_EQ(en.vocabulary->stats.levels.size(), 2u);
    EXPECT_EQ(en.vocabulary->stats.levels[0].name, "A1");
    // size is the number of words in the table, apple and banana, while total counts those of them
    // in the user's book, here apple alone.
    EXPECT_EQ(en.vocabulary->stats.levels[0].size, 2u);
    EXPECT_EQ(en.vocabulary->stats.levels[0].total, 1u);
    EXPECT_EQ(en.vocabulary->stats.levels[1].total, 1u);

    // No table for Vietnamese: the counts without levels.
    const auto vi = load("vi", year{2025} / 3 / 8, 12);
    ASSERT_TRUE(vi.vocabulary);
    EXPECT_EQ(vi.vocabulary->language_name, "Vietnamese");
    EXPECT_EQ(vi.vocabulary->stats.total, 1u);
    EXPECT_EQ(vi.vocabulary->stats.used, 1u);
    EXPECT_TRUE(vi.vocabulary->stats.levels.empty());
    EXPECT_EQ(level_table::file_name(veltrana::core::Language::Vietnamese), "levels-vi.tsv");

    // A table that does not parse is left out without a message.
    write("resources/assets/levels/levels-en.tsv", "apple\tA1\nbroken line\n");
    // The table is read again on this call, so the rewritten file takes effect. One bad line drops
    // all levels, even the valid one before it, and the word counts stay.
    const auto broken = load("en", year{2025} / 3 / 8, 12);
    ASSERT_TRUE(broken.vocabulary);
    EXPECT_TRUE(broken.vocabulary->stats.levels.empty());
    EXPECT_EQ(broken.vocabulary->stats.total, 2u);
}

}  // namespace
