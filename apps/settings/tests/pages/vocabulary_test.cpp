/*
 * Checks the vocabulary page against a small word book written to a scratch directory and a
 * hand-made timeline, with today fixed at 2025-03-08. SetUp writes the file, loads it into the
 * state and installs the build callback, but draws no frame. Tests of clicks and pictures call
 * frame() themselves, while those of counts, paging and day steps call the page's helper functions
 * directly on the state.
 */
#include "page_host.hpp"
#include "tessaline-i18n/catalog.hpp"
#include "veltrana-learning/vocabulary_book/file.hpp"
#include "veltrana-testing/scratch.hpp"
#include "view/pages/vocabulary/day_view.hpp"
#include "view/pages/vocabulary/page.hpp"
#include "view/pages/vocabulary/words.hpp"

namespace veltrana::settings::view::testing {
namespace {

namespace vp = pages::vocabulary;
namespace voc = settings::vocabulary;
using core::Language;
using namespace std::chrono;

// Builds an English timeline record. The date is rebuilt part by part because the record uses the
// date library's types, which don't convert from those of std::chrono. Hour and minute are
// narrowed to a byte without a check, so callers pass real clock values.
voc::TimelineRecord record(year_month_day day, unsigned hour, unsigned minute, std::string chinese, std::string word,
                           std::string reading = "") {
    voc::TimelineRecord r;
    r.time.date = date::year_month_day{date::year{static_cast<int>(day.year())},
                                       date::month{static_cast<unsigned>(day.month())},
                                       date::day{static_cast<unsigned>(day.day())}};
    r.time.hour = static_cast<std::uint8_t>(hour);
    r.time.minute = static_cast<std::uint8_t>(minute);
    r.language = Language::English;
    r.phrase = std::move(chinese);
    r.translation = std::move(word);
    r.reading = std::move(reading);
    return r;
}

struct VocabularyPage : PageTest {
    veltrana::testing::ScratchDir dir;
    platform::config::Config config;
    Notice notice;
    std::optional<voc::VocabularyState> state;
    std::optional<tessaline::text_field::TextFieldState> search = tessaline::text_field::TextFieldState{};

