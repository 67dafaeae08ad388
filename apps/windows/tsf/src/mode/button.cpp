#include "mode/button.hpp"

#include <fmt/format.h>

#include "mode/mode.hpp"
#include "mode/texts.hpp"
#include "tessaline-i18n/catalog.hpp"

namespace veltrana::tsf {

namespace {

bool caps_lock(host::Host& host) { return host.key_toggled(mode::vk::capital); }

}  // namespace

std::string ModeButton::text() const {
    if (caps_lock(*host_)) return "A";
    if (mode_->english) return std::string(texts::text("lang_bar.text_english"));
    if (mode_->vietnamese) return std::string(texts::text("lang_bar.text_vietnamese"));
    return std::string(texts::text("lang_bar.text_chinese"));
}

std::string ModeButton::tooltip() const {
    const ModeState& mode = *mode_;
    if (!mode.english_mode) return std::string(texts::text("lang_bar.tooltip_off"));
    if (!mode.switch_shift && !mode.switch_ctrl && !mode.switch_ctrl_alt_space) {
        return std::string(texts::text("lang_bar.tooltip_no_keys"));
    }
    const platform::config::SwitchKeys keys{mode.switch_shift, mode.switch_ctrl, mode.switch_ctrl_alt_space};
    return tessaline::i18n::catalog::text_with_args(platform_catalog(), "lang_bar.tooltip",
                                                    {{"keys", texts::switch_key_text(keys)}});
}

int ModeButton::icon_kind() const {
    if (caps_lock(*host_)) return 3;
    if (mode_->english) return 1;
    if (mode_->vietnamese) return 2;
    return 0;
}

void ModeButton::on_click(bool right, std::int32_t x, std::int32_t y) {
    if (!right) {
        mode::toggle_current();
        return;
    }
    if (TextService* service = current_service()) button::on_right_click(*service, x, y);
}

void ModeButton::advise_sink(std::shared_ptr<host::LangBarItemSink> sink) {
    if (sink) mode_->item_sink = std::move(sink);
}

void ModeButton::unadvise_sink() { mode_->item_sink.reset(); }

namespace button {

void add_button(TextService& service) {
    // A button still kept would stay on the bar for good: it goes first.
    if (service.button) remove_button(service);
    auto item = std::make_shared<ModeButton>(service.mode, *service.host);
    service.button = item;
    if (auto added = service.host->add_lang_bar_item(item); !added) {
        log_line(fmt::format("登记中英指示器失败: {}", added.error().text));
    }
}

void remove_button(TextService& service) {
    std::shared_ptr<ModeButton> item = std::exchange(service.button, nullptr);
    if (!item) return;
    service.host->remove_lang_bar_item(item);
    // The bar lets go of its sink with the button.
    item->unadvise_sink();
}

MenuState menu_state(const TextService& service) {
    const ModeState& mode = *service.mode;
    const protocol::IndicatorState& indicator = service.indicator;
    return MenuState{
        .english = mode.english,
        .english_available = mode.english_mode,
        .full_width_punctuation =
            mode.english ? indicator.english_full_width_punctuation : indicator.full_width_punctuation,
        .status_bar = indicator.status_bar,
        .update_available = indicator.update_available,
    };
}

std::vector<host::MenuItem> menu_items(const MenuState& state) {
    auto item = [](std::uint32_t id, std::string_view key, bool checked = false, bool grayed = false) {
        return host::MenuItem{id, std::string(texts::text(key)), checked, grayed, false};
    };
    const host::MenuItem separator{0, {}, false, false, true};

    std::vector<host::MenuItem> items;
    items.push_back(item(1, "lang_bar.chinese", !state.english));
    items.push_back(item(2, "lang_bar.english", state.english && state.english_available, !state.english_available));
    items.push_back(separator);
    items.push_back(item(3, "lang_bar.full_width_punctuation", state.full_width_punctuation));
    items.push_back(item(4, "lang_bar.status_bar", state.status_bar));
    items.push_back(separator);
    items.push_back(item(7, "lang_bar.symbol_panel"));
    if (state.update_available) items.push_back(item(6, "lang_bar.download"));
    items.push_back(item(5, "lang_bar.settings"));
    items.push_back(item(8, "lang_bar.legacy_settings"));
    return items;
}

MenuChoice choice_of(std::uint32_t id) {
    using Command = protocol::IndicatorCommand;
    switch (id) {
        case 1: return {false, std::nullopt};
        case 2: return {true, std::nullopt};
        case 3: return {std::nullopt, Command::TogglePunctuation};
        case 4: return {std::nullopt, Command::ToggleStatusBar};
        case 5: return {std::nullopt, Command::OpenSettings};
        case 6: return {std::nullopt, Command::OpenDownload};
        case 7: return {std::nullopt, Command::OpenSymbolPanel};
        case 8: return {std::nullopt, Command::OpenLegacySettings};
        default: return {};
    }
}

void on_right_click(TextService& service, std::int32_t x, std::int32_t y) {
    constexpr std::string_view no_window = "右键菜单：找不到本线程的窗口，不弹";
    host::Host& host = *service.host;

    std::optional<std::uint64_t> window;
    const host::MenuWindow view = host.focused_view_window();
    if (view.kind == host::MenuWindow::Kind::NoWindow) {
        log_line(no_window);
        return;
    }
    if (view.kind == host::MenuWindow::Kind::Found) window = view.window;
    if (!window) window = host.foreground_window_of_thread();
    if (!window) {
        log_line(no_window);
        return;
    }

    // The menu shows the engine's state as it is now.
    mode::sync_mode(service);
    const std::vector<host::MenuItem> items = menu_items(menu_state(service));
    const MenuChoice choice = choice_of(host.track_popup_menu(*window, items, x, y));

    if (choice.english) {
        if (*choice.english != service.mode->english) mode::set_english(service, *choice.english);
    } else if (choice.command) {
        send_indicator_command(service, *choice.command);
        // The panel's state comes back with the engine's indicator.
        if (*choice.command == protocol::IndicatorCommand::OpenSymbolPanel) mode::sync_mode(service);
    }
}

void send_indicator_command(TextService& service, protocol::IndicatorCommand command) {
    using Command = protocol::IndicatorCommand;
    // The window the engine opens may then come to the front.
    if (command == Command::OpenSettings || command == Command::OpenLegacySettings ||
        command == Command::OpenDownload) {
        service.host->allow_set_foreground();
    }
    auto pipe = service.connection->borrow();
    if (!pipe) {
        log_line("右键菜单：没连上 Server");
        return;
    }
    const protocol::ClientMessage message{protocol::Indicator{pipe->session, command}};
    if (auto sent = pipe::send(*pipe, message); !sent) {
        log_line(fmt::format("右键菜单发给 Server 失败: {}", sent.error().to_string()));
    }
}

}  // namespace button
}  // namespace veltrana::tsf
