/*
 * Checks that typing certain whole inputs appends extra candidates to a list that may already hold
 * some. Each test builds a list, passes it with the typed text and a fixed time to fill_extras,
 * which changes it in place, and then inspects the result. The expected calendar texts come from
 * the calendar functions called with that same time, so the tests cover the choice of words, their
 * order and their place, not their wording.
 */
#include "veltrana-core/engine/query/fill_extras.hpp"

#include "veltrana-core/shortcut/calendar.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace veltrana::core::engine::query::extras {
namespace {

// A fixed moment, 14:05:09 on 1 May 2024, keeps both sides of a comparison from straddling a
// change of second or day.
shortcut::calendar::LocalDateTime may_day() {
    shortcut::calendar::LocalDateTime now;
    now.date = {2024, 5, 1};
    now.hour = 14;
    now.minute = 5;
    now.second = 9;
    return now;
}

std::vector<std::string> texts(const std::vector<Candidate>& candidates) {
    std::vector<std::string> out;
    for (const auto& c : candidates) out.push_back(c.text);
    return out;
}

TEST(FillExtras, InitialsAskForTheirCalendarWordsBehindTheList) {
    namespace calendar = shortcut::calendar;
    struct Case {
        const char* typed;
        std::vector<std::string> want;
    };
    for (const Case& c : {Case{"rq", calendar::date_candidates(may_day())},
                          Case{"sj", calendar::clock_candidates(may_day())},
                          Case{"xq", calendar::weekday_words(may_day())}}) {
        SCOPED_TRACE(c.typed);
        std::vector<Candidate> list(1);
        list[0].text = "日期";
        fill_extras(list, c.typed, may_day());
        ASSERT_EQ(list.size(), 1 + c.want.size());
        EXPECT_EQ(list[0].text, "日期");
        for (std::size_t i = 0; i < c.want.size(); ++i) {
            EXPECT_EQ(list[i + 1].text, c.want[i]);
            EXPECT_EQ(list[i + 1].kind, CandidateKind::Shortcut);
        }
    }
}

TEST(FillExtras, UuidGivesFreshIdentifiersAndOtherTextsNothing) {
    std::vector<Candidate> list;
    fill_extras(list, "uuid", may_day());
    ASSERT_EQ(list.size(), 4u);
    // The usual text form has 32 hexadecimal digits and 4 hyphens.
    for (const auto& c : list) EXPECT_EQ(c.text.size(), 36u);

    std::vector<Candidate> none;
    // The match is on the whole text and on case: a prefix, a longer text and capitals add
    // nothing.
    for (const char* typed : {"", "r", "rqq", "nihao", "RQ"}) fill_extras(none, typed, may_day());
    EXPECT_TRUE(none.empty());
}

TEST(FillExtras, TextsAlreadyOfferedAreNotRepeated) {
    const auto dates = shortcut::calendar::date_candidates(may_day());
    ASSERT_FALSE(dates.empty());
    std::vector<Candidate> list(1);
    list[0].text = dates.front();
    fill_extras(list, "rq", may_day());
    const auto got = texts(list);
    EXPECT_EQ(std::count(got.begin(), got.end(), dates.front()), 1);
    // One entry was there before, and its twin among the dates is skipped, so the total equals the
    // number of dates, not one more.
    EXPECT_EQ(got.size(), dates.size());
}

}  // namespace
}  // namespace veltrana::core::engine::query::extras