    void SetUp() override {
        tessaline::i18n::catalog::set_locale("zh-Hans");
        config.general.learning_language = "en";
        // The header line has to come first, followed by one tab-separated line per word. Three
        // words are English and one is Japanese, so a count for English that ignores the language
        // would give 4 and not 3.
        std::string book(learning::vocabulary_book::file::header_line());
        book +=
            "en\tserendipity\t1\t0\t0\t2025-03-08\t2025-03-08\t0\t意外发现\tIt was pure serendipity that we met.\n"
            "en\tubiquitous\t5\t3\t1\t2025-02-20\t2025-03-07\t0\t无处不在的\t\n"
            "en\tephemeral\t9\t2\t0\t2025-01-02\t2025-03-06\t1\t短暂的\tFame is ephemeral.\n"
            "ja\t猫\t1\t0\t0\t2025-03-08\t2025-03-08\t0\t猫\t\n";
        // Must happen before the load in the next statement, which reads this same file.
        veltrana::testing::write_text(dir / "user-vocab.tsv", book);
        state = voc::VocabularyState::create(learning::vocabulary_book::VocabularyBook::load(dir / "user-vocab.tsv"),
                                             Language::English, year{2025} / 3 / 8);
        // Records run from oldest to newest, and DaySteps relies on that when it cuts the list to
        // its first entry. No record falls on 3/7.
        state->timeline = {record(year{2025} / 3 / 6, 21, 40, "这种快乐是短暂的", "ephemeral"),
                           record(year{2025} / 3 / 8, 9, 5, "手机已经无处不在", "ubiquitous"),
                           record(year{2025} / 3 / 8, 14, 30, "纯属意外发现", "serendipity"),
                           record(year{2025} / 3 / 8, 14, 52, "无处不在的广告", "ubiquitous")};
        // Differs from the timeline on purpose-built days: 3/7 is active but has no record, and
        // 3/6 has a record but isn't listed here.
        state->active_days = {sys_days{year{2025} / 3 / 7}, sys_days{year{2025} / 3 / 8}};
        app->build = [this](ui::FrameScene& f, const Look& look, const Messages& m) {
            return vp::build(f, look,
                             vp::PageState{config, state ? &*state : nullptr, search ? &*search : nullptr, notice,
                                           1064, 14},
                             m);
        };
        height = 2600;
    }
};

TEST_F(VocabularyPage, WordListAsksForItsChanges) {
    frame();
    click(ui::key::derive(0, "vocabulary-known", "serendipity"));
    click(ui::key::derive(0, "vocabulary-remove", "ubiquitous"));
    // The number sent is not always the child's index: child 2 of the sort choices sends 2, while
    // child 1 of the languages also sends 2.
    click(ui::key::child_at(ui::key::derive(0, "vocabulary-sort"), 2));
    click(ui::key::child_at(ui::key::derive(0, "vocabulary-language"), 1));
    click(ui::key::derive(0, "vocabulary-export", "Anki"));
    click(ui::key::derive(0, "vocabulary-clear"));
    EXPECT_EQ(app->said, (std::vector<std::string>{"vocabulary known serendipity true", "vocabulary remove ubiquitous",
                                                    "vocabulary sort 2", "vocabulary language 2", "vocabulary export 1",
                                                    "vocabulary clear"}));
}

TEST_F(VocabularyPage, CountsAndSummary) {
    tessaline::i18n::catalog::set_locale("en");
    const auto* ubiquitous = state->book.get(Language::English, "ubiquitous");
    // Stops the test here if the word is missing, before the pointer is dereferenced.
    ASSERT_NE(ubiquitous, nullptr);
    // The counts 5, 3 and 1 come straight from the word's line in the book, and 3/7 is the later
    // of its two dates.
    EXPECT_EQ(vp::words::counts_line(*ubiquitous), "Seen 5 times · Committed 3 times · Typed directly 1 times · Last 3/7");
    // Of the three English words, serendipity alone was first seen within the last week; the
    // others date from 2025-02-20 and 2025-01-02.
    EXPECT_EQ(vp::words::summary(*state), "English: 3 words, 1 new to you, 1 first seen in the last 7 days");
    state->set_language(Language::German);
    EXPECT_EQ(vp::words::summary(*state), "German: no records yet");
}

// Pages hold 50 words and are numbered from 0. No words still make one page, 51 words make two,
// and a page past the end falls back to the last one: page 5 of 120 words shows page 2 of 3.
TEST_F(VocabularyPage, Paging) {
    const struct {
        std::uint64_t page, items, shown, pages;
    } cases[] = {{0, 0, 0, 1}, {0, 50, 0, 1}, {0, 51, 0, 2}, {5, 120, 2, 3}, {1, 120, 1, 3}};
    for (const auto& c : cases) {
        EXPECT_EQ(vp::page_of(c.page, c.items), std::make_pair(c.shown, c.pages)) << c.page << " " << c.items;
    }
}

// Steps go between days that have records, whatever active_days says: from 3/8 the previous day is
// 3/6, not 3/7. A day without records can still be selected, and 3/7 has a neighbour on both
// sides. At either end the missing step is an empty optional.
TEST_F(VocabularyPage, DaySteps) {
    const struct {
        year_month_day day;
        std::optional<year_month_day> previous, next;
    } cases[] = {
        {year{2025} / 3 / 8, year{2025} / 3 / 6, std::nullopt},
        {year{2025} / 3 / 6, std::nullopt, year{2025} / 3 / 8},
        {year{2025} / 3 / 7, year{2025} / 3 / 6, year{2025} / 3 / 8},
    };
    for (const auto& c : cases) {
        state->selected_day = c.day;
        const auto around = vp::neighbour_days(*state);
        EXPECT_EQ(around.previous, c.previous);
        EXPECT_EQ(vp::next_target(*state), c.next);
    }
    // Past the last recorded day the next button goes to today.
    state->timeline.resize(1);
    // Only the record of 3/6 is left, so nothing recorded follows 3/7 and the step leads to today,
    // 3/8.
    state->selected_day = year{2025} / 3 / 7;
    EXPECT_EQ(vp::next_target(*state), year{2025} / 3 / 8);
}

TEST_F(VocabularyPage, Pictures) {
    frame();
    shoot("vocabulary-words.png");
    state->view = voc::VocabularyView::Timeline;
    state->clear_armed = true;
    frame();
    shoot("vocabulary-timeline.png");
    tessaline::i18n::catalog::set_locale("en");
    // A day without records, so the timeline is drawn empty.
    state->selected_day = year{2025} / 3 / 7;
    app->dark = true;
    frame();
    shoot("vocabulary-empty-day-dark.png");
    // Returns to the locale of SetUp for the last picture and for whatever runs next.
    tessaline::i18n::catalog::set_locale("zh-Hans");
    config.general.learning_language = "OFF";
    app->dark = false;
    height = 600;
    frame();
    shoot("vocabulary-off.png");
}

}  // namespace
}  // namespace veltrana::settings::view::testing
