/*
 * Tests custom phrase editing on two levels. The table tests call pe::apply and pe::parse_weight
 * directly, with no window state. The others write a configuration through Rig, send open, save,
 * delete or cancel messages through app::update, and read back the app or the file. While an
 * editor is open, app.phrase_editor holds the card's state and app.text_fields the typed values,
 * so closing has to clear both.
 */
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include "../config/fixture.hpp"
#include "settings/handler.hpp"
#include "settings/phrase_editor.hpp"

namespace veltrana::settings {
namespace {

using testing::Rig;
namespace pe = phrase_editor;

CustomPhrase phrase(std::string code, std::string text, std::uint32_t weight = 10, bool on = true) {
    return CustomPhrase{std::move(code), std::move(text), weight, on};
}

// An edit of an existing entry goes through when the entry at `index` in the current list still
// equals the snapshot taken when editing began. The comparison covers the on/off flag too.
// Positions alone are not enough: with "a" removed elsewhere, index 1 now holds "c" while the
// snapshot is "b", so the edit is refused instead of overwriting "c".
TEST(PhraseGuard, Apply) {
    const std::vector<CustomPhrase> list{phrase("a", "A"), phrase("b", "B"), phrase("c", "C")};
    struct Case {
        std::string_view name;
        // The entry edited and the one of `list` it was when the edit began.
        std::optional<std::size_t> index;
        // A position in `list`, whereas `index` is a position in `current`. The past-the-end case
        // needs them to differ: index 3 has no entry, so its snapshot is taken from 2.
        std::optional<std::size_t> snapshot;
        std::vector<CustomPhrase> current;
        // None deletes an existing entry; for a new one it leaves the list as it was.
        std::optional<CustomPhrase> edit;
        std::optional<std::vector<CustomPhrase>> expect;  // none: refused
    };
    const Case cases[] = {
        {"new appends", {}, {}, list, phrase("d", "D"), std::vector{list[0], list[1], list[2], phrase("d", "D")}},
        {"new without edit", {}, {}, list, std::nullopt, list},
        {"replace", 1, 1, list, phrase("b", "BB"), std::vector{list[0], phrase("b", "BB"), list[2]}},
        {"delete", 2, 2, list, std::nullopt, std::vector{list[0], list[1]}},
        {"switched off elsewhere", 1, 1, {list[0], phrase("b", "B", 10, false), list[2]}, phrase("b", "X"),
         std::nullopt},
        {"entry before removed", 1, 1, {list[1], list[2]}, phrase("b", "X"), std::nullopt},
        {"past the end", 3, 2, list, std::nullopt, std::nullopt},
        {"appended elsewhere", 0, 0, {list[0], list[1], list[2], phrase("z", "Z")}, phrase("a", "AA"),
         std::vector{phrase("a", "AA"), list[1], list[2], phrase("z", "Z")}},
        {"no snapshot", 0, std::nullopt, list, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        // The snapshot is copied from `list`, not from `c.current`, so a case whose `current`
        // differs plays the part of a change made elsewhere.
        const pe::PhraseOrigin origin{c.index, c.snapshot ? std::optional(list[*c.snapshot]) : std::nullopt};
        auto got = pe::apply(origin, c.current, c.edit);
        if (c.expect) {
            ASSERT_TRUE(got) << c.name;
            EXPECT_EQ(*got, *c.expect) << c.name;
        } else {
            ASSERT_FALSE(got) << c.name;
            EXPECT_THAT(got.error(), ::testing::HasSubstr("别处被改过")) << c.name;
        }
    }
}

// Surrounding spaces, one leading plus and leading zeros are accepted, and the value must lie in 1
// to 999. The last case does not fit 32 bits and has to be refused like any other number out of
// range.
TEST(PhraseEditor, WeightText) {
    struct Case {
        std::string_view typed;
        std::optional<std::uint32_t> weight;
    };
    const Case cases[] = {{"12", 12}, {" 12 ", 12}, {"+12", 12}, {"012", 12}, {"1", 1},  {"999", 999},
                          {"0", {}},  {"1000", {}}, {"-5", {}},  {"1.5", {}}, {"", {}}, {"12a", {}},
                          {"abc", {}}, {"++1", {}}, {"99999999999", {}}};
    for (const Case& c : cases) EXPECT_EQ(pe::parse_weight(c.typed), c.weight) << c.typed;
}

// Follows one card through opening, a refused save and an accepted one. Opening turns the stored
// CRLF into a plain line feed.
TEST(PhraseEditor, OpenSaveClose) {
    Rig rig;
    rig.write("[[custom_phrases]]\ncode = \"yx\"\ntext = \"a\\r\\nb\"\nweight = 5\n");
    app::update(rig.app, msg::OpenPhraseEditor{0});
    ASSERT_TRUE(rig.app.phrase_editor);
    EXPECT_EQ(rig.app.field_text(TextFieldId::PhraseCode), "yx");
    EXPECT_EQ(rig.app.field_text(TextFieldId::PhraseWeight), "5");
    EXPECT_EQ(rig.app.field_text(TextFieldId::PhraseText), "a\nb");

    // A bad weight must leave the editor open with its message, so the user can correct the field
    // and save again.
    rig.app.text_fields[TextFieldId::PhraseWeight] = config::single_line_state("abc");
    app::update(rig.app, msg::SavePhrase{});
    ASSERT_TRUE(rig.app.phrase_editor);
    EXPECT_EQ(rig.app.phrase_editor->error, "权重须为 1–999 的整数");

    rig.app.text_fields[TextFieldId::PhraseWeight] = config::single_line_state(" +12 ");
    // The code loses its surrounding blanks, including the full-width space U+3000, while the
    // phrase text keeps its own spaces and line break because they are part of what gets typed
    // out.
    rig.app.text_fields[TextFieldId::PhraseCode] = config::single_line_state("\u3000yx ");
    rig.app.text_fields[TextFieldId::PhraseText] = config::single_line_state(" x\ny ");
    app::update(rig.app, msg::SavePhrase{});
    EXPECT_FALSE(rig.app.phrase_editor);
    EXPECT_FALSE(rig.app.text_fields.contains(TextFieldId::PhraseCode));
    ASSERT_EQ(rig.app.config.custom_phrases.size(), 1u);
    auto saved = platform::config::phrases::custom_phrases(rig.app.config);
    EXPECT_EQ(saved[0], phrase("yx", " x\ny ", 12));
}

TEST(PhraseEditor, ChangedElsewhereIsNotOverwritten) {
    Rig rig;
    rig.write("[[custom_phrases]]\ncode = \"ab\"\ntext = \"one\"\n");
    app::update(rig.app, msg::OpenPhraseEditor{0});
    // Another program rewrote the phrase; a write of the window re-reads it.
    veltrana::testing::write_text(rig.path(), "[[custom_phrases]]\ncode = \"ab\"\ntext = \"two\"\n");
    // After the reload the app's list says "two" while the open editor still remembers "one"; that
    // mismatch is what blocks the delete.
    config::reload(rig.app);
    // Read after the outside write, so the last comparison shows that the refused delete wrote
    // nothing.
    const std::string before = rig.read();
    // Deleting takes two messages, the first only arming it. The refusal also disarms it, so a
    // further delete would have to be armed again.
    app::update(rig.app, msg::DeletePhrase{});
    app::update(rig.app, msg::DeletePhrase{});
    ASSERT_TRUE(rig.app.phrase_editor);
    EXPECT_THAT(*rig.app.phrase_editor->error, ::testing::HasSubstr("别处被改过"));
    EXPECT_FALSE(rig.app.phrase_editor->delete_armed);
    EXPECT_EQ(rig.read(), before);
}

// With no phrases stored, index 5 matches nothing, so the editor opens as a new entry: no index,
// and the default weight of 10.
TEST(PhraseEditor, IndexPastTheEndOpensANewCard) {
    Rig rig;
    rig.write("");
    app::update(rig.app, msg::OpenPhraseEditor{5});
    ASSERT_TRUE(rig.app.phrase_editor);
    EXPECT_FALSE(rig.app.phrase_editor->index);
    EXPECT_EQ(rig.app.field_text(TextFieldId::PhraseWeight), "10");
    app::update(rig.app, msg::CancelPhraseEdit{});
    EXPECT_FALSE(rig.app.phrase_editor);
    EXPECT_FALSE(rig.app.text_fields.contains(TextFieldId::PhraseText));
}

}  // namespace
}  // namespace veltrana::settings
