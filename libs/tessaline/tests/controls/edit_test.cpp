// The text field's editing rules as tables of state, command and result.

#include <gtest/gtest.h>

#include "tessaline/widgets/text_field/edit.hpp"
#include "tessaline/widgets/text_field/flow.hpp"

namespace tessaline::text_field {
namespace {

// Feeds single editing commands to a text field's state and checks the text, caret and anchor that
// result. Small builders turn a key, committed text or caret position into a TextEdit, and
// edit::apply changes a state in place and may hand back text for the clipboard. Carets and
// anchors are byte offsets into UTF-8 text, so they must end on character boundaries. The last
// test covers choosing a caret position from a fraction.
ui::KeyInput key(ui::Key k, bool shift = false, bool ctrl = false) {
    ui::KeyInput i;
    i.key = std::move(k);
    i.shift = shift;
    // Both flags are set together, so the ctrl cases hold whichever of the two the editing code
    // looks at.
    i.ctrl = i.command = ctrl;
    return i;
}
TextEdit k(ui::Key code, bool shift = false, bool ctrl = false) { return {TextEdit::Key{key(std::move(code), shift, ctrl)}}; }
TextEdit commit(std::string t) { return {TextEdit::Text{{ui::TextInputKind::Commit, std::move(t)}}}; }
TextEdit caret(std::uint64_t p) { return {TextEdit::Caret{p}}; }

// One command on one state. The braces of before give text, preedit, caret and anchor, then true
// for a multi-line field. The selection is whatever lies between caret and anchor, in either
// order: caret 3 and anchor 1 in "abcd" select "bc".
struct Case {
    const char* name;
    TextFieldState before;
    TextEdit edit;
    std::string text;
    std::uint64_t caret, anchor;
    // The text handed back by a cut or copy. Rows that leave it out expect nothing back, which
    // includes a cut with an empty selection.
    std::optional<std::string> returned = std::nullopt;
};

TEST(TextFieldEdit, Commands) {
    // The lines start at offsets 0, 7 and 10, and the text ends at 16. Down from 5 aims for 7 + 5
    // but stops at 9, the end of "xy"; from there the column is 2, so the next step lands on 10 +
    // 2 = 12 and not in column 5.
    const std::string lines = "abcdef\nxy\nlonger";
    const Case cases[] = {
        {"left collapses a selection to its start", {"abcd", "", 3, 1}, k(ui::Key::Left), "abcd", 1, 1},
        {"right collapses to its end", {"abcd", "", 3, 1}, k(ui::Key::Right), "abcd", 3, 3},
        {"shift left at 0 keeps the anchor", {"abcd", "", 0, 2}, k(ui::Key::Left, true), "abcd", 0, 2},
        {"backspace removes a whole character", {"aé", "", 3, 3}, k(ui::Key::Backspace), "a", 1, 1},
        {"ctrl backspace at a line start deletes nothing", {"ab\ncd", "", 3, 3, true},
         k(ui::Key::Backspace, false, true), "ab\ncd", 3, 3},
        {"ctrl backspace deletes to the line start", {"ab\ncd", "", 5, 5, true}, k(ui::Key::Backspace, false, true),
         "ab\n", 3, 3},
        {"ctrl left is home", {"ab\ncd", "", 4, 4, true}, k(ui::Key::Left, false, true), "ab\ncd", 3, 3},
        {"ctrl right is end", {"ab\ncd", "", 0, 0, true}, k(ui::Key::Right, false, true), "ab\ncd", 2, 2},
        {"down from column 5 stops at the end of xy", {lines, "", 5, 5, true}, k(ui::Key::Down), lines, 9, 9},
        {"down again counts the column afresh", {lines, "", 9, 9, true}, k(ui::Key::Down), lines, 12, 12},
        {"up on the first line goes to 0", {lines, "", 3, 3, true}, k(ui::Key::Up), lines, 0, 0},
        {"down on the last line goes to the end", {lines, "", 12, 12, true}, k(ui::Key::Down), lines, 16, 16},
        {"up in a single-line field does nothing", {"abc", "", 2, 2}, k(ui::Key::Up), "abc", 2, 2},
        {"commit into a multi-line field keeps breaks", {"", "", 0, 0, true}, commit("a\r\nb\rc"), "a\nb\nc", 5, 5},
        {"commit into a single-line field drops them", {"", "", 0, 0}, commit("a\r\nb\rc"), "abc", 3, 3},
        {"line feeds into a single-line field vanish", {"", "", 0, 0}, commit("a\nb\nc"), "abc", 3, 3},
        {"a lone tab deletes the selection", {"abcd", "", 3, 1}, commit("\t"), "ad", 1, 1},
        {"ctrl x with nothing selected", {"abc", "", 1, 1}, k(ui::Key::character("x"), false, true), "abc", 1, 1},
        {"upper-case X does nothing", {"abc", "", 0, 3}, k(ui::Key::character("X"), false, true), "abc", 0, 3},
        {"ctrl x cuts", {"abcd", "", 3, 1}, k(ui::Key::character("x"), false, true), "ad", 1, 1, "bc"},
        {"ctrl c copies", {"abcd", "", 3, 1}, k(ui::Key::character("c"), false, true), "abcd", 3, 1, "bc"},
        {"ctrl a selects all", {"abcd", "", 1, 1}, k(ui::Key::character("a"), false, true), "abcd", 4, 0},
        {"caret beyond the end", {"abc", "", 0, 0}, caret(99), "abc", 3, 3},
        {"caret inside a three-byte character", {"a中b", "", 0, 0}, caret(2), "a中b", 1, 1},
        {"enter in a single-line field", {"abc", "", 1, 1}, k(ui::Key::Enter), "abc", 1, 1},
        {"a caret out of range is clamped before the edit", {"abc", "", 40, 17}, k(ui::Key::Backspace), "ab", 2, 2},
        {"a caret inside a character is pulled back", {"中", "", 2, 2}, k(ui::Key::Right), "中", 3, 3},
    };
    for (const Case& c : cases) {
        // A copy, because apply edits the state it is given and the table is const.
        TextFieldState s = c.before;
        const auto out = edit::apply(s, c.edit);
        EXPECT_EQ(s.text, c.text) << c.name;
        EXPECT_EQ(s.caret, c.caret) << c.name;
        // The anchor is checked apart from the caret: after a plain move both must agree, while
        // after a shifted one the anchor has to stay behind.
        EXPECT_EQ(s.anchor, c.anchor) << c.name;
        EXPECT_EQ(out, c.returned) << c.name;
    }
}

TEST(TextFieldEdit, PreeditIsReplacedAndClearedByACommit) {
    TextFieldState s{"ab", "", 1, 1};
    // Composition text is held beside the field's text, so neither the text nor the caret moves
    // until something is committed.
    edit::apply(s, {TextEdit::Text{{ui::TextInputKind::Preedit, "zh"}}});
    EXPECT_EQ(s.preedit, "zh");
    EXPECT_EQ(s.text, "ab");
    edit::apply(s, commit("中"));
    EXPECT_EQ(s.preedit, "");
    EXPECT_EQ(s.text, "a中b");
    // The committed character takes three bytes in UTF-8, so the caret goes from 1 to 4.
    EXPECT_EQ(s.caret, 4u);
}

// The picks agree with rounding t x (count - 1) to the nearest index, halves upwards. With three
// entries, 0.24 gives 0.48 and the first, while 0.25 gives 0.5 and the second. Fractions below 0
// or above 1 end at the first or last entry.
TEST(TextFieldEdit, PickByFraction) {
    const std::vector<std::uint64_t> two{0, 1}, three{0, 3, 6}, one{7};
    struct P {
        const std::vector<std::uint64_t>* list;
        float t;
        std::uint64_t want;
    } cases[] = {{&two, 0.49f, 0}, {&two, 0.5f, 1}, {&three, 0.24f, 0}, {&three, 0.25f, 3},
                 {&three, 0.74f, 3}, {&three, 0.75f, 6}, {&one, 0.9f, 7}, {&three, -1, 0}, {&three, 2, 6}};
    // The result is dereferenced without a check, which holds here because none of the lists is
    // empty.
    for (const P& c : cases) EXPECT_EQ(*flow::pick_by_fraction(*c.list, c.t), c.want) << c.t;
}

}  // namespace
}  // namespace tessaline::text_field
