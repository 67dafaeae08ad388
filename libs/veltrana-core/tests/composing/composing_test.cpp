/*
 * Drives the engine through the keys of a typing session and checks what it commits and what it
 * remembers: punctuation mapping, single characters, raw letters, Backspace, typing time and
 * automatic spaces. The state that links these is the digit flag, the quote toggles, the edit
 * snapshots of recent commits, the held selections in front of the composition, and the log
 * buffer. Each test builds its own Rig, so nothing carries over, and reads the effects from the
 * engine's public fields or from the recording log and store. Tests about time install a manual
 * clock before the rig.
 */
#include "fakes.hpp"

#include "veltrana-core/engine/composing.hpp"

#include "veltrana-base/clock/clock.hpp"
#include "veltrana-base/text/utf8.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace veltrana::core::engine {
namespace {

using test::Rig;
using ::testing::ElementsAre;

// Encodes one code point as UTF-8, so that a failing table row can be named in the trace.
std::string text_of(char32_t c) {
    std::string out;
    base::text::append_utf8(out, c);
    return out;
}

TEST(Punctuation, EveryKeyOfTheTable) {
    struct Case {
        char32_t key;
        // nullopt means the engine does not map the key, which differs from mapping it to some
        // text.
        std::optional<std::string_view> text;
    };
    const Case cases[] = {
        {U'!', "！"},  {U'$', "￥"}, {U'(', "（"}, {U')', "）"}, {U',', "，"}, {U'.', "。"},
        {U':', "："},  {U';', "；"}, {U'<', "《"}, {U'>', "》"}, {U'?', "？"}, {U'[', "【"},
        {U'\\', "、"}, {U']', "】"}, {U'^', "……"}, {U'_', "——"}, {U'`', "·"}, {U'{', "「"},
        {U'}', "」"},  {U'~', "～"},
        // Left as typed: the other ASCII marks, letters, digits, space, non-ASCII.
        {U'#', std::nullopt}, {U'%', std::nullopt}, {U'&', std::nullopt}, {U'*', std::nullopt},
        {U'+', std::nullopt}, {U'-', std::nullopt}, {U'/', std::nullopt}, {U'=', std::nullopt},
        {U'@', std::nullopt}, {U'|', std::nullopt}, {U'a', std::nullopt}, {U'Z', std::nullopt},
        {U'7', std::nullopt}, {U' ', std::nullopt}, {U'，', std::nullopt}, {U'\x7f', std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(text_of(c.key));
        // A new rig per key keeps the digit flag and the toggles from leaking into the next row.
        Rig rig;
        const auto got = rig.engine.map_punctuation(c.key);
        if (c.text) {
            EXPECT_EQ(got, std::string(*c.text));
        } else {
            EXPECT_EQ(got, std::nullopt);
        }
    }
}

// After a digit the stop is left alone, so "1.5" can be typed. Mapping any other mark, or the stop
// itself, clears the flag: in "1.." the first stop stays and the second becomes "。", and in "1,."
// the comma has already cleared it.
TEST(Punctuation, FullStopAfterADigitStaysHalfWidthOnce) {
    struct Case {
        std::u32string keys;  // commit_char for digits, map_punctuation for the rest
        std::vector<std::optional<std::string>> mapped;
    };
    const Case cases[] = {
        {U"1.", {std::nullopt}},
        {U"1,.", {"，", "。"}},
        {U"1..", {std::nullopt, "。"}},
        {U".", {"。"}},
    };
    for (const Case& c : cases) {
        Rig rig;
        std::vector<std::optional<std::string>> got;
        // Digits only set up the flag and add nothing to the results, so the expected list has one
        // entry per punctuation key, not one per key.
        for (char32_t k : c.keys) {
            if (k >= U'0' && k <= U'9') {
                rig.engine.commit_char(k);
            } else {
                got.push_back(rig.engine.map_punctuation(k));
            }
        }
        EXPECT_EQ(got, c.mapped);
    }
}

// A digit typed through type_char counts just like one sent by commit_char, and a following letter
// clears the flag again.
TEST(Punctuation, TypedDigitSetsTheFlagToo) {
    Rig rig;
    rig.engine.type_char(U'3');
    EXPECT_TRUE(rig.engine.last_char_digit);
    EXPECT_EQ(rig.engine.map_punctuation(U'.'), std::nullopt);
    rig.engine.type_char(U'a');
    EXPECT_FALSE(rig.engine.last_char_digit);
}

TEST(Punctuation, QuotesAlternateAndSurviveCompositionResets) {
    Rig rig;
    std::vector<std::optional<std::string>> doubles;
    for (int i = 0; i < 4; ++i) {
        doubles.push_back(rig.engine.map_punctuation(U'"'));
        rig.type("ni");
        // Composing and resetting between the quotes shows that the toggle belongs to the text
        // being written, not to one composition.
        rig.engine.reset_composition();
    }
    EXPECT_THAT(doubles, ElementsAre("“", "”", "“", "”"));
    EXPECT_EQ(rig.engine.map_punctuation(U'\''), "‘");
    // The two toggles are independent.
    EXPECT_EQ(rig.engine.map_punctuation(U'"'), "“");
    EXPECT_EQ(rig.engine.map_punctuation(U'\''), "’");
}

TEST(Punctuation, HalfWidthSymbolStaysAndKeepsTheDigitFlag) {
    Rig rig;
    // A symbol listed here is turned down before the digit flag is touched. That is why the full
    // stop after "5`" still stays half-width, unlike the one after a mapped comma.
    rig.engine.half_width_symbols = {U'`'};
    rig.engine.commit_char(U'5');
    EXPECT_EQ(rig.engine.map_punctuation(U'`'), std::nullopt);
    EXPECT_TRUE(rig.engine.last_char_digit);
    EXPECT_EQ(rig.engine.map_punctuation(U'.'), std::nullopt);
}

// A mapped mark is treated as a commit: it ends the aux code and goes into the snapshots, the log
// buffer and the history. For an unmapped key the engine returns nothing and commits no text, so
// the older snapshots no longer describe what stands before the caret and are dropped.
TEST(CommitPunctuation, RecordsTheMappedTextOrForgetsTheSnapshots) {
    Rig rig;
    rig.engine.aux_code_input = "ab";
    EXPECT_EQ(rig.engine.commit_punctuation(U','), "，");
    EXPECT_FALSE(rig.engine.aux_code_input);
    ASSERT_EQ(rig.engine.edit_snapshots.size(), 1u);
    EXPECT_EQ(rig.engine.edit_snapshots.back().text, "，");
    EXPECT_EQ(rig.engine.typed_log_buffer, "，");
    EXPECT_EQ(rig.engine.history.recent_text(10), "，");

    EXPECT_EQ(rig.engine.commit_punctuation(U'#'), std::nullopt);
    EXPECT_TRUE(rig.engine.edit_snapshots.empty());
    // The unmapped "#" is not added; the buffer holds only text the engine itself committed.
    EXPECT_EQ(rig.engine.typed_log_buffer, "，");
}

// Committed characters gather in a buffer that is written out as one record at 200. In private
// mode the buffer is emptied at the same point, but no record is written.
TEST(CommitChar, TheTwoHundredthCharacterFlushesOnePassthroughRecord) {
    for (bool private_field : {false, true}) {
        SCOPED_TRACE(private_field);
        Rig rig;
        rig.engine.set_private_mode(private_field);
        for (int i = 0; i < 199; ++i) rig.engine.commit_char(U'好');
        EXPECT_TRUE(rig.records("passthrough").empty());
        rig.engine.commit_char(U'好');
        EXPECT_TRUE(rig.engine.typed_log_buffer.empty());
        const auto records = rig.records("passthrough");
        if (private_field) {
            EXPECT_TRUE(records.empty());
        } else {
            ASSERT_EQ(records.size(), 1u);
            // The limit counts characters, not bytes: "好" takes three bytes in UTF-8, so this
            // record holds 600 bytes.
            EXPECT_EQ(base::text::count_scalars(records[0].fields["text"].get<std::string>()), 200u);
        }
        // The history still receives what was committed.
        EXPECT_FALSE(rig.engine.history.recent_text(5).empty());
    }
}

// Six commits leave "c" to "f"; the oldest snapshots fall off the front.
TEST(CommitChar, KeepsAtMostFourSnapshots) {
    Rig rig;
    for (char32_t c : std::u32string_view(U"abcdef")) rig.engine.commit_char(c);
    ASSERT_EQ(rig.engine.edit_snapshots.size(), 4u);
    EXPECT_EQ(rig.engine.edit_snapshots.front().text, "c");
    EXPECT_EQ(rig.engine.edit_snapshots.back().text, "f");
}

// Committing the letters as typed also teaches them as an English word, but only when they are two
// to fifteen letters long and, outside an English segment, are not complete pinyin. The commit
// itself is the same in all rows, learned or not.
TEST(CommitRaw, LearnsUnknownLettersAsAnEnglishWord) {
    struct Case {
        std::string_view keys;
        bool english_typing;
        bool learned;
    };
    const Case cases[] = {
        {"hello", false, true},
        {"nihao", false, false},     // complete pinyin
        {"x", false, false},         // a single letter never
        {"x", true, false},
        {"h3llo", false, false},     // not only letters
        {"zhongguo", true, true},    // an English segment takes the letters as they are
        {"abcdefghjklmnpqr", false, false},  // longer than 15
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        Rig rig;
        rig.type(c.keys);
        // Set after the keys, so all rows are typed in the same mode and only commit_raw sees the
        // difference.
        rig.engine.english_typing = c.english_typing;
        EXPECT_EQ(rig.engine.commit_raw(), c.keys);
        if (c.learned) {
            EXPECT_THAT(rig.store->english_words, ElementsAre(std::string(c.keys)));
        } else {
            EXPECT_TRUE(rig.store->english_words.empty());
        }
        EXPECT_TRUE(rig.engine.composition.empty());
        ASSERT_FALSE(rig.engine.edit_snapshots.empty());
        EXPECT_EQ(rig.engine.edit_snapshots.back().text, c.keys);
        const auto commits = rig.records("commit");
        // One record per raw commit, whether or not the word was learned, with the keys and the
        // text being equal.
        ASSERT_EQ(commits.size(), 1u);
        EXPECT_EQ(commits[0].fields["source"], "raw");
        EXPECT_EQ(commits[0].fields["keys"], std::string(c.keys));
        EXPECT_EQ(commits[0].fields["text"], std::string(c.keys));
    }
}

// Private mode and the learning switch each stop learning on their own; neither may change the
// text that is returned.
TEST(CommitRaw, PausedLearningLearnsNothingButStillCommits) {
    for (int variant = 0; variant < 2; ++variant) {
        Rig rig;
        if (variant == 0) rig.engine.set_private_mode(true);
        if (variant == 1) rig.engine.learning_off = true;
        rig.type("hello");
        EXPECT_EQ(rig.engine.commit_raw(), "hello");
        EXPECT_TRUE(rig.store->english_words.empty());
    }
}

// Held text comes first, then the typed keys with their capitals. The automatic space falls
// between "我们" and "Go2", where CJK meets a letter; none precedes "我们", since the snapshot before
// it ends in "用". The final "2" sets the digit flag.
TEST(CommitRaw, ShiftCapitalsHeldTextDigitFlagAndAutoSpace) {
    Rig rig;
    rig.engine.shift_letter_compose = true;
    rig.engine.auto_space = true;
    rig.engine.push_edit_snapshot(EditSnapshot::create("用"));
    HeldSelection held;
    held.candidate.text = "我们";
    held.input = "women";
    rig.engine.held_selections.push_back(held);
    rig.type("Go2");
    // The composition stores the shifted letter in lower case for lookup; the capital survives
    // only in the typed keys, which the raw commit uses.
    EXPECT_EQ(rig.engine.composition.text(), "go2");
    EXPECT_EQ(rig.engine.typed_keys_text(), "Go2");
    EXPECT_EQ(rig.engine.commit_raw(), "我们 Go2");
    EXPECT_TRUE(rig.engine.held_selections.empty());
    EXPECT_TRUE(rig.engine.last_char_digit);
}

// With no letters there is nothing to log as a raw commit, but the held text must still reach the
// host and not be lost.
TEST(CommitRaw, EmptyCompositionGivesTheHeldTextOnly) {
    Rig rig;
    HeldSelection held;
    held.candidate.text = "我们";
    rig.engine.held_selections.push_back(held);
    EXPECT_EQ(rig.engine.commit_raw(), "我们");
    EXPECT_TRUE(rig.records("commit").empty());
}

// An aux code can be present with letters, present but empty, or absent. With keep_empty, "ab"
// takes three Backspaces to end, passing through the empty state; without it, deleting the last
// letter ends the code at once.
TEST(Backspace, AuxCodeShrinksThenEmptiesThenEnds) {
    struct Case {
        bool keep_empty;
        std::vector<std::optional<std::string>> after;
    };
    const Case cases[] = {
        {true, {"a", "", std::nullopt}},
        {false, {"a", std::nullopt}},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.type("ni");
        rig.engine.aux_code_keep_empty = c.keep_empty;
        rig.engine.aux_code_input = "ab";
        std::vector<std::optional<std::string>> got;
        for (std::size_t i = 0; i < c.after.size(); ++i) {
            rig.engine.backspace();
            got.push_back(rig.engine.aux_code_input);
        }
        EXPECT_EQ(got, c.after);
        // The composition itself is untouched by aux-code deletions.
        EXPECT_EQ(rig.engine.composition.text(), "ni");
    }
}

// Backspace after a partial choice undoes the choice before it deletes any letter. The held input
// is put in front of "hao", its capital kept for display, and the cursor lands after all five
// letters.
TEST(Backspace, HeldSelectionGoesBackInFrontOfTheComposition) {
    Rig rig;
    rig.type("hao");
    HeldSelection held;
    held.candidate.text = "你";
    held.input = "Ni";
    rig.engine.held_selections.push_back(held);
    rig.engine.push_edit_snapshot(EditSnapshot::create("你"));
    rig.engine.commit_chain.code_texts = {"x"};
    rig.engine.backspace();
    EXPECT_TRUE(rig.engine.held_selections.empty());
    EXPECT_EQ(rig.engine.composition.text(), "nihao");
    EXPECT_EQ(rig.engine.composition.prefix_string(5), "Nihao");
    EXPECT_EQ(rig.engine.composition.cursor(), 5u);
    // The held "你" had its own snapshot, which is now marked as deleted by its one character, so
    // it no longer counts as standing text.
    EXPECT_EQ(rig.engine.edit_snapshots.back().deleted_chars, 1u);
    // The stored codes describe the run of commits before the undo and would be wrong after it.
    EXPECT_TRUE(rig.engine.commit_chain.code_texts.empty());
}

// The text from before the first deletion is kept, so a later commit can be compared with what was
// first typed. Every Backspace raises the edit count, but the second must not overwrite "nihao"
// with "niha".
TEST(Backspace, CharacterDeletionNotesTheRetypeText) {
    Rig rig;
    rig.type("nihao");
    rig.engine.commit_chain.code_texts = {"x"};
    rig.engine.backspace();
    EXPECT_EQ(rig.engine.composition.text(), "niha");
    EXPECT_EQ(rig.engine.retype_before, "nihao");
    EXPECT_TRUE(rig.engine.deleted_in_composition);
    EXPECT_EQ(rig.engine.commit_chain.edits, 1u);
    EXPECT_TRUE(rig.engine.commit_chain.code_texts.empty());
    rig.engine.backspace();
    EXPECT_EQ(rig.engine.retype_before, "nihao");  // only the first deletion counts
    EXPECT_EQ(rig.engine.commit_chain.edits, 2u);
    // A new composition forgets it.
    rig.engine.reset_composition();
    EXPECT_FALSE(rig.engine.retype_before);
}

// Separates state that belongs to one composition from state about the text already written.
// Clearing too much would, for example, turn the next closing quote into an opening one.
TEST(ResetComposition, ClearsTheCompositionKeepsWhatOutlivesIt) {
    Rig rig;
    rig.engine.commit_char(U'1');
    rig.engine.map_punctuation(U'"');
    rig.type("ni");
    rig.engine.aux_code_input = "";
    rig.engine.surrounding_text = "before";
    rig.engine.pages = 3;
    rig.engine.held_selections.push_back(HeldSelection{});
    // Committed while "ni" is still composing, so the buffer and snapshots have fresh content at
    // the moment of the reset.
    rig.engine.commit_char(U'x');
    rig.engine.reset_composition();
    EXPECT_TRUE(rig.engine.composition.empty());
    EXPECT_TRUE(rig.engine.held_selections.empty());
    EXPECT_FALSE(rig.engine.aux_code_input);
    EXPECT_FALSE(rig.engine.surrounding_text);
    EXPECT_FALSE(rig.engine.first_key_at);
    EXPECT_EQ(rig.engine.pages, 0u);
    EXPECT_EQ(rig.engine.composition_keys, 0u);
    // Kept: the quote toggle, the snapshots and the passthrough buffer.
    EXPECT_TRUE(rig.engine.double_quote_open);
    // One each for "1" and "x". The quote adds none, because map_punctuation only maps and leaves
    // the recording to commit_punctuation.
    EXPECT_EQ(rig.engine.edit_snapshots.size(), 2u);
    EXPECT_EQ(rig.engine.typed_log_buffer, "1x");
}

// type_text starts over and does not append: neither "abc" nor the held selection survives.
TEST(TypeText, ReplacesCompositionAndHeldSelections) {
    Rig rig;
    rig.type("abc");
    rig.engine.held_selections.push_back(HeldSelection{});
    rig.engine.type_text("nihao");
    EXPECT_EQ(rig.engine.composition.text(), "nihao");
    EXPECT_TRUE(rig.engine.held_selections.empty());
}

// An apostrophe separates syllables, so it needs a letter before it. Of "'xi''an" the leading one
// and the second of the pair are dropped.
TEST(TypeChar, ApostropheRefusedAtTheStartAndTwice) {
    Rig rig;
    rig.type("'xi''an");
    EXPECT_EQ(rig.engine.composition.text(), "xi'an");
}

// Capitals are folded only when the option is on and the segment is not English. The typed keys
// keep their case in every row, so no row loses what the user pressed.
TEST(TypeChar, ShiftedLetterComposesOnlyWhereItMay) {
    struct Case {
        bool compose;
        bool english;
        std::string_view keys;
        std::string_view text;
    };
    const Case cases[] = {
        {true, false, "Ni", "ni"},
        {false, false, "Ni", "Ni"},
        {true, true, "Ni", "Ni"},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.engine.shift_letter_compose = c.compose;
        rig.engine.english_typing = c.english;
        rig.type(c.keys);
        EXPECT_EQ(rig.engine.composition.text(), c.text);
        EXPECT_EQ(rig.engine.typed_keys_text(), c.keys);
    }
}

TEST(TypingTime, GapsOfFiveSecondsCountLongerOnesAreIdle) {
    base::clock::ManualClock clock;
    // Installed before the rig, so that the engine's time readings come from the manual clock.
    base::clock::ScopedOverride use(clock);
    Rig rig;
    rig.engine.type_char(U'n');
    clock.advance(std::chrono::seconds(2));
    rig.engine.type_char(U'i');
    clock.advance(std::chrono::seconds(6));
    rig.engine.type_char(U'h');
    clock.advance(std::chrono::seconds(5));
    rig.engine.type_char(U'a');
    // 2 seconds, then 0 for the gap of 6, then 5: a gap of exactly five seconds still counts in
    // full.
    EXPECT_EQ(rig.engine.typing_time, std::chrono::seconds(7));
    EXPECT_EQ(rig.engine.composition_keys, 4u);
    clock.advance(std::chrono::seconds(1));
    rig.engine.backspace();
    // A Backspace is a key too, so its gap of one second is added.
    EXPECT_EQ(rig.engine.typing_time, std::chrono::seconds(8));
    // One nanosecond over the limit makes the whole gap count as zero; it is not cut down to five
    // seconds. A negative gap also gives zero, so the total cannot shrink.
    EXPECT_EQ(composing::typing_gap(std::chrono::nanoseconds(5'000'000'001)), std::chrono::nanoseconds(0));
    EXPECT_EQ(composing::typing_gap(std::chrono::nanoseconds(-1)), std::chrono::nanoseconds(0));
}

TEST(TypingTime, NewCompositionRestartsTheCounters) {
    base::clock::ManualClock clock;
    base::clock::ScopedOverride use(clock);
    Rig rig;
    rig.type("ab");
    rig.engine.pages = 2;
    rig.engine.deleted_in_composition = true;
    // Emptied directly and not through reset_composition, so the old counters are still there.
    // type_char has to notice that it starts on an empty composition and restart them.
    rig.engine.composition = composition::Composition{};
    clock.advance(std::chrono::seconds(1));
    rig.engine.type_char(U'c');
    EXPECT_EQ(rig.engine.pages, 0u);
    EXPECT_FALSE(rig.engine.deleted_in_composition);
    EXPECT_EQ(rig.engine.composition_keys, 1u);
    EXPECT_EQ(rig.engine.first_key_at, clock.steady_now());
    // The gap since the last key still counts as typing.
    EXPECT_EQ(rig.engine.typing_time, std::chrono::seconds(1));
}

// Only the last character before and the first character of the new text decide. "-go" gets no
// space because it starts with a hyphen, and "，" does not count as CJK here, while kana does. "𠀀"
// lies outside the 16-bit range, so the check must work on whole code points.
TEST(AutoSpace, BetweenCjkAndAsciiLettersOrDigits) {
    struct Case {
        std::string_view before;
        std::string_view text;
        bool space;
    };
    const Case cases[] = {
        {"用", "Go", true},   {"Go", "写", true},  {"Go", "，", false}, {"用", "写", false},
        {"Go", "on", false},  {"3", "个", true},   {"の", "a", true},   {"用", "", false},
        {"用", "-go", false}, {"𠀀", "1", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.before) + "|" + std::string(c.text));
        Rig rig;
        rig.engine.auto_space = true;
        rig.engine.push_edit_snapshot(EditSnapshot::create(c.before));
        EXPECT_EQ(rig.engine.insert_auto_space(c.text), c.space);
        // An inserted space is recorded as a snapshot of its own, so the next check and later
        // Backspaces see it.
        EXPECT_EQ(rig.engine.edit_snapshots.back().text, c.space ? " " : std::string(c.before));
    }
}

TEST(AutoSpace, OffOrDeletedOrUnknownBeforeGivesNoSpace) {
    Rig off;
    off.engine.push_edit_snapshot(EditSnapshot::create("用"));
    EXPECT_FALSE(off.engine.insert_auto_space("Go"));

    // A fully deleted snapshot is passed over; a partly deleted one hides
    // the character before the caret.
    Rig skip;
    skip.engine.auto_space = true;
    skip.engine.push_edit_snapshot(EditSnapshot::create("用"));
    EditSnapshot gone = EditSnapshot::create("hello");
    // All five letters are gone, so the "用" beneath stands before the caret again and the space is
    // due.
    gone.deleted_chars = 5;
    skip.engine.push_edit_snapshot(gone);
    EXPECT_TRUE(skip.engine.insert_auto_space("Go"));

    Rig partly;
    partly.engine.auto_space = true;
    EditSnapshot half = EditSnapshot::create("你好");
    half.deleted_chars = 1;
    partly.engine.push_edit_snapshot(half);
    EXPECT_FALSE(partly.engine.insert_auto_space("Go"));

    // Without snapshots the host's text before the caret decides, while composing.
    Rig host;
    host.engine.auto_space = true;
    host.engine.surrounding_text = "我用";
    EXPECT_FALSE(host.engine.insert_auto_space("Go"));
    host.type("go");
    EXPECT_TRUE(host.engine.insert_auto_space("Go"));
}

// The host deletes from the end of the text, so deletions fill the newest snapshot first and then
// move to the one below: "吗" takes one, "你好" the next two. A count never exceeds the length of its
// snapshot.
TEST(HostBackspace, CountsDeletionsIntoTheNewestLiveSnapshot) {
    Rig rig;
    rig.engine.push_edit_snapshot(EditSnapshot::create("你好"));
    rig.engine.push_edit_snapshot(EditSnapshot::create("吗"));
    rig.engine.commit_chain.previous = CommitChain::Piece{"吗", {}};
    rig.engine.note_host_backspace();
    EXPECT_EQ(rig.engine.edit_snapshots[1].deleted_chars, 1u);
    // Fully deleting a snapshot resets the chain.
    EXPECT_FALSE(rig.engine.commit_chain.previous);
    rig.engine.note_host_backspace();
    EXPECT_EQ(rig.engine.edit_snapshots[0].deleted_chars, 1u);
    rig.engine.note_host_backspace();
    // All deleted: the snapshots stay for the next commit, which takes back
    // what a replaced one taught; more Backspaces change nothing in them.
    ASSERT_EQ(rig.engine.edit_snapshots.size(), 2u);
    EXPECT_EQ(rig.engine.edit_snapshots[0].deleted_chars, 2u);
    EXPECT_EQ(rig.engine.edit_snapshots[1].deleted_chars, 1u);
    rig.engine.note_host_backspace();
    EXPECT_EQ(rig.engine.edit_snapshots[0].deleted_chars, 2u);
    EXPECT_EQ(rig.engine.edit_snapshots[1].deleted_chars, 1u);
}

TEST(SurroundingText, ReplacesTheStoredText) {
    Rig rig;
    rig.engine.set_surrounding_text("abc");
    EXPECT_EQ(rig.engine.surrounding_text, "abc");
    // nullopt removes the stored text, so stale text from before cannot decide about a space.
    rig.engine.set_surrounding_text(std::nullopt);
    EXPECT_FALSE(rig.engine.surrounding_text);
}

}  // namespace
}  // namespace veltrana::core::engine
