/*
 * Drives pairs and pair_quote through sequences of typed marks and checks both the returned
 * outcome and the PairState carried between calls. An opening mark yields a pair and leaves its
 * closing mark pending; typing that closing mark next is skipped and removes it. Most tests list
 * their steps for run, which feeds them in order to one state, so a later step depends on what the
 * earlier ones left pending.
 */
#include "veltrana-core/punctuation/pairs.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace veltrana::core::punctuation {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Kind = PairOutcome::Kind;

PairOutcome pass() { return {}; }
PairOutcome skip(char32_t mark) { return {Kind::Skip, mark, {}, false}; }
PairOutcome pair(std::string text) { return {Kind::Pair, 0, std::move(text), true}; }

struct Step {
    std::string_view typed;
    bool auto_pair;
    PairOutcome expected;
};

// Runs the steps through one state, each with pair_quote or pairs.
void run(PairState& state, std::vector<Step> steps, bool quotes) {
    for (const auto& step : steps) {
        PairOutcome got = quotes ? pair_quote(state, step.typed, step.auto_pair) : pairs(state, step.typed, step.auto_pair);
        EXPECT_EQ(got, step.expected) << step.typed;
        // The flag describes the latest step alone: a pass or skip after a pair must clear it.
        EXPECT_EQ(state.paired, step.expected.kind == Kind::Pair) << step.typed;
    }
}

TEST(Pairs, EveryOpeningMarkBringsItsClosingMark) {
    const std::pair<std::string_view, std::string_view> table[] = {
        {"(", "()"}, {"[", "[]"}, {"{", "{}"}, {"\"", "\"\""}, {"‘", "‘’"}, {"“", "“”"}, {"〈", "〈〉"},
        {"《", "《》"}, {"「", "「」"}, {"『", "『』"}, {"【", "【】"}, {"〔", "〔〕"}, {"（", "（）"},
    };
    for (auto [open, both] : table) {
        PairState state;
        EXPECT_EQ(pairs(state, open, true), pair(std::string(both))) << open;
        // One mark is pending even for the ASCII double quote, whose opening and closing marks are
        // the same.
        EXPECT_EQ(state.pending.size(), 1u);
    }
    EXPECT_EQ(closing_mark(U'《'), U'》');
    EXPECT_EQ(closing_mark(U'》'), std::nullopt);
}

TEST(Pairs, TheClosingMarkIsSwallowedOnce) {
    PairState state;
    // The first 》 uses up the pending entry, so the second finds nothing to match and passes as
    // ordinary text.
    run(state, {{"《", true, pair("《》")}, {"》", true, skip(U'》')}, {"》", true, pass()}}, false);
    EXPECT_THAT(state.pending, IsEmpty());
}

TEST(Pairs, WithoutAutoPairingOpeningPassesButAPendingMarkIsStillSwallowed) {
    PairState state;
    // 【 passes without becoming pending; otherwise 】 would be the most recent mark and 》 would no
    // longer match.
    run(state, {{"《", true, pair("《》")}, {"【", false, pass()}, {"》", false, skip(U'》')}}, false);
    EXPECT_THAT(state.pending, IsEmpty());
}

TEST(Pairs, OnlyTheMostRecentPendingMarkIsSwallowed) {
    PairState state;
    // Pending marks behave as a stack. With ] on top, ) passes and leaves both entries in place,
    // so closing in the order ] then ) still works.
    run(state, {{"(", true, pair("()")}, {"[", true, pair("[]")}, {")", true, pass()}}, false);
    EXPECT_THAT(state.pending, ElementsAre(U')', U']'));
    run(state, {{"]", true, skip(U']')}, {")", true, skip(U')')}}, false);
    EXPECT_THAT(state.pending, IsEmpty());
}

TEST(Pairs, AtMostSixteenMarksArePending) {
    PairState state;
    EXPECT_EQ(pairs(state, "(", true).kind, Kind::Pair);
    // Together with the ( above this makes seventeen pairs. The last still pairs, and room is made
    // by dropping the oldest entry, the ), which is why only ] remains.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(pairs(state, "[", true).kind, Kind::Pair);
    EXPECT_EQ(state.pending.size(), max_pending);
    EXPECT_THAT(state.pending, ::testing::Each(U']'));
}

TEST(Pairs, TheAsciiDoubleQuoteClosesItself) {
    PairState state;
    // The pending mark has to be looked at before the opening one: checked the other way round,
    // the second quote would open another pair instead of being skipped.
    run(state, {{"\"", true, pair("\"\"")}, {"\"", true, skip(U'"')}, {"\"", true, pair("\"\"")}}, false);
    EXPECT_THAT(state.pending, ElementsAre(U'"'));
}

TEST(Pairs, TextsOfOtherThanOneCharacterPass) {
    // Invalid bytes (an encoded surrogate, a value above U+10FFFF, a cut
    // sequence) are no character and never match a pending mark.
    const std::string_view texts[] = {"", "……", "()", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE3\x80", "\x7F"};
    for (std::string_view text : texts) {
        PairState state;
        // A mark is already pending so that a wrongly decoded text would show up as a skip or a
        // changed list.
        state.pending = {U'》'};
        EXPECT_EQ(pairs(state, text, true), pass()) << text;
        EXPECT_THAT(state.pending, ElementsAre(U'》'));
    }
    PairState state;
    state.pending = {U'》'};
    // The explicit length makes this a text of one NUL character; a plain literal would end at the
    // NUL and repeat the empty case.
    EXPECT_EQ(pairs(state, std::string_view("\0", 1), true), pass());
    EXPECT_THAT(state.pending, ElementsAre(U'》'));
}

TEST(PairQuote, AClosingQuoteWithNothingToCloseOpensAPair) {
    PairState state;
    // The typed mark is ”, yet the outcome is the whole pair “”, and double_open stays set until
    // the next ” is skipped.
    run(state, {{"”", true, pair("“”")}}, true);
    EXPECT_TRUE(state.double_open);
    run(state, {{"”", true, skip(U'”')}}, true);
    EXPECT_FALSE(state.double_open);
    EXPECT_THAT(state.pending, IsEmpty());
}

TEST(PairQuote, SingleQuotesAlternateToo) {
    PairState state;
    // After the skip the state is closed again, so ‘ opens a new pair just as ’ did at first.
    // Single and double quotes keep separate flags.
    run(state, {{"’", true, pair("‘’")}, {"’", true, skip(U'’')}, {"‘", true, pair("‘’")}}, true);
    EXPECT_TRUE(state.single_open);
    EXPECT_FALSE(state.double_open);
}

TEST(PairQuote, WithoutAutoPairingQuotesAreLeftAlone) {
    PairState state;
    // Neither flag may change here, or a later quote would be taken as closing a pair that was
    // never inserted.
    run(state, {{"”", false, pass()}, {"’", false, pass()}}, true);
    EXPECT_FALSE(state.double_open);
    EXPECT_FALSE(state.single_open);
}

TEST(PairQuote, AQuoteInsideBracketsOpensANestedPair) {
    PairState state;
    // pair_quote handles brackets as well. The first ” does not match the pending 》 and so opens a
    // pair above it; the second matches its own mark, which uncovers 》 for the last step.
    run(state, {{"《", true, pair("《》")}, {"”", true, pair("“”")}, {"”", true, skip(U'”')}, {"》", true, skip(U'》')}},
        true);
    EXPECT_THAT(state.pending, IsEmpty());
}

}  // namespace
}  // namespace veltrana::core::punctuation
