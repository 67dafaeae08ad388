#pragma once
// The pages' messages as the settings window's own message type.

#include "settings/message.hpp"
#include "view/messages.hpp"

namespace veltrana::settings::view {

class AppMessages final : public Messages {
public:
    tessaline::ui::Message set_text(std::string_view section, std::string_view key, std::string value) const override;
    tessaline::ui::Message set_bool(std::string_view section, std::string_view key, bool value) const override;
    tessaline::ui::Message set_number(std::string_view section, std::string_view key, std::int64_t value) const override;
    tessaline::ui::Message set_list(std::string_view section, std::string_view key,
                                    std::vector<std::string> value) const override;
    tessaline::ui::Message set_mode_key(std::string_view which, char32_t key) const override;
    tessaline::ui::Message reset_shortcuts() const override;
    tessaline::ui::Message start_shortcut_capture(ShortcutSlot slot) const override;
    tessaline::ui::Message stop_shortcut_capture() const override;
    tessaline::ui::Message capture_shortcut_key(const tessaline::ui::KeyInput& key, ShortcutSlot slot) const override;
    tessaline::ui::Message open_menu(MenuId menu) const override;
    tessaline::ui::Message step_font_size(std::int32_t step, std::uint8_t which) const override;
    tessaline::ui::Message step_font_weight(std::int32_t step) const override;
    tessaline::ui::Message reset_font_sizes() const override;
    tessaline::ui::Message run_action(Action action) const override;
    tessaline::ui::Message check_update() const override;
    tessaline::ui::Message toggle_sources() const override;
    tessaline::ui::Message select_stats_tab(std::uint8_t tab) const override;
    tessaline::ui::Message edit_field(TextFieldId field, tessaline::text_field::TextEdit edit) const override;
    tessaline::ui::Message commit_field(TextFieldId field) const override;
    tessaline::ui::Message reset_field(TextFieldId field) const override;
    tessaline::ui::Message select_page(Page page) const override;
    tessaline::ui::Message set_code_rule(std::string_view key, bool value) const override;
    tessaline::ui::Message set_system_ctrl_space(bool on) const override;
    tessaline::ui::Message vocabulary_view(std::uint8_t view) const override;
    tessaline::ui::Message vocabulary_language(std::uint8_t language) const override;
    tessaline::ui::Message vocabulary_day(std::int32_t day) const override;
    tessaline::ui::Message vocabulary_filter(std::uint8_t filter) const override;
    tessaline::ui::Message vocabulary_sort(std::uint8_t sort) const override;
    tessaline::ui::Message vocabulary_page(std::uint64_t page) const override;
    tessaline::ui::Message vocabulary_known(std::string word, bool known) const override;
    tessaline::ui::Message vocabulary_remove(std::string word) const override;
    tessaline::ui::Message vocabulary_clear() const override;
    tessaline::ui::Message vocabulary_export(std::uint8_t format) const override;
    tessaline::ui::Message toggle_phrase(std::size_t index) const override;
    tessaline::ui::Message open_phrase_card(std::optional<std::size_t> index) const override;
    tessaline::ui::Message save_phrase() const override;
    tessaline::ui::Message delete_phrase() const override;
    tessaline::ui::Message close_phrase_card() const override;
    tessaline::ui::Message import_phrases() const override;
    tessaline::ui::Message export_phrases() const override;
    tessaline::ui::Message download_model(LocalModelKind kind) const override;
    tessaline::ui::Message cancel_model_download(LocalModelKind kind) const override;
    tessaline::ui::Message remove_model(LocalModelKind kind) const override;
    tessaline::ui::Message select_model(std::optional<LocalModelKind> kind) const override;
    tessaline::ui::Message add_excluded_app() const override;
    tessaline::ui::Message import_dictionaries(std::uint8_t kind) const override;
    tessaline::ui::Message remove_dictionary(std::string name, std::uint8_t kind) const override;
    tessaline::ui::Message export_dictionary(std::string name) const override;
    tessaline::ui::Message test_cloud() const override;
    tessaline::ui::Message import_config() const override;
    tessaline::ui::Message export_config() const override;
    tessaline::ui::Message refresh_index() const override;
    tessaline::ui::Message select_shelf(std::uint8_t tab) const override;
    tessaline::ui::Message download_entry(std::string id) const override;
    tessaline::ui::Message cancel_download(std::string id) const override;
    tessaline::ui::Message remove_download(std::string id) const override;
    tessaline::ui::Message open_link(std::string url) const override;
};

// The recorder's key event as the message carries it.
RecordedTrigger recorded_trigger(const tessaline::ui::KeyInput& key);

}  // namespace veltrana::settings::view
