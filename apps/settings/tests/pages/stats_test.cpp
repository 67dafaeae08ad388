/*
 * Checks the statistics page with no figures, with made-up figures on its input and cloud tabs,
 * and with an unreadable usage file. The fixture hands the page a pointer to its optional figures,
 * null while there are none. SetUp draws no frame, so a test fills figures and tab first and then
 * calls frame().
 */
#include "page_host.hpp"
#include "stats/figures.hpp"
#include "tessaline-i18n/catalog.hpp"
#include "view/pages/stats/page.hpp"
#include "view/pages/stats/sample.hpp"

namespace veltrana::settings::view::testing {
namespace {

namespace sp = pages::stats;
using namespace std::chrono;

struct StatsPage : PageTest {
    std::optional<stats::StatsFigures> figures;
    std::uint8_t tab = 0;

    void SetUp() override {
        tessaline::i18n::catalog::set_locale("zh-Hans");
        app->build = [this](ui::FrameScene& f, const Look& look, const Messages& m) {
            // The pointer is taken anew at each build, so replacing figures between frames is
            // enough to change what the page draws.
            return sp::build(f, look, sp::PageState{figures ? &*figures : nullptr, tab, 1064}, m);
        };
        height = 3000;
    }

    // A month of typing up to 2025-03-08, 14:00.
    static stats::StatsFigures sample() {
        stats::UsageFigures f;
        f.today = f.input_today = year{2025} / 3 / 8;
        f.hour = f.input_hour = 14;
        const sys_days today{f.today};
        // Steps by 2 after each day with d % 7 == 3, so offsets 4, 11, 18 and so on up to 298 have
        // no row. The days have regular gaps.
        for (int d = 0; d < 300; d += (d % 7 == 3 ? 2 : 1)) {
            stats::InputHourRow r;
            // Stays between 20 and 919, so no row is empty. Day 0 gives 20 and day 25 gives 925 %
            // 900 + 20 = 45.
            r.han_chars = static_cast<std::uint64_t>((d * 37) % 900 + 20);
            r.chinese_words = r.han_chars / 2;
            r.english_words = static_cast<std::uint64_t>(d % 13);
            r.typed_han_chars = r.han_chars;
            r.typing_ms = r.han_chars * 700;
            r.picks = r.chinese_words;
            // Multiplies before dividing to keep the integer result close: day 1 has 57
            // characters, 28 picks and 28 * 4 / 5 = 22 first picks.
            r.first_picks = r.picks * 4 / 5;
            r.keys = r.han_chars * 3;
            // Day arithmetic needs sys_days, as year_month_day can't subtract days. Offset 8
            // crosses the month and gives 2025-02-28.
            f.input_days[year_month_day{today - days{d}}] = r;
        }
        for (unsigned k = 0; k < 24; ++k) f.input_hours[k].han_chars = (k * 53) % 140;
        learning::vocabulary_book::VocabularyStats v;
        v.total = 1234;
        v.mastered = 300;
        v.committed = 88;
        v.used = 12;
        v.recent = 40;
        // The levels agree with the totals above: 500 + 734 = 1234 words, 200 + 100 = 300 mastered
        // and 50 + 38 = 88 committed. Change both together.
        v.levels = {{"A1", 800, 500, 200, 50}, {"B2", 2400, 734, 100, 38}};
        f.vocabulary = stats::VocabularyFigures{"英语", v};
        f.api_loaded = true;
        f.api_totals.requests = 5;
        f.api_totals.responses = 3;
        f.api_totals.failures = 1;
        f.api_totals.total_tokens = 123456;
        return stats::StatsFigures{f};
    }
};

TEST_F(StatsPage, EmptyBeforeTheFirstVisit) {
    // Starts at a value the page won't give, so the 0 below proves that the build ran and
    // succeeded.
    std::size_t children = 99;
    app->build = [&](ui::FrameScene& f, const Look& look, const Messages& m) {
        auto built = sp::build(f, look, sp::PageState{nullptr, 0, 1064}, m);
        if (built) children = built->size();
        return built;
    };
    frame();
    EXPECT_EQ(children, 0u);
}

TEST_F(StatsPage, TabsAskForTheirTab) {
    figures = sample();
    frame();
    click(ui::key::child_at(ui::key::derive(0, "stats-tab"), 1));
    // The click is only recorded as a line and the fixture's tab stays 0, so the input charts are
    // still the ones to be found below.
    EXPECT_EQ(app->said, std::vector<std::string>{"stats tab 1"});
    const ui::Interaction& seen = host.interaction();
    EXPECT_NE(seen.find_entry(ui::key::derive(0, "input-days")), nullptr);
    EXPECT_NE(seen.find_entry(ui::key::derive(0, "input-hours")), nullptr);
}

TEST_F(StatsPage, SampleFiguresFillBothTabs) {
    figures = stats::StatsFigures{offscreen::sample::usage_figures(year{2025} / 3 / 8, 14)};
    tab = 1;
    frame();
    const ui::Interaction& seen = host.interaction();
    EXPECT_NE(seen.find_entry(ui::key::derive(0, "cloud-days")), nullptr);
    EXPECT_NE(seen.find_entry(ui::key::derive(0, "cloud-hours")), nullptr);
    shoot("stats-cloud-sample.png");
    tab = 0;
    frame();
    shoot("stats-input-sample.png");
    // The cloud tab when the usage file can't be read.
    figures->figures.api_loaded = false;
    tab = 1;
    app->dark = true;
    frame();
    shoot("stats-cloud-unreadable-dark.png");
}

TEST_F(StatsPage, Pictures) {
    figures = sample();
    frame();
    shoot("stats-input.png");
    tab = 1;
    frame();
    shoot("stats-cloud.png");
    // Goes back to the input tab before the figures are emptied; otherwise the last picture would
    // show the cloud tab.
    tab = 0;
    figures = stats::StatsFigures{};
    // The new figures hold no rows, but the page is still given a date for today.
    figures->figures.input_today = year{2025} / 3 / 8;
    app->dark = true;
    frame();
    shoot("stats-empty-dark.png");
}

}  // namespace
}  // namespace veltrana::settings::view::testing
