#pragma once
// The one message type of the settings window. Widgets build these values
// (through their adapters) and the host hands each to settings::app::update,
// which is the only code that acts on them. The order of the alternatives is
// fixed: index() is the variant number that tables and tests use.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "settings/ids.hpp"
#include "tessaline/interact/input.hpp"
#include "tessaline/widgets/text_field/edit.hpp"
#include "veltrana-base/toml/edit.hpp"

namespace veltrana::settings {

// A key press caught by the shortcut recorder: the key (a named key or the
// character text it produced), the four modifier flags and the Win flag.
struct RecordedTrigger {
    enum Modifier : std::uint8_t { Shift = 1, Alt = 2, Control = 4, Command = 8 };
    tessaline::ui::Key key;
    std::uint8_t modifiers = 0;
    bool win = false;

    bool has(Modifier m) const { return (modifiers & m) != 0; }
    friend bool operator==(const RecordedTrigger&, const RecordedTrigger&) = default;
};

// What a download cancel names: a local model, or the install name of a
// dictionary or glossary.
using DownloadTarget = std::variant<LocalModelKind, std::string>;

namespace msg {

struct SelectPage { Page page; };
struct SetValue {
    base::toml::Value value;
    std::string section;
    std::string key;
};
struct SetList {
    std::vector<std::string> items;
    std::string section;
    std::string key;
};
// A switch of the current code scheme's own section ("auto_commit", "top").
struct SetCodeRule {
    std::string key;
    bool value = false;
};
struct OpenMenu { MenuId menu = 0; };
struct CloseMenu {};
// which: 0 candidate text, 1 annotation text.
struct StepFontSize {
    std::int32_t step = 0;
    std::uint8_t which = 0;
};
struct StepFontWeight { std::int32_t step = 0; };
struct ResetFontSizes {};
struct RunAction { Action action; };
struct EditText {
    tessaline::text_field::TextEdit edit;
    TextFieldId field;
};
struct CommitField { TextFieldId field; };
struct ResetField { TextFieldId field; };
struct TestCloud {};
struct CaptureShortcut { ShortcutSlot slot; };
struct ShortcutCaptured {
    RecordedTrigger trigger;
    ShortcutSlot slot;
};
struct CancelCapture {};
struct RestoreShortcuts {};
// No index: a new phrase.
struct OpenPhraseEditor { std::optional<std::size_t> index; };
struct SavePhrase {};
struct DeletePhrase {};
struct CancelPhraseEdit {};
struct TogglePhrase { std::size_t index = 0; };
struct ImportPhrases {};
struct ExportPhrases {};
struct ImportConfig {};
struct ExportConfig {};
struct ImportDictionaries { ImportKind kind = 0; };
struct RemoveDictionary {
    std::string name;
    ImportKind kind = 0;
};
struct ExportDictionary { std::string name; };
struct SetSystemCtrlSpace { std::uint8_t on = 0; };
// key: "expression" or "question".
struct SetTriggerChar {
    std::string key;
    char32_t character = 0;
};
struct CheckUpdate {};
struct DownloadModel { LocalModelKind kind; };
struct RefreshIndex {};
struct DownloadEntry { std::string id; };
struct RemoveDownload { std::string id; };
struct SelectShelf { std::uint8_t tab = 0; };
struct OpenLink { std::string url; };
struct CancelDownload { DownloadTarget target; };
struct RemoveModel { LocalModelKind kind; };
// none: no local model.
struct SelectModel { std::optional<LocalModelKind> kind; };
struct ToggleLicence {};
struct AddExcludedApp {};
struct SelectStatsTab { std::uint8_t tab = 0; };
struct SearchEdit { tessaline::text_field::TextEdit edit; };
struct SearchFirstHit {};
struct ClearSearch {};
struct ChooseHit { std::size_t index = 0; };
// 0 words, 1 timeline.
struct VocabularyView { std::uint8_t view = 0; };
struct VocabularyLanguage { std::uint8_t language = 0; };
struct VocabularyDay { std::int32_t day = 0; };
struct VocabularyFilter { std::uint8_t filter = 0; };
struct VocabularySort { std::uint8_t sort = 0; };
struct VocabularyPage { std::uint64_t page = 0; };
struct VocabularyKnown {
    std::string word;
    bool known = false;
};
struct VocabularyRemove { std::string word; };
struct VocabularyClear {};
// 0 CSV, 1 Anki text, 2 web page.
struct VocabularyExport { std::uint8_t format = 0; };
struct OpenDocs { std::string url; };
struct CloseWindow {};

}  // namespace msg

using MessageValue = std::variant<
    msg::SelectPage, msg::SetValue, msg::SetList, msg::SetCodeRule, msg::OpenMenu, msg::CloseMenu,
    msg::StepFontSize, msg::StepFontWeight, msg::ResetFontSizes, msg::RunAction, msg::EditText, msg::CommitField,
    msg::ResetField, msg::TestCloud, msg::CaptureShortcut, msg::ShortcutCaptured, msg::CancelCapture,
    msg::RestoreShortcuts, msg::OpenPhraseEditor, msg::SavePhrase, msg::DeletePhrase, msg::CancelPhraseEdit,
    msg::TogglePhrase, msg::ImportPhrases, msg::ExportPhrases, msg::ImportConfig, msg::ExportConfig,
    msg::ImportDictionaries, msg::RemoveDictionary, msg::ExportDictionary, msg::SetSystemCtrlSpace,
    msg::SetTriggerChar, msg::CheckUpdate, msg::DownloadModel, msg::RefreshIndex, msg::DownloadEntry,
    msg::RemoveDownload, msg::SelectShelf, msg::OpenLink, msg::CancelDownload, msg::RemoveModel, msg::SelectModel,
    msg::ToggleLicence, msg::AddExcludedApp, msg::SelectStatsTab, msg::SearchEdit, msg::SearchFirstHit,
    msg::ClearSearch, msg::ChooseHit, msg::VocabularyView, msg::VocabularyLanguage, msg::VocabularyDay,
    msg::VocabularyFilter, msg::VocabularySort, msg::VocabularyPage, msg::VocabularyKnown, msg::VocabularyRemove,
    msg::VocabularyClear, msg::VocabularyExport, msg::OpenDocs, msg::CloseWindow>;

inline constexpr std::size_t message_variant_count = 61;
static_assert(std::variant_size_v<MessageValue> == message_variant_count);

// A message: one of the alternatives above, built implicitly from it.
struct Message {
    MessageValue value;

    template <class T>
        requires std::is_constructible_v<MessageValue, T&&>
    Message(T&& alternative) : value(std::forward<T>(alternative)) {}

    std::size_t index() const { return value.index(); }
    template <class T>
    bool is() const { return std::holds_alternative<T>(value); }
    template <class T>
    const T* get() const { return std::get_if<T>(&value); }
};

// Wraps a settings message into the toolkit's opaque message, and back.
tessaline::ui::Message to_ui(Message message);
const Message* from_ui(const tessaline::ui::Message& message);

}  // namespace veltrana::settings
