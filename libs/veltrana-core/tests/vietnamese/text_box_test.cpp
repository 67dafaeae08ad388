/*
 * Checks a text box that holds finished text followed by one word still being typed, which is
 * shown converted by the Telex rules. push_letter extends the word, append and replace_then_push
 * turn it into finished text, and pop_letter takes back a typed letter or, with no word open, a
 * finished character. A literal flag shows the word as typed until the next pop_letter.
 */
#include "veltrana-core/vietnamese/text_box.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

using veltrana::core::vietnamese::TextBox;

void type(TextBox& box, std::string_view letters) {
    // A failed ASSERT_TRUE leaves this helper but not the calling test, which goes on with fewer
    // letters in the box.
    for (char c : letters) ASSERT_TRUE(box.push_letter(static_cast<char32_t>(c)));
}

// The invariants that hold after every operation.
void expect_consistent(const TextBox& box) {
    EXPECT_EQ(box.display(), box.text() + box.converted());
    if (box.letters().empty()) {
        EXPECT_TRUE(box.converted().empty());
        EXPECT_FALSE(box.literal());
    }
}

TEST(TextBox, ConvertsTheCurrentWord) {
    TextBox box;
    type(box, "vieetj");
    EXPECT_EQ(box.letters(), "vieetj");
    EXPECT_EQ(box.converted(), "việt");
    EXPECT_EQ(box.display(), "việt");
    expect_consistent(box);
}

TEST(TextBox, OnlyAsciiLettersArePushed) {
    TextBox box;
    type(box, "ab");
    // A refused character must leave the open word as it was, so the state is compared after each
    // one.
    for (char32_t c : {U'1', U' ', U'é', U'中', U'\0'}) {
        EXPECT_FALSE(box.push_letter(c));
        EXPECT_EQ(box.letters(), "ab");
        EXPECT_EQ(box.converted(), "ab");
        EXPECT_EQ(box.display(), "ab");
        EXPECT_FALSE(box.literal());
    }
}

TEST(TextBox, WordsStartingWithWStayAsTyped) {
    // A leading w in either case turns conversion off for the whole word, so in Waas neither the
    // aa nor the s has its Telex effect.
    for (std::string_view letters : {"wow", "Waas", "www"}) {
        TextBox box;
        type(box, letters);
        EXPECT_EQ(box.converted(), letters);
    }
}

TEST(TextBox, DoubledToneKeyLeavesTheLetterOnce) {
    struct Case {
        std::string_view letters;
        std::string_view converted;
    };
    // The box goes further than the bare converter, which keeps ss and turns asss into ass: here a
    // run of one tone key leaves a single letter. Ss stays, as its two letters differ in case, and
    // aa still makes â.
    for (auto [letters, converted] : {Case{"ass", "as"}, Case{"ss", "s"}, Case{"xx", "x"}, Case{"SS", "S"},
                                      Case{"asss", "as"}, Case{"aa", "â"}, Case{"Ss", "Ss"}}) {
        TextBox box;
        type(box, letters);
        EXPECT_EQ(box.converted(), converted) << letters;
    }
}

TEST(TextBox, KeepTypedLetters) {
    TextBox box;
    EXPECT_FALSE(box.keep_typed_letters());  // no word
    type(box, "b");
    EXPECT_FALSE(box.keep_typed_letters());  // conversion equals the letters
    // These letters join the b already there, so the word is baans.
    type(box, "aans");
    EXPECT_EQ(box.converted(), "bấn");
    EXPECT_TRUE(box.keep_typed_letters());
    EXPECT_TRUE(box.literal());
    EXPECT_EQ(box.display(), "baans");
    EXPECT_FALSE(box.keep_typed_letters());  // a second Escape
    // A letter typed now is added unconverted: literal stays set.
    type(box, "f");
    EXPECT_EQ(box.converted(), "baansf");
    // Backspace clears literal and converts again.
    EXPECT_TRUE(box.pop_letter());
    EXPECT_FALSE(box.literal());
    EXPECT_EQ(box.converted(), "bấn");
    expect_consistent(box);
}

TEST(TextBox, PopLetter) {
    TextBox box;
    EXPECT_FALSE(box.pop_letter());
    type(box, "vieet");
    // While a word is open, a typed letter goes rather than a shown one: vieet becomes viee, which
    // shows as viê.
    EXPECT_TRUE(box.pop_letter());
    EXPECT_EQ(box.converted(), "viê");
    // Without a piece, append moves the converted form, not the typed letters, into the finished
    // text and adds the character behind it.
    ASSERT_TRUE(box.append(std::nullopt, U' '));
    EXPECT_EQ(box.text(), "viê ");
    // With no current word the finished text loses whole characters.
    EXPECT_TRUE(box.pop_letter());
    EXPECT_EQ(box.text(), "viê");
    EXPECT_TRUE(box.pop_letter());
    EXPECT_EQ(box.text(), "vi");
    EXPECT_EQ(box.display(), "vi");
    EXPECT_TRUE(box.pop_letter());
    EXPECT_TRUE(box.pop_letter());
    EXPECT_FALSE(box.pop_letter());
    expect_consistent(box);
}

TEST(TextBox, Append) {
    TextBox box;
    type(box, "xin");
    ASSERT_TRUE(box.append(std::nullopt, U' '));
    type(box, "chaof");
    ASSERT_TRUE(box.append(std::nullopt, U'！'));
    EXPECT_EQ(box.text(), "xin chào！");
    EXPECT_EQ(box.display(), "xin chào！");
    expect_consistent(box);
    // No piece and no current word: nothing happens, the character is lost.
    EXPECT_FALSE(box.append(std::nullopt, U'.'));
    EXPECT_EQ(box.text(), "xin chào！");
    // A given piece replaces the current word.
    type(box, "ban");
    // The converted word would have been "ban", since no tone key was typed; the piece takes its
    // place instead of being added after it.
    ASSERT_TRUE(box.append("bạn", U' '));
    EXPECT_EQ(box.text(), "xin chào！bạn ");
    EXPECT_FALSE(box.append("", U' '));
}

TEST(TextBox, ReplaceThenPushTakesASuggestionOfTheWholeDisplay) {
    TextBox box;
    type(box, "xin");
    ASSERT_TRUE(box.append(std::nullopt, U' '));
    type(box, "chaof");
    ASSERT_TRUE(box.append(std::nullopt, U' '));
    type(box, "ba");
    // Finished text and open word are both replaced. append would have kept "xin chào " and
    // repeated the words of the suggestion behind it.
    ASSERT_TRUE(box.replace_then_push("xin chào bạn", U' '));
    EXPECT_EQ(box.text(), "xin chào bạn ");
    EXPECT_TRUE(box.letters().empty());
    EXPECT_EQ(box.display(), "xin chào bạn ");
    EXPECT_FALSE(box.replace_then_push("", U' '));
    expect_consistent(box);
}

TEST(TextBox, OverlongWordsAreShownAsTyped) {
    TextBox box;
    // One letter past the limit. Shorter runs are altered by the rules (aaa becomes aa), so
    // getting the run back whole shows that conversion was skipped.
    std::string letters(TextBox::max_converted_letters + 1, 'a');
    type(box, letters);
    EXPECT_EQ(box.converted(), letters);
}

}  // namespace
