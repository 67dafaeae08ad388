/*
 * Pins the numbers and names other code depends on: the position of each message in the variant,
 * and the strings tied to shortcut slots, pages, actions and models. It also sends a message
 * through the toolkit's own message type and back, which must keep both its type and its payload.
 */
#include <gtest/gtest.h>

#include "settings/app.hpp"
#include "settings/message.hpp"

namespace veltrana::settings {
namespace {

// The variant numbers are what widgets, tables and the tour rely on.
TEST(Message, VariantNumbersAreFixed) {
    struct Case {
        Message message;
        std::size_t index;
    };
    // The index is the position in the variant's type list, so inserting or removing an
    // alternative shifts all later ones: a new type ahead of SetList would turn its 2 into 3. The
    // table samples the list, and the gaps between numbers are alternatives it does not name.
    const Case cases[] = {
        {msg::SelectPage{Page::Input}, 0},
        {msg::SetValue{base::toml::Value(true), "general", "k"}, 1},
        {msg::SetList{}, 2},
        {msg::SetCodeRule{}, 3},
        {msg::OpenMenu{}, 4},
        {msg::CloseMenu{}, 5},
        {msg::RunAction{Action::OpenConfig}, 9},
        {msg::EditText{{}, TextFieldId::CloudModel}, 10},
        {msg::CommitField{TextFieldId::CloudModel}, 11},
        {msg::ResetField{TextFieldId::CloudModel}, 12},
        {msg::ShortcutCaptured{{}, ShortcutSlot::Clipboard}, 15},
        {msg::RestoreShortcuts{}, 17},
        {msg::CancelPhraseEdit{}, 21},
        {msg::ImportDictionaries{}, 27},
        {msg::SetSystemCtrlSpace{}, 30},
        {msg::CheckUpdate{}, 32},
        {msg::RefreshIndex{}, 34},
        {msg::CancelDownload{DownloadTarget(LocalModelKind::Tavun)}, 39},
        {msg::SearchEdit{}, 45},
        {msg::ChooseHit{}, 48},
        {msg::VocabularyView{}, 49},
        {msg::VocabularyPage{}, 54},
        {msg::VocabularyExport{}, 58},
        {msg::OpenDocs{}, 59},
        {msg::CloseWindow{}, 60},
    };
    for (const Case& c : cases) EXPECT_EQ(c.message.index(), c.index);
}

// from_ui gives a pointer to the wrapped message, or null when the toolkit message carries another
// type, such as the int 42 below.
TEST(Message, TravelsThroughTheToolkitMessage) {
    tessaline::ui::Message wrapped = to_ui(msg::SelectPage{Page::About});
    const Message* back = from_ui(wrapped);
    ASSERT_NE(back, nullptr);
    ASSERT_TRUE(back->is<msg::SelectPage>());
    EXPECT_EQ(back->get<msg::SelectPage>()->page, Page::About);
    EXPECT_EQ(from_ui(tessaline::ui::Message::of(42)), nullptr);
}

TEST(Ids, SlotsNameTheirSectionAndKey) {
    EXPECT_EQ(slot_info(ShortcutSlot::AuxCodeKey).section, "general");
    EXPECT_EQ(slot_info(ShortcutSlot::AuxCodeKey).key, "aux_code_key");
    for (std::uint8_t s = 0; s < shortcut_slot_count; ++s) {
        // AuxCodeKey belongs to "general", so the loop passes only while 6 is that slot's number.
        // Renumbering the slots means changing this line too.
        if (s == 6) continue;
        EXPECT_EQ(slot_info(static_cast<ShortcutSlot>(s)).section, "shortcut") << int(s);
    }
    EXPECT_EQ(slot_info(ShortcutSlot::NextWord).title_key, "shortcut.next_word");
}

TEST(Ids, PagesAndRows) {
    EXPECT_EQ(page_title_key(Page::Input), "page.input");
    EXPECT_EQ(page_title_key(Page::About), "page.about");
    EXPECT_EQ(page_from_byte(13), Page::Input);
    EXPECT_EQ(page_slug(Page::Vocabulary), "vocabulary");
    // Row names need not echo the action: OpenDownload belongs to the "update" row.
    EXPECT_EQ(action_row(Action::ExportLogs), "logs");
    EXPECT_EQ(action_row(Action::OpenDownload), "update");
    EXPECT_EQ(import_row(2), "codes");
    EXPECT_EQ(import_row(0), "dicts");
    EXPECT_EQ(model_descriptor(LocalModelKind::Tavun).file, "mova.int8g.onnx");
    EXPECT_EQ(model_config_name(LocalModelKind::Serradel), "serradel");
}

}  // namespace
}  // namespace veltrana::settings
