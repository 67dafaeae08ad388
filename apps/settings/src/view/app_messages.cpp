#include "view/app_messages.hpp"

#include "settings/message.hpp"

namespace veltrana::settings::view {

namespace {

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
tessaline::ui::Message AppMessages::set_list(std::string_view section, std::string_view key,
                                             std::vector<std::string> value) const {
    return to_ui(msg::SetList{std::move(value), std::string(section), std::string(key)});
}
tessaline::ui::Message AppMessages::set_mode_key(std::string_view which, char32_t key) const {
    return to_ui(msg::SetTriggerChar{std::string(which), key});
}
tessaline::ui::Message AppMessages::reset_shortcuts() const { return to_ui(msg::RestoreShortcuts{}); }
tessaline::ui::Message AppMessages::start_shortcut_capture(ShortcutSlot slot) const {
    return to_ui(msg::CaptureShortcut{slot});
}
tessaline::ui::Message AppMessages::stop_shortcut_capture() const { return to_ui(msg::CancelCapture{}); }
tessaline::ui::Message AppMessages::capture_shortcut_key(const tessaline::ui::KeyInput& key, ShortcutSlot slot) const {
    return to_ui(msg::ShortcutCaptured{recorded_trigger(key), slot});
}

tessaline::ui::Message AppMessages::open_menu(MenuId menu) const { return to_ui(msg::OpenMenu{menu}); }
tessaline::ui::Message AppMessages::step_font_size(std::int32_t step, std::uint8_t which) const {
    return to_ui(msg::StepFontSize{step, which});
}
tessaline::ui::Message AppMessages::step_font_weight(std::int32_t step) const {
    return to_ui(msg::StepFontWeight{step});
}
tessaline::ui::Message AppMessages::reset_font_sizes() const { return to_ui(msg::ResetFontSizes{}); }

tessaline::ui::Message AppMessages::run_action(Action action) const { return to_ui(msg::RunAction{action}); }
tessaline::ui::Message AppMessages::check_update() const { return to_ui(msg::CheckUpdate{}); }
tessaline::ui::Message AppMessages::toggle_sources() const { return to_ui(msg::ToggleLicence{}); }

RecordedTrigger recorded_trigger(const tessaline::ui::KeyInput& key) {
    RecordedTrigger t;
    t.key = key.key;
    if (key.shift) t.modifiers |= RecordedTrigger::Shift;
    if (key.alt) t.modifiers |= RecordedTrigger::Alt;
    if (key.ctrl) t.modifiers |= RecordedTrigger::Control;
    if (key.command) t.modifiers |= RecordedTrigger::Command;
    t.win = key.logo;
    return t;
}

}  // namespace veltrana::settings::view
