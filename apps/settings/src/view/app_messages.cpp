/*
 * Turns user actions in the views into toolkit messages, so that view code need not know the msg
 * types. Each AppMessages method packs its arguments into one msg struct and wraps it with to_ui;
 * the window's update later unwraps it with from_ui and hands it to app::update. Nothing is
 * carried out or stored here, and arguments are passed on without range checks, so limits have to
 * be applied where the message is handled. Text is copied or moved into the message because it is
 * handled after the view call has returned.
 */
#include "view/app_messages.hpp"

#include "settings/message.hpp"

namespace veltrana::settings::view {

namespace {

// Shared by the text, bool and number setters, which differ only in the TOML value they build.
// Section and key arrive as views and are copied, so the message does not depend on the caller's
// buffers.
tessaline::ui::Message set_value(std::string_view section, std::string_view key, base::toml::Value value) {
    return to_ui(msg::SetValue{std::move(value), std::string(section), std::string(key)});
}

}  // namespace

tessaline::ui::Message AppMessages::set_text(std::string_view section, std::string_view key, std::string value) const {
    return set_value(section, key, base::toml::Value(std::move(value)));
}
tessaline::ui::Message AppMessages::set_bool(std::string_view section, std::string_view key, bool value) const {
    return set_value(section, key, base::toml::Value(value));
}
tessaline::ui::Message AppMessages::set_number(std::string_view section, std::string_view key, std::int64_t value) const {
    return set_value(section, key, base::toml::Value(value));
}
// Lists have a message of their own and travel as plain strings, not as a TOML value, so a change
// to how SetValue is handled does not cover them.
tessaline::ui::Message AppMessages::set_list(std::string_view section, std::string_view key,
                                             std::vector<std::string> value) const {
    return to_ui(msg::SetList{std::move(value), std::string(section), std::string(key)});
}
// The slot is named by text and the key is a single code point, so a key made of several code
// points cannot be passed.
tessaline::ui::Message AppMessages::set_mode_key(std::string_view which, char32_t key) const {
    return to_ui(msg::SetTriggerChar{std::string(which), key});
}
tessaline::ui::Message AppMessages::reset_shortcuts() const { return to_ui(msg::RestoreShortcuts{}); }
// A capture names its slot twice, here and again in capture_shortcut_key with the recorded key.
// Stopping names none, so it applies to whatever capture is active.
tessaline::ui::Message AppMessages::start_shortcut_capture(ShortcutSlot slot) const {
    return to_ui(msg::CaptureShortcut{slot});
}
tessaline::ui::Message AppMessages::stop_shortcut_capture() const { return to_ui(msg::CancelCapture{}); }
// The key is converted while the message is built, so handlers see a RecordedTrigger and not the
// toolkit's own key type.
tessaline::ui::Message AppMessages::capture_shortcut_key(const tessaline::ui::KeyInput& key, ShortcutSlot slot) const {
    return to_ui(msg::ShortcutCaptured{recorded_trigger(key), slot});
}

tessaline::ui::Message AppMessages::open_menu(MenuId menu) const { return to_ui(msg::OpenMenu{menu}); }
// The step is signed, so one message serves both directions.
tessaline::ui::Message AppMessages::step_font_size(std::int32_t step, std::uint8_t which) const {
    return to_ui(msg::StepFontSize{step, which});
}
tessaline::ui::Message AppMessages::step_font_weight(std::int32_t step) const {
    return to_ui(msg::StepFontWeight{step});
}
tessaline::ui::Message AppMessages::reset_font_sizes() const { return to_ui(msg::ResetFontSizes{}); }

tessaline::ui::Message AppMessages::run_action(Action action) const { return to_ui(msg::RunAction{action}); }
tessaline::ui::Message AppMessages::check_update() const { return to_ui(msg::CheckUpdate{}); }
// The message is called ToggleLicence; look for that name to find what handles this.
tessaline::ui::Message AppMessages::toggle_sources() const { return to_ui(msg::ToggleLicence{}); }
tessaline::ui::Message AppMessages::select_stats_tab(std::uint8_t tab) const { return to_ui(msg::SelectStatsTab{tab}); }
// Editing, committing and resetting a field are three messages linked only by the TextFieldId, so
// the same id must be used for all three.
tessaline::ui::Message AppMessages::edit_field(TextFieldId field, tessaline::text_field::TextEdit edit) const {
    return to_ui(msg::EditText{std::move(edit), field});
}
tessaline::ui::Message AppMessages::commit_field(TextFieldId field) const { return to_ui(msg::CommitField{field}); }
tessaline::ui::Message AppMessages::reset_field(TextFieldId field) const { return to_ui(msg::ResetField{field}); }
// The same message that the fallback sidebar's buttons send, so both ways of changing page end in
// one handler.
tessaline::ui::Message AppMessages::select_page(Page page) const { return to_ui(msg::SelectPage{page}); }
tessaline::ui::Message AppMessages::set_code_rule(std::string_view key, bool value) const {
    return to_ui(msg::SetCodeRule{std::string(key), value});
}
tessaline::ui::Message AppMessages::set_system_ctrl_space(bool on) const {
    // The message holds a number, not a bool: 1 for on, 0 for off.
    return to_ui(msg::SetSystemCtrlSpace{static_cast<std::uint8_t>(on ? 1 : 0)});
}
tessaline::ui::Message AppMessages::vocabulary_view(std::uint8_t view) const { return to_ui(msg::VocabularyView{view}); }
tessaline::ui::Message AppMessages::vocabulary_language(std::uint8_t language) const {
    return to_ui(msg::VocabularyLanguage{language});
}
// The day is signed, so negative values reach the handler unchanged.
tessaline::ui::Message AppMessages::vocabulary_day(std::int32_t day) const { return to_ui(msg::VocabularyDay{day}); }
tessaline::ui::Message AppMessages::vocabulary_filter(std::uint8_t filter) const {
    return to_ui(msg::VocabularyFilter{filter});
}
tessaline::ui::Message AppMessages::vocabulary_sort(std::uint8_t sort) const { return to_ui(msg::VocabularySort{sort}); }
tessaline::ui::Message AppMessages::vocabulary_page(std::uint64_t page) const { return to_ui(msg::VocabularyPage{page}); }
// Names the entry by its word and not by its row, so sorting, filtering or paging before the
// message is handled cannot make it point to another word.
tessaline::ui::Message AppMessages::vocabulary_known(std::string word, bool known) const {
    return to_ui(msg::VocabularyKnown{std::move(word), known});
}
tessaline::ui::Message AppMessages::vocabulary_remove(std::string word) const {
    return to_ui(msg::VocabularyRemove{std::move(word)});
}
tessaline::ui::Message AppMessages::vocabulary_clear() const { return to_ui(msg::VocabularyClear{}); }
tessaline::ui::Message AppMessages::vocabulary_export(std::uint8_t format) const {
    return to_ui(msg::VocabularyExport{format});
}
// Names the phrase by its position, so the index holds only as long as the list keeps the order it
// had when the view was built.
tessaline::ui::Message AppMessages::toggle_phrase(std::size_t index) const { return to_ui(msg::TogglePhrase{index}); }
// An empty index is passed on as empty and is not the same as index 0, the first phrase.
tessaline::ui::Message AppMessages::open_phrase_card(std::optional<std::size_t> index) const {
    return to_ui(msg::OpenPhraseEditor{index});
}
// Saving, deleting and closing carry no data; the handler has to take the phrase from the state
// App already holds.
tessaline::ui::Message AppMessages::save_phrase() const { return to_ui(msg::SavePhrase{}); }
tessaline::ui::Message AppMessages::delete_phrase() const { return to_ui(msg::DeletePhrase{}); }
tessaline::ui::Message AppMessages::close_phrase_card() const { return to_ui(msg::CancelPhraseEdit{}); }
tessaline::ui::Message AppMessages::import_phrases() const { return to_ui(msg::ImportPhrases{}); }
tessaline::ui::Message AppMessages::export_phrases() const { return to_ui(msg::ExportPhrases{}); }
tessaline::ui::Message AppMessages::download_model(LocalModelKind kind) const { return to_ui(msg::DownloadModel{kind}); }
tessaline::ui::Message AppMessages::cancel_model_download(LocalModelKind kind) const {
    // Shares CancelDownload with cancel_download below. DownloadTarget holds either a model kind
    // or an entry id, and that tells the two apart.
    return to_ui(msg::CancelDownload{DownloadTarget{kind}});
}
tessaline::ui::Message AppMessages::remove_model(LocalModelKind kind) const { return to_ui(msg::RemoveModel{kind}); }
// The kind may be empty, and the handler receives it that way, so it must handle the case of no
// model.
tessaline::ui::Message AppMessages::select_model(std::optional<LocalModelKind> kind) const {
    return to_ui(msg::SelectModel{kind});
}
tessaline::ui::Message AppMessages::add_excluded_app() const { return to_ui(msg::AddExcludedApp{}); }
tessaline::ui::Message AppMessages::import_dictionaries(std::uint8_t kind) const {
    return to_ui(msg::ImportDictionaries{kind});
}
// Removing needs both the name and the kind, whereas export_dictionary below sends the name alone.
tessaline::ui::Message AppMessages::remove_dictionary(std::string name, std::uint8_t kind) const {
    return to_ui(msg::RemoveDictionary{std::move(name), kind});
}
tessaline::ui::Message AppMessages::export_dictionary(std::string name) const {
    return to_ui(msg::ExportDictionary{std::move(name)});
}
tessaline::ui::Message AppMessages::refresh_index() const { return to_ui(msg::RefreshIndex{}); }
tessaline::ui::Message AppMessages::select_shelf(std::uint8_t tab) const { return to_ui(msg::SelectShelf{tab}); }
tessaline::ui::Message AppMessages::download_entry(std::string id) const { return to_ui(msg::DownloadEntry{std::move(id)}); }
tessaline::ui::Message AppMessages::cancel_download(std::string id) const {
    return to_ui(msg::CancelDownload{DownloadTarget{std::move(id)}});
}
tessaline::ui::Message AppMessages::remove_download(std::string id) const {
    return to_ui(msg::RemoveDownload{std::move(id)});
}
tessaline::ui::Message AppMessages::open_link(std::string url) const { return to_ui(msg::OpenLink{std::move(url)}); }

tessaline::ui::Message AppMessages::test_cloud() const { return to_ui(msg::TestCloud{}); }
tessaline::ui::Message AppMessages::import_config() const { return to_ui(msg::ImportConfig{}); }
tessaline::ui::Message AppMessages::export_config() const { return to_ui(msg::ExportConfig{}); }

// Folds four modifier flags into one bit mask, so combinations add up: Ctrl and Shift held
// together set both the Control and the Shift bit. The key itself is copied unchanged.
RecordedTrigger recorded_trigger(const tessaline::ui::KeyInput& key) {
    RecordedTrigger t;
    t.key = key.key;
    if (key.shift) t.modifiers |= RecordedTrigger::Shift;
    if (key.alt) t.modifiers |= RecordedTrigger::Alt;
    if (key.ctrl) t.modifiers |= RecordedTrigger::Control;
    if (key.command) t.modifiers |= RecordedTrigger::Command;
    // The logo key has its own field outside the mask, so code comparing two triggers must look at
    // win as well as modifiers.
    t.win = key.logo;
    return t;
}

}  // namespace veltrana::settings::view
