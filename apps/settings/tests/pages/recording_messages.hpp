/*
 * Turns what a settings page asks for into one line of text instead of an action. A page calls a
 * Messages method, the override formats its arguments, and said() wraps the line in a Said inside
 * a ui::Message. The class has no fields, so calling a method leaves no trace here; a line counts
 * once its message is delivered and the Said is read back out. The page tests compare whole lines,
 * so wording, spacing and argument order in these formats must match their expected strings.
 */
#pragma once
// The settings pages' messages as readable lines, for tests that check what
// a click asks for without running the window's dispatch.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "veltrana-base/text/utf8.hpp"
#include "view/messages.hpp"

namespace veltrana::settings::view::testing {

namespace ui = tessaline::ui;

// The message as a readable line: "set general.page_keys = [] ", "capture 7 a".
struct Said {
    // The complete request, compared as one string. Nothing is kept beside it, so an argument that
    // a method leaves out of the line can't be checked by a test.
    std::string line;
};

// The overrides must match the base signatures exactly: override turns a changed parameter in
// Messages into a compile error here, not a method that silently stops being called.
class RecordingMessages final : public Messages {
public:
    // The common exit of the methods below. The line is moved into a Said, and the message is
    // found again by that type.
    static ui::Message said(std::string line) { return ui::Message::of(Said{std::move(line)}); }
    ui::Message set_text(std::string_view section, std::string_view key, std::string value) const override {
        // The quotes tell text from a number or a bool: the text 5 gives "5" in quotes, while
        // set_number gives a bare 5. Quotes inside the value are not escaped.
        return said(fmt::format("set {}.{} = \"{}\"", section, key, value));
    }
    ui::Message set_bool(std::string_view section, std::string_view key, bool value) const override {
        // fmt prints a bool as true or false, not as 1 or 0.
        return said(fmt::format("set {}.{} = {}", section, key, value));
    }
    ui::Message set_number(std::string_view section, std::string_view key, std::int64_t value) const override {
        return said(fmt::format("set {}.{} = {}", section, key, value));
    }
    ui::Message set_list(std::string_view section, std::string_view key, std::vector<std::string> value) const override {
        // Elements are joined with bare commas and no quotes, so one element ",." gives [,.] and
        // an empty list gives []. An element that holds a comma can't be told from two elements:
        // "a,b" and the pair "a", "b" both give [a,b].
        return said(fmt::format("set {}.{} = [{}]", section, key, fmt::join(value, ",")));
    }
    ui::Message set_mode_key(std::string_view which, char32_t key) const override {
        // fmt doesn't print a char32_t into a narrow string, so the key is encoded first; a key
        // outside ASCII takes several bytes in the line.
        return said(fmt::format("mode {} {}", which, base::text::encode_utf8(key)));
    }
    ui::Message reset_shortcuts() const override { return said("reset shortcuts"); }
    ui::Message start_shortcut_capture(ShortcutSlot slot) const override {
        // Enumerators are written as their numbers, here and in the methods below that cast to
        // int. Reordering an enum therefore changes the expected lines, for example "capture 2 k"
        // for TranslateSelection.
        return said(fmt::format("start {}", static_cast<int>(slot)));
    }
    ui::Message stop_shortcut_capture() const override { return said("stop"); }
    ui::Message capture_shortcut_key(const ui::KeyInput& key, ShortcutSlot slot) const override {
        // Records the slot and the key's text but not the modifiers, so the same letter with and
        // without Ctrl gives the same line.
        return said(fmt::format("capture {} {}", static_cast<int>(slot), key.key.text));
    }
    // The menu id goes to fmt without a cast, so MenuId has to stay a type that fmt can print.
    ui::Message open_menu(MenuId menu) const override { return said(fmt::format("open menu {}", menu)); }
    ui::Message step_font_size(std::int32_t step, std::uint8_t which) const override {
        // The line puts which before step, the reverse of the parameters: step -1 on size 2 reads
        // "step size 2 -1". fmt prints a std::uint8_t as a number, not as a character.
        return said(fmt::format("step size {} {}", which, step));
    }
    ui::Message step_font_weight(std::int32_t step) const override { return said(fmt::format("step weight {}", step)); }
    ui::Message reset_font_sizes() const override { return said("reset sizes"); }
    ui::Message run_action(Action action) const override {
        return said(fmt::format("action {}", static_cast<int>(action)));
    }
    ui::Message check_update() const override { return said("check update"); }
    ui::Message toggle_sources() const override { return said("toggle sources"); }
    ui::Message select_stats_tab(std::uint8_t tab) const override { return said(fmt::format("stats tab {}", tab)); }
    // The edit itself is unnamed and dropped, so typing a letter and deleting one give the same
    // line for the same field.
    ui::Message edit_field(TextFieldId field, tessaline::text_field::TextEdit) const override {
        return said(fmt::format("edit field {}", static_cast<int>(field)));
    }
    ui::Message commit_field(TextFieldId field) const override {
        return said(fmt::format("commit field {}", static_cast<int>(field)));
    }
    ui::Message reset_field(TextFieldId field) const override {
        return said(fmt::format("reset field {}", static_cast<int>(field)));
    }
    ui::Message select_page(Page page) const override {
        return said(fmt::format("select page {}", static_cast<int>(page)));
    }
    ui::Message set_code_rule(std::string_view key, bool value) const override {
        // A code rule has no section, so its line starts with "code rule" and can't be mistaken
        // for a set line.
        return said(fmt::format("code rule {} = {}", key, value));
    }
    ui::Message set_system_ctrl_space(bool on) const override { return said(fmt::format("system ctrl space {}", on)); }
    ui::Message vocabulary_view(std::uint8_t v) const override { return said(fmt::format("vocabulary view {}", v)); }
    ui::Message vocabulary_language(std::uint8_t v) const override {
        return said(fmt::format("vocabulary language {}", v));
    }
    ui::Message vocabulary_day(std::int32_t v) const override { return said(fmt::format("vocabulary day {}", v)); }
    ui::Message vocabulary_filter(std::uint8_t v) const override { return said(fmt::format("vocabulary filter {}", v)); }
    ui::Message vocabulary_sort(std::uint8_t v) const override { return said(fmt::format("vocabulary sort {}", v)); }
    ui::Message vocabulary_page(std::uint64_t v) const override { return said(fmt::format("vocabulary page {}", v)); }
    ui::Message vocabulary_known(std::string word, bool known) const override {
        return said(fmt::format("vocabulary known {} {}", word, known));
    }
    // The word is appended as it is; an empty word leaves a trailing space in the line.
    ui::Message vocabulary_remove(std::string word) const override { return said("vocabulary remove " + word); }
    ui::Message vocabulary_clear() const override { return said("vocabulary clear"); }
    ui::Message vocabulary_export(std::uint8_t v) const override { return said(fmt::format("vocabulary export {}", v)); }
    ui::Message toggle_phrase(std::size_t i) const override { return said(fmt::format("toggle phrase {}", i)); }
    ui::Message open_phrase_card(std::optional<std::size_t> i) const override {
        // Tests whether an index is present, not its value: index 0 gives "open phrase 0", and an
        // empty optional gives "open new phrase".
        return said(i ? fmt::format("open phrase {}", *i) : std::string("open new phrase"));
    }
    ui::Message save_phrase() const override { return said("save phrase"); }
    ui::Message delete_phrase() const override { return said("delete phrase"); }
    ui::Message close_phrase_card() const override { return said("close phrase"); }
    ui::Message import_phrases() const override { return said("import phrases"); }
    ui::Message export_phrases() const override { return said("export phrases"); }
    ui::Message download_model(LocalModelKind k) const override {
        return said(fmt::format("download model {}", static_cast<int>(k)));
    }
    ui::Message cancel_model_download(LocalModelKind k) const override {
        return said(fmt::format("cancel model {}", static_cast<int>(k)));
    }
    ui::Message remove_model(LocalModelKind k) const override {
        return said(fmt::format("remove model {}", static_cast<int>(k)));
    }
    ui::Message select_model(std::optional<LocalModelKind> k) const override {
        // As with phrase cards, the kind numbered 0 is still a choice and gives "use model 0"; an
        // empty optional means that no model is to be used.
        return said(k ? fmt::format("use model {}", static_cast<int>(*k)) : std::string("use no model"));
    }
    ui::Message add_excluded_app() const override { return said("add excluded app"); }
    ui::Message import_dictionaries(std::uint8_t kind) const override {
        return said(fmt::format("import dictionaries {}", kind));
    }
    ui::Message remove_dictionary(std::string name, std::uint8_t kind) const override {
        // The name comes first and may contain spaces, so the kind is the last word of the line.
        return said(fmt::format("remove dictionary {} {}", name, kind));
    }
    ui::Message export_dictionary(std::string name) const override { return said("export dictionary " + name); }
    ui::Message test_cloud() const override { return said("test cloud"); }
    ui::Message import_config() const override { return said("import config"); }
    ui::Message export_config() const override { return said("export config"); }
    ui::Message refresh_index() const override { return said("refresh index"); }
    ui::Message select_shelf(std::uint8_t tab) const override { return said(fmt::format("shelf {}", tab)); }
    // Shares its first word with download_model, so an entry whose id is "model 0" would give the
    // same line as that model. The same holds for cancel_download and cancel_model_download.
    ui::Message download_entry(std::string id) const override { return said("download " + id); }
    ui::Message cancel_download(std::string id) const override { return said("cancel " + id); }
    // Written as "delete", unlike the "remove" lines for models and dictionaries, so an expected
    // string can't be guessed from the method's name.
    ui::Message remove_download(std::string id) const override { return said("delete " + id); }
    ui::Message open_link(std::string url) const override { return said("open " + url); }
};

}  // namespace veltrana::settings::view::testing
