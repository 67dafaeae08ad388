/*
 * Checks the two memories the engine keeps between commits: recent text per application, and the
 * chain linking one committed word to the next. The history tests that depend on time install a
 * manual clock through a scoped override, so pauses are exact and nothing waits. The chain tests
 * feed texts and words in sequence and compare the lists returned or kept after each step, so the
 * order of calls within a test matters.
 */
#include "veltrana-core/engine/session.hpp"

#include "veltrana-base/clock/clock.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace veltrana::core::engine;
using veltrana::base::clock::ManualClock;
using veltrana::base::clock::ScopedOverride;
using namespace std::chrono_literals;

using Texts = std::vector<std::string>;

TEST(History, ExpiresAfterThePauseAndStartsAfresh) {
    ManualClock clock;
    ScopedOverride use(clock);
    History h;
    h.set_app("notepad");
    h.push("你好");
    // A pause of exactly 60 seconds still keeps the text; one second more drops it.
    clock.advance(60s);
    EXPECT_EQ(h.recent_text(10), "你好");
    clock.advance(1s);
    EXPECT_EQ(h.recent_text(10), "");
    // Pushing after the expiry starts a new text instead of appending, so the result is 世界 and not
    // 你好世界.
    h.push("世界");
    EXPECT_EQ(h.recent_text(10), "世界");
}

TEST(History, SettingZeroNeverExpires) {
    ManualClock clock;
    ScopedOverride use(clock);
    History h;
    // No expiry value means no limit, so even a day's pause keeps the text.
    h.set_expiry(std::nullopt);
    h.push("你好");
    clock.advance(24h);
    EXPECT_EQ(h.recent_text(10), "你好");
}

TEST(History, KeepsTheLastCharactersAndAllOfAShortText) {
    History h;
    std::string long_text;
    // Of 300 characters the last 256 are kept, so the first 44 must go. Those are exactly the 甲,
    // and finding one later would show a limit that is too high.
    for (int i = 0; i < 300; ++i) long_text += (i < 44 ? "甲" : "乙");
    h.push(long_text);
    const std::string kept = h.recent_text(1000);
    // Each of these characters takes three bytes in UTF-8, so 256 characters are the last 768
    // bytes.
    EXPECT_EQ(kept, std::string(long_text.end() - 256 * 3, long_text.end()));
    EXPECT_EQ(kept.find("甲"), std::string::npos);
    EXPECT_EQ(h.recent_text(2), "乙乙");
    EXPECT_EQ(h.recent_text(0), "");
    // An empty text adds no entry.
    h.push("");
    EXPECT_EQ(h.entries().size(), 1u);
}

TEST(History, EachApplicationHasItsOwnTextAndTheOldestOfSeventeenGoes) {
    ManualClock clock;
    ScopedOverride use(clock);
    History h;
    for (int i = 0; i < 17; ++i) {
        h.set_app("app" + std::to_string(i));
        h.push("字");
        // The step gives each application its own time, so that app0 is clearly the oldest when
        // the seventeenth one arrives.
        clock.advance(1s);
    }
    EXPECT_EQ(h.entries().size(), History::max_apps);
    EXPECT_FALSE(h.entries().contains("app0"));
    EXPECT_TRUE(h.entries().contains("app1"));
    h.set_app("app16");
    EXPECT_EQ(h.recent_text(5), "字");
    h.set_app("unknown");
    EXPECT_EQ(h.recent_text(5), "");
}

TEST(CommitChain, PushRecentFollowsTheBudget) {
    CommitChain chain;
    EXPECT_EQ(chain.push_recent("A", 4), Texts{});
    EXPECT_EQ(chain.push_recent("B", 4), Texts{"AB"});
    EXPECT_EQ(chain.push_recent("C", 4), (Texts{"ABC", "BC"}));
    EXPECT_EQ(chain.push_recent("D", 4), (Texts{"ABCD", "BCD", "CD"}));
    // The budget counts characters. EF takes two of the four, which leaves room for C and D, so A
    // and B drop out. The results are the joined endings of at least two texts, longest first.
    EXPECT_EQ(chain.push_recent("EF", 4), (Texts{"CDEF", "DEF"}));
    EXPECT_EQ(chain.code_texts, (Texts{"C", "D", "EF"}));
}

TEST(CommitChain, ATextOverTheBudgetEmptiesTheRun) {
    CommitChain chain;
    chain.push_recent("甲", 2);
    // Three characters cannot fit a budget of two even alone, so nothing is kept, not even the
    // earlier 甲.
    EXPECT_EQ(chain.push_recent("乙丙丁", 2), Texts{});
    EXPECT_TRUE(chain.code_texts.empty());
}

TEST(CommitChain, RecordKeepsTheLastTwoWords) {
    CommitChain chain;
    chain.push_recent("甲", 4);
    const std::vector<std::string> none;
    const std::vector<std::string> syllables{"ni"};
    // Without syllables the run of code texts survives; the next record has syllables and clears
    // it.
    chain.record("一", none, false);
    EXPECT_EQ(chain.code_texts, Texts{"甲"});
    chain.record("你", syllables, true);
    EXPECT_TRUE(chain.code_texts.empty());
    EXPECT_EQ(chain.before_previous, "一");
    ASSERT_TRUE(chain.previous);
    EXPECT_EQ(chain.previous->text, "你");
    EXPECT_TRUE(chain.continues);
    ASSERT_EQ(chain.pieces.size(), 2u);
    EXPECT_EQ(chain.pieces[1], (CommitChain::Piece{"你", {"ni"}}));
}

TEST(CommitChain, ResetAndClearLinksForgetWhatTheyShould) {
    CommitChain chain;
    chain.begin("nihao");
    chain.edits = 3;
    chain.push_recent("甲", 4);
    chain.record("你", std::vector<std::string>{}, true);
    chain.record("好", std::vector<std::string>{}, true);

    // Works on a copy, so that reset() below starts from the same filled chain.
    CommitChain cleared = chain;
    cleared.clear_links();
    EXPECT_FALSE(cleared.continues);
    EXPECT_TRUE(cleared.pieces.empty());
    EXPECT_EQ(cleared.edits, 3u);
    EXPECT_EQ(cleared.code_texts, Texts{"甲"});
    EXPECT_TRUE(cleared.previous);
    EXPECT_TRUE(cleared.before_previous);

    chain.reset();
    CommitChain expected;
    // The start input is the one thing reset() leaves; everything else must equal a new chain.
    expected.start_input = "nihao";
    EXPECT_EQ(chain, expected);

    chain.edits = 2;
    chain.begin("zhong");
    EXPECT_EQ(chain.start_input, "zhong");
    EXPECT_EQ(chain.edits, 0u);
}

}  // namespace
