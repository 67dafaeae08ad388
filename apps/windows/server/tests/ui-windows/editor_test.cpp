/*
 * Checks the text buffer of the candidate editor by itself, then the whole editor on a fake
 * display. Key and pointer events are handed straight to the editor, and what it saves arrives
 * through the callback given at creation. An edit ends either with one EditorResult or with the
 * editor closed and nothing sent.
 */
#include "ui/candidate_editor.hpp"
#include "ui/display/fake_display.hpp"

#include "tessaline/text/font_library.hpp"

#include <X11/keysym.h>

#include <gtest/gtest.h>

namespace veltrana::server::ui {
namespace {

using display::FakeDisplay;
using display::WindowKind;

TEST(EditorText, EditsWholeCharactersAndNeverCutsText) {
    EditorText text("译文😀");
    text.erase_last();
    EXPECT_EQ(text.text(), "译文");
    text.erase_last();
    text.erase_last();
    // One erase more than there are characters: on an empty text it does nothing.
    text.erase_last();
    EXPECT_EQ(text.text(), "");

    // An opening text past the limit stays whole; typing more is refused.
    const std::string long_text(EditorText::limit + 10, 'a');
    EditorText full(long_text);
    EXPECT_EQ(full.text(), long_text);
    EXPECT_FALSE(full.insert("b"));
    EXPECT_EQ(full.text(), long_text);
    // The limit counts UTF-8 bytes and is inclusive. With two bytes left, the four-byte emoji is
    // refused whole, while the two-byte é fills the text exactly.
    EditorText edge(std::string(EditorText::limit - 2, 'a'));
    EXPECT_FALSE(edge.insert("😀"));
    EXPECT_TRUE(edge.insert("é"));
}

TEST(EditorText, TheResultIsTrimmedAndNeverEmpty) {
    struct Case {
        std::string text;
        std::optional<std::string> result;
    };
    // Trimming covers the ideographic space U+3000 and the no-break space U+00A0 as well as ASCII
    // blanks. A text with nothing else gives no result rather than an empty string.
    const std::vector<Case> cases = {
        {"  hi there ", std::string("hi there")},
        {"\u3000你好\u3000", std::string("你好")},
        {"\t\n ", std::nullopt},
        {"", std::nullopt},
        {"a\u00A0", std::string("a")},
    };
    for (const Case& c : cases) EXPECT_EQ(EditorText(c.text).result(), c.result) << c.text;
}

TEST(CandidateEditor, SavesTheTypedTextWithTheCandidate) {
    auto library = tessaline::FontLibrary::load("zh-CN");
    if (!library) GTEST_SKIP() << "no UI font";
    painter::PlainPainter painter{tessaline::Fonts(std::move(*library))};
    FakeDisplay display;
    // Declared before the editor, whose callback refers to it, so it is destroyed after the
    // editor.
    std::vector<CandidateWindowEvent> events;
    auto made = CandidateEditor::create(display, [&](CandidateWindowEvent e) { events.push_back(e); });
    ASSERT_TRUE(made);
    auto& editor = **made;
    // The window exists from creation, before the first open, and the same id serves all three
    // openings below.
    const auto id = *display.id_of(WindowKind::Editor);
    editor.open(CandidateEdit{3, "hello", "你好"}, &painter);
    ASSERT_TRUE(editor.is_open());
    EXPECT_TRUE(display.find(WindowKind::Editor)->shown);
    editor.on_event(display::KeyEvent{id, XK_BackSpace, "", false, false});
    editor.on_event(display::KeyEvent{id, 'p', "p", false, false});
    editor.on_event(display::KeyEvent{id, XK_Return, "", false, false});
    EXPECT_FALSE(editor.is_open());
    ASSERT_EQ(events.size(), 1u);
    // Backspace turns "hello" into "hell" and p makes "hellp"; the index 3 and the candidate's
    // text return unchanged.
    EXPECT_EQ(events[0], CandidateWindowEvent(window::EditorResult{"hellp", 3, std::string("你好")}));

    // Escape, and a text of only spaces, send nothing.
    editor.open(CandidateEdit{0, "x", "好"}, &painter);
    editor.on_event(display::KeyEvent{id, XK_Escape, "", false, false});
    editor.open(CandidateEdit{0, "  ", "好"}, &painter);
    // The first button is the save button; the press lands 5 pixels inside its top left corner.
    const auto& save = editor.buttons().front();
    editor.on_event(display::PointerEvent{display::PointerEvent::Kind::Press, id, display::PointerEvent::Button::Left,
                                          {static_cast<std::int32_t>(save.x + 5), static_cast<std::int32_t>(save.y + 5)},
                                          {}});
    EXPECT_FALSE(editor.is_open());
    EXPECT_EQ(events.size(), 1u);
}

}  // namespace
}  // namespace veltrana::server::ui
