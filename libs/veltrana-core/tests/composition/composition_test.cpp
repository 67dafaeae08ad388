/*
 * Takes a Composition through typing, cursor moves, deletion and partial commits, and checks its
 * text, cursor, capital marks and single_chars flag. typed() builds most starting states through
 * insert_char, which leaves the cursor at the end, and expect_consistent() checks the rules that
 * tie the four together. Cursor and prefix lengths count bytes while marks count characters, hence
 * the multi-byte cases. The last test covers the text helpers alone.
 */
#include "veltrana-core/composition/composition.hpp"
#include "veltrana-core/composition/text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using veltrana::core::composition::Composition;
using Marks = std::vector<std::uint8_t>;

Composition typed(std::u32string_view keys) {
    Composition c;
    for (char32_t k : keys) c.insert_char(k);
    return c;
}

// Every operation must leave one mark per character and the cursor on a
// character boundary.
void expect_consistent(const Composition& c) {
    std::size_t chars = 0;
    for (unsigned char b : c.text()) {
        // UTF-8 continuation bytes have the form 10xxxxxx, so this counts lead bytes only: 你 has
        // three bytes and counts once.
        if ((b & 0xC0) != 0x80) ++chars;
    }
    EXPECT_EQ(c.capital_marks().size(), chars);
    ASSERT_LE(c.cursor(), c.text().size());
    if (c.cursor() < c.text().size()) {
        EXPECT_NE(static_cast<unsigned char>(c.text()[c.cursor()]) & 0xC0, 0x80);
    }
    if (c.text().empty()) {
        EXPECT_FALSE(c.single_chars());
    }
}

TEST(Composition, ApostropheRules) {
    Composition c;
    EXPECT_FALSE(c.insert_char(U'\''));
    EXPECT_TRUE(c.empty());
    c = typed(U"xi'");
    EXPECT_FALSE(c.insert_char(U'\''));
    EXPECT_EQ(c.text(), "xi'");
    c = typed(U"xi'an");
    // The new apostrophe would land just before the existing one, so the right neighbour matters
    // as well as the left one.
    c.set_cursor(2);
    EXPECT_FALSE(c.insert_char(U'\''));
    EXPECT_EQ(c.text(), "xi'an");
    c.set_cursor(0);
    EXPECT_FALSE(c.insert_char(U'\''));
    expect_consistent(c);
}

TEST(Composition, TextBeforeCursorIsWholeTextAtEitherEnd) {
    Composition c = typed(U"nihao");
    EXPECT_EQ(c.text_before_cursor(), "nihao");
    c.set_cursor(2);
    EXPECT_EQ(c.text_before_cursor(), "ni");
    c.set_cursor(0);
    EXPECT_EQ(c.text_before_cursor(), "nihao");
}

TEST(Composition, BackspaceAndFilter) {
    Composition c;
    EXPECT_FALSE(c.backspace());
    c = typed(U"ab");
    c.set_single_chars(true);
    c.set_cursor(0);
    EXPECT_FALSE(c.backspace());
    c.set_cursor(2);
    EXPECT_TRUE(c.backspace());
    // The flag outlives the first backspace because "a" remains. Removing that last letter clears
    // it, and an empty composition refuses to have it set again.
    EXPECT_TRUE(c.single_chars());
    EXPECT_TRUE(c.backspace());
    EXPECT_TRUE(c.empty());
    EXPECT_FALSE(c.single_chars());
    c.set_single_chars(true);
    EXPECT_FALSE(c.single_chars());
}

TEST(Composition, MultiByteCharactersKeepMarksAndCursorInStep) {
    Composition c = typed(U"a你b");
    EXPECT_EQ(c.cursor(), 5u);
    EXPECT_EQ(c.cursor_char_index(), 3u);
    c.set_cursor(3);  // inside 你
    EXPECT_EQ(c.cursor(), 1u);
    c.set_cursor(4);
    EXPECT_TRUE(c.backspace());
    EXPECT_EQ(c.text(), "ab");
    expect_consistent(c);
    c = typed(U"你好");
    // Byte 4 falls inside 好, which starts at 3, so the length is rounded down. drain_to(1)
    // likewise rounds to 0 and removes nothing.
    EXPECT_EQ(c.prefix_string(4), "你");
    Composition cut = c.truncated(4);
    EXPECT_EQ(cut.text(), "你");
    expect_consistent(cut);
    c.drain_to(1);
    EXPECT_EQ(c.text(), "你好");
    expect_consistent(c);
}

