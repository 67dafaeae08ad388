#pragma once
// The messages the pages' controls send, made by the application: a page
// names what should happen (write this key, start recording that slot) and
// the application supplies the message its update step understands. Pages
// therefore never depend on the application's message type.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessaline/interact/input.hpp"
#include "tessaline/widgets/text_field/edit.hpp"
#include "settings/ids.hpp"

namespace veltrana::settings::view {

// The application keeps one for the life of the window: key handlers made
// in a frame call it when a key arrives later.
class Messages {
public:
    virtual ~Messages() = default;

    // One key of config.toml, written as a plain value.
    virtual tessaline::ui::Message set_text(std::string_view section, std::string_view key, std::string value) const = 0;
    virtual tessaline::ui::Message set_bool(std::string_view section, std::string_view key, bool value) const = 0;
    virtual tessaline::ui::Message set_number(std::string_view section, std::string_view key, std::int64_t value) const = 0;
    virtual tessaline::ui::Message set_list(std::string_view section, std::string_view key,
                                            std::vector<std::string> value) const = 0;

    // "expression" or "question"; the application swaps the two when they would clash.
    virtual tessaline::ui::Message set_mode_key(std::string_view which, char32_t key) const = 0;
    virtual tessaline::ui::Message reset_shortcuts() const = 0;
    virtual tessaline::ui::Message start_shortcut_capture(ShortcutSlot slot) const = 0;
    virtual tessaline::ui::Message stop_shortcut_capture() const = 0;
    virtual tessaline::ui::Message capture_shortcut_key(const tessaline::ui::KeyInput& key,
                                                        ShortcutSlot slot) const = 0;

    virtual tessaline::ui::Message open_menu(MenuId menu) const = 0;
    // which: 0 candidate text, 1 translation text.
    virtual tessaline::ui::Message step_font_size(std::int32_t step, std::uint8_t which) const = 0;
    virtual tessaline::ui::Message step_font_weight(std::int32_t step) const = 0;
    virtual tessaline::ui::Message reset_font_sizes() const = 0;

    virtual tessaline::ui::Message run_action(Action action) const = 0;
    virtual tessaline::ui::Message check_update() const = 0;
    // Shows or hides the data sources of the about page.
    virtual tessaline::ui::Message toggle_sources() const = 0;
    // 0 input, 1 cloud.
    virtual tessaline::ui::Message select_stats_tab(std::uint8_t tab) const = 0;

    // An edit of one of the window's text fields.
    virtual tessaline::ui::Message edit_field(TextFieldId field, tessaline::text_field::TextEdit edit) const = 0;
    // Enter in a field stores its draft; Escape puts the stored text back.
    virtual tessaline::ui::Message commit_field(TextFieldId field) const = 0;
    virtual tessaline::ui::Message reset_field(TextFieldId field) const = 0;

    virtual tessaline::ui::Message select_page(Page page) const = 0;
    // A rule ("auto_commit", "top") of the current shape-code scheme.
    virtual tessaline::ui::Message set_code_rule(std::string_view key, bool value) const = 0;
    // The system's own Ctrl+Space input-method hot key.
    virtual tessaline::ui::Message set_system_ctrl_space(bool on) const = 0;

    // The vocabulary page. view: 0 words, 1 timeline; language: 0 zh … 5 de;
    // day: days since 1970-01-01; format: 0 CSV, 1 Anki, 2 web page.
    virtual tessaline::ui::Message vocabulary_view(std::uint8_t view) const = 0;
    virtual tessaline::ui::Message vocabulary_language(std::uint8_t language) const = 0;
    virtual tessaline::ui::Message vocabulary_day(std::int32_t day) const = 0;
    virtual tessaline::ui::Message vocabulary_filter(std::uint8_t filter) const = 0;
    virtual tessaline::ui::Message vocabulary_sort(std::uint8_t sort) const = 0;
    virtual tessaline::ui::Message vocabulary_page(std::uint64_t page) const = 0;
    virtual tessaline::ui::Message vocabulary_known(std::string word, bool known) const = 0;
    virtual tessaline::ui::Message vocabulary_remove(std::string word) const = 0;
    virtual tessaline::ui::Message vocabulary_clear() const = 0;
    virtual tessaline::ui::Message vocabulary_export(std::uint8_t format) const = 0;

    // The phrases page: none opens the card for a new phrase.
    virtual tessaline::ui::Message toggle_phrase(std::size_t index) const = 0;
    virtual tessaline::ui::Message open_phrase_card(std::optional<std::size_t> index) const = 0;
    virtual tessaline::ui::Message save_phrase() const = 0;
    virtual tessaline::ui::Message delete_phrase() const = 0;
    virtual tessaline::ui::Message close_phrase_card() const = 0;
    virtual tessaline::ui::Message import_phrases() const = 0;
    virtual tessaline::ui::Message export_phrases() const = 0;

    // The experimental page: the local models and the clipboard's programs.
    virtual tessaline::ui::Message download_model(LocalModelKind kind) const = 0;
    virtual tessaline::ui::Message cancel_model_download(LocalModelKind kind) const = 0;
    virtual tessaline::ui::Message remove_model(LocalModelKind kind) const = 0;
    // None: no local model.
    virtual tessaline::ui::Message select_model(std::optional<LocalModelKind> kind) const = 0;
    virtual tessaline::ui::Message add_excluded_app() const = 0;

    // The dictionaries page; kind: 0 dictionaries, 1 code-scheme
    // dictionaries, 2 auxiliary-code tables.
    virtual tessaline::ui::Message import_dictionaries(std::uint8_t kind) const = 0;
    virtual tessaline::ui::Message remove_dictionary(std::string name, std::uint8_t kind) const = 0;
    virtual tessaline::ui::Message export_dictionary(std::string name) const = 0;

    // The cloud and advanced pages: the connection test, the settings file
    // moved in or out.
    virtual tessaline::ui::Message test_cloud() const = 0;
    virtual tessaline::ui::Message import_config() const = 0;
    virtual tessaline::ui::Message export_config() const = 0;

    // The download shelf; `id` is the index entry's id.
    virtual tessaline::ui::Message refresh_index() const = 0;
    virtual tessaline::ui::Message select_shelf(std::uint8_t tab) const = 0;
    virtual tessaline::ui::Message download_entry(std::string id) const = 0;
    virtual tessaline::ui::Message cancel_download(std::string id) const = 0;
    virtual tessaline::ui::Message remove_download(std::string id) const = 0;
    virtual tessaline::ui::Message open_link(std::string url) const = 0;
};

}  // namespace veltrana::settings::view
