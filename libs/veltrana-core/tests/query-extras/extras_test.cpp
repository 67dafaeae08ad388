// Interjections, shortcut results, time keywords and UUIDs at their places,
// and what an unreadable clock or a failing random source leaves out.

#include "veltrana-core/engine/extras.hpp"

#include "veltrana-core/engine/engine.hpp"
#include "veltrana-core/engine/query/modes.hpp"
#include "veltrana-core/shortcut/calendar.hpp"
#include "veltrana-core/shortcut/dispatch.hpp"

#include "veltrana-base/clock/clock.hpp"
#include "veltrana-base/log/capture.hpp"
#include "veltrana-dictionary/dictionary.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <string>
#include <vector>

namespace veltrana::core::engine::extras {
namespace {

using ::testing::HasSubstr;
namespace calendar = shortcut::calendar;
namespace vclock = base::clock;

// Checks where extra candidates land in a list and when they are left out. Most tests build a list
// from plain texts, run fill_extras or time_candidates at a fixed moment and compare the texts in
// order. Time and randomness are replaced where a result must be exact: a manual clock under a
// scoped override, or a callable that fills the byte span. The last test uses the system's own
// source, so it can check only form and distinctness.
Engine make_engine() {
    auto dict = dictionary::Dictionary::parse_text("你\tni\t1\n");
    EXPECT_TRUE(dict.ok());
    return Engine::create(std::move(*dict));
}

// One fixed moment, 14:05 on 1 May 2024, so that expected dates and times are the same on every
// run.
calendar::LocalDateTime may_day() {
    using namespace std::chrono;
    return calendar::local_at(sys_days{year{2024} / 5 / 1} + hours{14} + minutes{5}, nullptr);
}

// The default kind matters: tests tell added entries from original ones by Shortcut against
// Chinese.
Candidate make(std::string text, CandidateKind kind = CandidateKind::Chinese) {
    Candidate c;
    c.text = std::move(text);
    c.kind = kind;
    return c;
}

std::vector<Candidate> list_of(std::initializer_list<const char*> texts) {
    std::vector<Candidate> out;
    for (const char* t : texts) out.push_back(make(t));
    return out;
}

std::vector<std::string> texts(const std::vector<Candidate>& candidates) {
    std::vector<std::string> out;
    for (const Candidate& c : candidates) out.push_back(c.text);
    return out;
}

TEST(Interjections, GoToTheirPlaces) {
    struct Case {
        const char* name;
        const char* typed;
        bool shuangpin;
        bool zhuyin;
        std::vector<Candidate> list;
        std::vector<std::string> want;
    };
    // The lists cover an interjection that is absent, too far back or already far enough forward.
    // In the fourth-place case 嗯 moves from index 3 to index 0 and is not duplicated; with an
    // empty list 噷 takes index 0, as there is no second place.
    const std::vector<Case> cases = {
        {"hng leads", "hng", false, false, list_of({"a", "b"}), {"哼", "a", "b"}},
        {"hng not under shuangpin", "hng", true, false, list_of({"a"}), {"a"}},
        {"ng leads", "ng", false, false, list_of({"a"}), {"嗯", "a"}},
        {"ng second under shuangpin", "ng", true, false, list_of({"a", "b"}), {"a", "嗯", "b"}},
        {"ng moves up from position 3", "ng", false, false, list_of({"a", "b", "c", "嗯"}), {"嗯", "a", "b", "c"}},
        {"ng already first stays", "ng", false, false, list_of({"嗯", "a"}), {"嗯", "a"}},
        {"hm second", "hm", false, false, list_of({"a", "b"}), {"a", "噷", "b"}},
        {"hm at the end of a short list", "hm", false, false, {}, {"噷"}},
        {"hm earlier stays", "hm", false, false, list_of({"噷", "a"}), {"噷", "a"}},
        {"none under zhuyin", "ng", false, true, list_of({"a"}), {"a"}},
        {"other text", "nga", false, false, list_of({"a"}), {"a"}},
    };
    // An empty layout will do, because the cases depend on a layout being set and not on its keys.
    const auto layout = std::make_shared<const shuangpin::Layout>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine e = make_engine();
        if (c.shuangpin) e.shuangpin_layout = layout;
        e.zhuyin = c.zhuyin;
        // Works on a copy, since the original list is needed below to tell added entries from
        // moved ones.
        std::vector<Candidate> list = c.list;
        fill_extras(e, list, c.typed, may_day());
        EXPECT_EQ(texts(list), c.want);
        // A new interjection is a Shortcut; a moved one keeps its kind.
        for (const Candidate& cand : list) {
            const bool added = std::none_of(c.list.begin(), c.list.end(),
                                            [&](const Candidate& o) { return o.text == cand.text; });
            EXPECT_EQ(cand.kind, added ? CandidateKind::Shortcut : CandidateKind::Chinese) << cand.text;
        }
    }
}

TEST(ShortcutResults, ThreeAfterTheFirstCandidateAndTheRestAtTheEnd) {
    Engine e = make_engine();
    // The expected texts come from the evaluator itself at the same moment, so this test fixes
    // their places and not their wording.
    const std::vector<std::string> dates = shortcut::evaluate("rq", U'v', may_day(), true);
    // More than three are required, or there would be no rest to look for at the end of the list.
    ASSERT_GT(dates.size(), 3u);
    std::vector<Candidate> list = list_of({"日期", "如期"});
    fill_extras(e, list, "rq", may_day());
    std::vector<std::string> want = {"日期", dates[0], dates[1], dates[2], "如期"};
    want.insert(want.end(), dates.begin() + 3, dates.end());
    EXPECT_EQ(texts(list), want);
    EXPECT_EQ(list[1].kind, CandidateKind::Shortcut);

    // An empty list takes them from its start.
    std::vector<Candidate> empty;
    // Without a first candidate to stay behind, the results are not split and keep their own
    // order.
    fill_extras(e, empty, "rq", may_day());
    EXPECT_EQ(texts(empty), dates);
}

TEST(TimeKeywords, FollowTheFirstKeywordAmongTheFirstFiveCandidates) {
    const std::vector<std::string> clock = shortcut::time_keyword("时间", may_day());
    // Guards clock[2] and begin() + 3 below; exactly three texts would simply leave an empty rest.
    ASSERT_GE(clock.size(), 3u);

    // The keyword sits third, which shows that the times follow the keyword and not the first
    // candidate.
    std::vector<Candidate> list = list_of({"事件", "实践", "时间", "世间"});
    time_candidates(list, may_day());
    std::vector<std::string> want = {"事件", "实践", "时间", clock[0], clock[1], clock[2], "世间"};
    want.insert(want.end(), clock.begin() + 3, clock.end());
    EXPECT_EQ(texts(list), want);

    // Emoji are skipped without counting; a sixth word is not looked at.
    std::vector<Candidate> late = list_of({"a", "b", "c", "d", "e", "时间"});
    // The emoji moves 时间 to index 6, but it remains the sixth counted word and so out of reach.
    late.insert(late.begin() + 1, make("😀", CandidateKind::Emoji));
    const auto before = texts(late);
    time_candidates(late, may_day());
    EXPECT_EQ(texts(late), before);

    std::vector<Candidate> fifth = list_of({"a", "b", "c", "d", "时间"});
    // Here 时间 is at index 5 yet only fifth without the emoji, so it is still found.
    fifth.insert(fifth.begin() + 1, make("😀", CandidateKind::Emoji));
    time_candidates(fifth, may_day());
    // The list held six entries before the call, so more than six means that times were added.
    EXPECT_GT(fifth.size(), 6u);

    // A list with a shortcut already, or no time, gets nothing.
    std::vector<Candidate> shortcut = list_of({"时间"});
    shortcut.push_back(make("1+1", CandidateKind::Shortcut));
    time_candidates(shortcut, may_day());
    // The size is unchanged: the keyword is present, but the existing shortcut stops the times.
    EXPECT_EQ(shortcut.size(), 2u);
    std::vector<Candidate> no_time = list_of({"时间"});
    time_candidates(no_time, std::nullopt);
    EXPECT_EQ(no_time.size(), 1u);
}

TEST(Clock, AClockThatCannotBeReadSkipsTheTimeExtrasOnly) {
    // Opened before the clock is read, so that the warning checked further down is captured.
    base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
    vclock::ManualClock before_1970(vclock::WallTime{} - std::chrono::hours(1));
    {
        // Lives only in this block, so the override has ended before the second clock is
        // installed.
        vclock::ScopedOverride use(before_1970);
        EXPECT_FALSE(read_local_time());
        Engine e = make_engine();
        CandidateList list = list_of({"a"});
        // This overload is given no moment and depends on the clock. ng still gets its
        // interjection, while rq adds nothing to the same list.
        fill_extras(e, list, "ng");
        fill_extras(e, list, "rq");
        EXPECT_EQ(texts(list.all()), (std::vector<std::string>{"嗯", "a"}));
        // All the UUID forms drop out together, including the random ones that carry no time.
        EXPECT_TRUE(query::modes::uuid_candidates().empty());
    }
    EXPECT_THAT(capture.text(), HasSubstr("WARN veltrana_core::engine::extras: 系统时间读不出来"));

    vclock::ManualClock may(vclock::WallTime{std::chrono::seconds(1714572300)});
    vclock::ScopedOverride use(may);
    const auto now = read_local_time();
    ASSERT_TRUE(now);
    EXPECT_EQ(now->unix_seconds, 1714572300);
}

// Letters of the other case fail, and so do hyphens, which callers therefore strip first.
bool hex_digits(std::string_view text, bool upper) {
    return std::all_of(text.begin(), text.end(), [&](char c) {
        return (c >= '0' && c <= '9') || (upper ? (c >= 'A' && c <= 'F') : (c >= 'a' && c <= 'f'));
    });
}

std::string without_hyphens(std::string text) {
    std::erase(text, '-');
    return text;
}

TEST(Uuid, FourFormsOfAVersion4AndAVersion7) {
    // Keeps counting across calls, so each output byte shows which random byte it came from: the
    // version 4 value uses 00 to 0f and the version 7 value 10 to 19.
    std::uint8_t next = 0;
    auto counting = [&](std::span<std::uint8_t> out) {
        for (auto& b : out) b = next++;
        return true;
    };
    // 2024-05-01T14:05:00.123Z.
    const vclock::WallTime at{std::chrono::milliseconds(1714572300123)};
    const auto got = uuid_texts(counting, at);
    ASSERT_TRUE(got);
    ASSERT_EQ(got->size(), 4u);
    const std::vector<std::string>& t = *got;
    // Two bytes differ from the plain count: 06 becomes 46 for version 4, and 08 becomes 88 for
    // the variant bits.
    EXPECT_EQ(t[0], "00010203-0405-4607-8809-0a0b0c0d0e0f");
    EXPECT_EQ(t[2], "00010203-0405-4607-8809-0A0B0C0D0E0F");
    EXPECT_EQ(t[3], "000102030405460788090a0b0c0d0e0f");
    // 1714572300123 ms is 0x018f34790f5b.
    EXPECT_EQ(t[1], "018f3479-0f5b-7011-9213-141516171819");
    EXPECT_EQ(t[0].size(), 36u);
    EXPECT_EQ(t[1].size(), 36u);
    EXPECT_EQ(t[2].size(), 36u);
    EXPECT_EQ(t[3].size(), 32u);
}

TEST(Uuid, ASourceThatFailsOrATimeOutOfRangeGivesNone) {
    base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
    auto failing = [](std::span<std::uint8_t>) { return false; };
    auto zeros = [](std::span<std::uint8_t> out) {
        std::fill(out.begin(), out.end(), 0);
        return true;
    };
    // The time is valid here, so the missing result is due to the source alone.
    EXPECT_FALSE(uuid_texts(failing, vclock::WallTime{std::chrono::seconds(1)}));
    EXPECT_THAT(capture.text(), HasSubstr("系统随机源不可用，不提供 UUID"));
    // The boundary is exact: 1 ms before the epoch gives nothing, while the epoch itself is
    // accepted with the same source.
    EXPECT_FALSE(uuid_texts(zeros, vclock::WallTime{} - std::chrono::milliseconds(1)));
    EXPECT_TRUE(uuid_texts(zeros, vclock::WallTime{}));
}

TEST(Uuid, TheSystemSourceGivesFreshIdentifiers) {
    std::set<std::string> seen;
    for (int round = 0; round < 2; ++round) {
        const std::vector<std::string> t = query::modes::uuid_candidates();
        ASSERT_EQ(t.size(), 4u);
        EXPECT_TRUE(hex_digits(without_hyphens(t[0]), false)) << t[0];
        // Index 14 follows eight digits, a hyphen, four digits and a hyphen, and holds the
        // version.
        EXPECT_EQ(t[0][14], '4');
        EXPECT_EQ(t[1][14], '7');
        // Index 19 holds the variant: its top two bits are 10, which leaves 8, 9, a or b.
        EXPECT_NE(std::string_view("89ab").find(t[1][19]), std::string_view::npos);
        EXPECT_TRUE(hex_digits(without_hyphens(t[2]), true)) << t[2];
        EXPECT_EQ(without_hyphens(t[0]), t[3]);
        // Only the first two are collected, as the others repeat t[0] in another form. Two rounds
        // of two must give four different texts.
        seen.insert(t[0]);
        seen.insert(t[1]);
    }
    EXPECT_EQ(seen.size(), 4u);
}

}  // namespace
}  // namespace veltrana::core::engine::extras