struct DrainCase {
    std::size_t cursor;
    std::size_t n;
    std::string text;
    std::size_t cursor_after;
};

TEST(Composition, DrainTo) {
    // Removing 3 of 5 bytes moves a cursor at 5 back to 2. A cursor at 2 lay in the removed part
    // and still ends at 2, not at 0. A count of 99 is cut to the length, and 0 changes nothing.
    const DrainCase cases[] = {
        {5, 3, "ao", 2},
        {2, 3, "ao", 2},
        {5, 99, "", 0},
        {4, 0, "nihao", 4},
    };
    for (const auto& d : cases) {
        Composition c = typed(U"nihao");
        // Set so that the case that empties the text shows, through expect_consistent, that
        // draining clears the flag.
        c.set_single_chars(true);
        c.set_cursor(d.cursor);
        c.drain_to(d.n);
        EXPECT_EQ(c.text(), d.text) << d.n;
        EXPECT_EQ(c.cursor(), d.cursor_after) << d.n;
        expect_consistent(c);
    }
}

TEST(Composition, CapitalsAreRestoredInPrefixes) {
    Composition c;
    c.insert_capital(U'H');
    c.insert_char(U'i');
    EXPECT_EQ(c.text(), "hi");
    EXPECT_EQ(c.capital_marks(), (Marks{1, 0}));
    EXPECT_EQ(c.prefix_string(2), "Hi");
    EXPECT_EQ(c.prefix_string(1), "H");
    Composition w;
    for (char32_t k : std::u32string_view(U"helloworld")) w.insert_char(k);
    w.set_cursor(0);
    w.insert_capital(U'X');
    EXPECT_EQ(w.prefix_string(w.text().size()), "Xhelloworld");
    // A dropped apostrophe marks nothing.
    Composition q = typed(U"ab");
    q.set_cursor(0);
    EXPECT_FALSE(q.insert_capital(U'\''));
    EXPECT_EQ(q.capital_marks(), (Marks{0, 0}));
}

TEST(Composition, TruncatedAndPrependUndoAPartialCommit) {
    Composition c;
    for (char32_t k : std::u32string_view(U"nihao")) c.insert_char(k);
    c.set_cursor(0);
    c.insert_capital(U'W');
    c.set_cursor(0);
    Composition head = c.truncated(3);
    EXPECT_EQ(head.text(), "wni");
    EXPECT_EQ(head.cursor(), 3u);
    EXPECT_FALSE(head.single_chars());
    EXPECT_EQ(c.text(), "wnihao");
    c.set_cursor(6);
    // The cursor falls from 6 to 3 with the drained bytes. Prepending the three bytes of head
    // brings it back to 6, and the capital mark of W returns with them.
    c.drain_to(3);
    EXPECT_EQ(c.text(), "hao");
    c.prepend(head);
    EXPECT_EQ(c.text(), "wnihao");
    EXPECT_EQ(c.cursor(), 6u);
    EXPECT_EQ(c.prefix_string(6), "Wnihao");
    expect_consistent(c);
    // A piece whose marks do not match its characters is brought into step.
    const std::uint8_t marks[] = {1, 1, 1, 1};
    c.prepend("ab", marks);
    EXPECT_EQ(c.prefix_string(2), "AB");
    expect_consistent(c);
}

TEST(TextFunctions, Table) {
    using namespace veltrana::core::text;
    EXPECT_EQ(strip_apostrophes("xi'an'"), "xian");
    // The number says how many characters to skip from the front, not how many to keep; skipping
    // past the end gives an empty string.
    EXPECT_EQ(chars_to_string("你好世界", 2), "世界");
    EXPECT_EQ(chars_to_string("你好世界", 4), "");
    EXPECT_EQ(chars_to_string("你好世界", 9), "");
    EXPECT_EQ(chars_to_string("abc", 0), "abc");
    std::vector<std::string> parts{"ni", "", "hao"};
    EXPECT_EQ(first_chars(parts), "nh");
    std::vector<std::string_view> words{"你好", "世界"};
    EXPECT_EQ(first_chars(words), "你世");
    EXPECT_EQ(ascii_letters("a1B-你c"), "aBc");
}

}  // namespace
