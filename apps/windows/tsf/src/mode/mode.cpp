#include "mode/mode.hpp"

#include <fmt/format.h>

#include "composition/composition.hpp"
#include "connection/connection.hpp"
#include "mode/button.hpp"
#include "mode/texts.hpp"
#include "preserved/preserved.hpp"

namespace veltrana::tsf::mode {

namespace {

constexpr std::string_view english_refused = "内置英文模式已关闭，忽略切到英文";

std::string_view bool_text(bool value) { return value ? "true" : "false"; }

bool shift_candidate(const TextService& service, std::uint32_t virtual_key) {
    return is_shift_key(virtual_key) && (service.mode->switch_shift || service.mode->vietnamese_input);
}

bool ctrl_candidate(const TextService& service, std::uint32_t virtual_key) {
    return is_ctrl_key(virtual_key) && service.mode->switch_ctrl;
}

// No composition may span two modes.
void commit_pending(TextService& service) { composition::commit_on_focus_loss(service); }

void write_compartments(TextService& service) {
    write_conversion(service, service.mode->english);
    write_open_close(service, !service.mode->english);
}

// The switch on this side alone: commit, the flags, the log line, the
// button; the callers decide about the compartments and the engine.
void switch_locally(TextService& service, bool english) {
    commit_pending(service);
    ModeState& mode = *service.mode;
    mode.english = english;
    if (english) {
        mode.vietnamese = false;
        mode.last_foreign_vietnamese = false;
    }
    log_line(english ? "切到英文模式" : "切到中文模式");
    notify_button(service);
}

// A compartment the system changed asks for English (`asked`) or not.
void on_compartment_asked(TextService& service, bool asked, std::string_view what) {
    if (asked == service.mode->english) return;
    log_line(fmt::format("{}，english={}", what, bool_text(asked)));
    if (service.mode->english_mode) {
        switch_locally(service, asked);
        report_mode(service);
    } else if (asked) {
        log_line(english_refused);
    }
}

// After a tap changed the flags: the button, the compartments, the engine.
void announce_tap(TextService& service) {
    notify_button(service);
    write_compartments(service);
    report_mode(service);
}

bool registered_here(const TextService& service) { return current_service() == &service; }

}  // namespace

bool is_shift_key(std::uint32_t vk) { return vk == vk::shift || vk == vk::lshift || vk == vk::rshift; }
bool is_ctrl_key(std::uint32_t vk) { return vk == vk::control || vk == vk::lcontrol || vk == vk::rcontrol; }

void notify_button(TextService& service) {
    // Held for the call: the sink may be replaced from inside it.
    if (std::shared_ptr<host::LangBarItemSink> sink = service.mode->item_sink) sink->on_update(lbi_icon_status);
}

void set_english(TextService& service, bool english) {
    if (!service.mode->english_mode) {
        if (english) log_line(english_refused);
        return;
    }
    switch_locally(service, english);
    write_compartments(service);
    report_mode(service);
}

void apply_engine_mode(TextService& service, bool english, std::optional<bool> vietnamese) {
    ModeState& mode = *service.mode;
    const bool v = vietnamese.value_or(mode.vietnamese);
    if (english == mode.english && v == mode.vietnamese) return;
    if (!mode.english_mode) {
        if (english) log_line(english_refused);
        return;
    }
    commit_pending(service);
    mode.english = english;
    if (english) {
        mode.vietnamese = false;
        mode.last_foreign_vietnamese = false;
    }
    log_line(english ? "切到英文模式" : "切到中文模式");
    if (!english) {
        if (v && mode.vietnamese_input) {
            mode.vietnamese = true;
            mode.last_foreign_vietnamese = true;
        } else {
            mode.vietnamese = false;
        }
    }
    notify_button(service);
    write_compartments(service);
}

void report_mode(TextService& service) {
    auto pipe = service.connection->borrow();
    if (!pipe) return;
    const protocol::ClientMessage message{
        protocol::ModeChanged{pipe->session, service.mode->english, service.mode->vietnamese}};
    if (auto sent = pipe::send(*pipe, message); !sent) {
        log_line(fmt::format("上报中英模式失败: {}", sent.error().to_string()));
    }
}

void sync_mode(TextService& service) {
    std::optional<base::Result<protocol::ModeSync, pipe::PipeError>> reply;
    {
        auto pipe = service.connection->borrow();
        if (!pipe) return;
        reply.emplace(pipe::sync_mode(*pipe));
    }
    // The pipe is given back first: applying the reply may commit, which is
    // an exchange of its own.
    if (!*reply) {
        log_line(fmt::format("同步中英模式失败，断开，下一键重连: {}", reply->error().to_string()));
        connection::drop(service, reply->error());
        return;
    }
    apply_mode_sync(service, **reply);
}

void apply_mode_sync(TextService& service, const protocol::ModeSync& reply) {
    apply_input_settings(service, reply.input);
    apply_indicator(service, reply.indicator);
    if (reply.english) apply_engine_mode(service, *reply.english, reply.vietnamese);
}

void apply_input_settings(TextService& service, const protocol::InputSettings& settings) {
    preserved::update_setting_keys(service, settings);
    if (service.applied_settings && *service.applied_settings == settings) return;
    service.applied_settings = settings;
    log_line(fmt::format("按键行为设置：中英切换键 {}，内置英文模式 {}，Shift 字母进组句 {}，英文候选 {}",
                         texts::switch_key_text(settings.switch_mode), bool_text(settings.english_mode),
                         bool_text(settings.shift_letter_compose), bool_text(settings.english_candidates)));

    ModeState& mode = *service.mode;
    const bool was_available = mode.english_mode;
    mode.english_mode = settings.english_mode;
    mode.switch_shift = settings.switch_mode.shift;
    mode.switch_ctrl = settings.switch_mode.control;
    mode.switch_ctrl_alt_space = settings.switch_mode.ctrl_alt_space;
    mode.vietnamese_input = settings.double_shift_input == platform::config::ThirdInputMethod::Vietnamese;
    if (!mode.vietnamese_input) mode.vietnamese = false;

    // While activation runs no service is registered yet; activation adds
    // the button and the sinks itself.
    if (!was_available && mode.english_mode && registered_here(service)) {
        log_line("打开了内置英文模式：登记中 / 英按钮");
        button::add_button(service);
        advise_compartment_sinks(service);
    }
    if (!mode.english_mode) {
        if (mode.english) {
            mode.english = false;
            notify_button(service);
            write_compartments(service);
        }
        if (was_available && registered_here(service)) {
            log_line("关掉了内置英文模式：撤掉中 / 英按钮");
            unadvise_compartment_sinks(service);
            button::remove_button(service);
        }
    }

    preserved::update_ctrl_alt_space(service, settings);
}

void apply_indicator(TextService& service, const protocol::IndicatorState& state) {
    service.indicator = state;
    CompositionState& composition = *service.composition_state;
    if (!state.symbol_panel || composition.engine_active) return;
    if (host::ContextPtr context = service.host->focused_context()) composition.context = std::move(context);
    log_line("符号面板已打开，按键交给 Server");
    composition.engine_active = true;
}

// ---- taps -----------------------------------------------------------------------

void on_key_down(TextService& service, std::uint32_t virtual_key, std::uint32_t lparam) {
    CompositionState& composition = *service.composition_state;
    const bool shift = is_shift_key(virtual_key);
    if (shift && composition.injected_shift_events > 0) {
        --composition.injected_shift_events;
        return;
    }
    if (!shift) {
        // The key that follows a single Shift tap decides it: the tap
        // switches before the key is handled.
        const bool waiting = std::exchange(service.last_shift_tap, std::nullopt).has_value();
        if (waiting && service.mode->switch_shift) single_tap_with_vietnamese(service);
    }
    const bool shift_tap = shift_candidate(service, virtual_key);
    const bool ctrl_tap = ctrl_candidate(service, virtual_key);
    if (!shift_tap && !ctrl_tap) {
        service.tap_state = TapState::None;
        return;
    }
    if ((lparam & lparam_previous_down) != 0) return;
    const TapState wanted = shift_tap ? TapState::Shift : TapState::Ctrl;
    // Shift and Ctrl down together cancel each other.
    service.tap_state =
        (service.tap_state == TapState::None || service.tap_state == wanted) ? wanted : TapState::None;
}

void on_key_up(TextService& service, std::uint32_t virtual_key) {
    CompositionState& composition = *service.composition_state;
    if (is_shift_key(virtual_key) && composition.injected_shift_events > 0) {
        --composition.injected_shift_events;
        return;
    }
    // Caps Lock changes the button's icon and text.
    if (virtual_key == vk::capital) notify_button(service);

    const bool shift_tap = shift_candidate(service, virtual_key);
    const bool ctrl_tap = ctrl_candidate(service, virtual_key);
    if (shift_tap) {
        if (service.tap_state != TapState::Shift) return;
    } else if (ctrl_tap) {
        if (service.tap_state != TapState::Ctrl) return;
    } else {
        return;
    }
    service.tap_state = TapState::None;
    ModeState& mode = *service.mode;

    if (!mode.vietnamese_input) {
        set_english(service, !mode.english);
        return;
    }
    if (ctrl_tap) {
        single_tap_with_vietnamese(service);
        return;
    }
    const SteadyTime now = base::clock::steady_now();
    if (!service.last_shift_tap) {
        service.last_shift_tap = now;
        return;
    }
    const auto elapsed = now > *service.last_shift_tap ? now - *service.last_shift_tap : SteadyTime::duration::zero();
    if (elapsed <= double_tap_window) {
        service.last_shift_tap.reset();
        double_tap(service);
    } else {
        // The earlier tap waited too long without a timer to carry it out:
        // it is dropped and this one waits.
        service.last_shift_tap = now;
    }
}

void flush_shift_tap(TextService& service) {
    if (service.tap_state == TapState::Shift || !service.last_shift_tap) return;
    const SteadyTime now = base::clock::steady_now();
    if (now < *service.last_shift_tap + double_tap_window) return;
    service.last_shift_tap.reset();
    if (service.mode->switch_shift) single_tap_with_vietnamese(service);
}

void single_tap_with_vietnamese(TextService& service) {
    commit_pending(service);
    ModeState& mode = *service.mode;
    if (mode.english) {
        mode.english = false;
        mode.vietnamese = false;
        mode.last_foreign_vietnamese = false;
    } else if (mode.vietnamese) {
        mode.vietnamese = false;
        mode.last_foreign_vietnamese = true;
    } else if (mode.last_foreign_vietnamese && mode.vietnamese_input) {
        mode.vietnamese = true;
    } else {
        mode.english = true;
        mode.vietnamese = false;
    }
    announce_tap(service);
}

void double_tap(TextService& service) {
    commit_pending(service);
    ModeState& mode = *service.mode;
    if (mode.english) {
        mode.english = false;
        mode.vietnamese = true;
        mode.last_foreign_vietnamese = true;
    } else if (mode.vietnamese) {
        mode.vietnamese = false;
        mode.english = true;
        mode.last_foreign_vietnamese = false;
    } else if (mode.last_foreign_vietnamese) {
        mode.english = true;
        mode.last_foreign_vietnamese = false;
    } else {
        mode.vietnamese = true;
        mode.last_foreign_vietnamese = true;
    }
    announce_tap(service);
}

// ---- compartments ------------------------------------------------------------------

void write_conversion(TextService& service, bool english) {
    const std::optional<std::int32_t> read = service.host->read_compartment(host::Compartment::Conversion);
    // Only the native bit is ours; the others are kept as they are.
    std::int32_t value = read ? (*read & ~std::int32_t{1}) : 0;
    if (!english) value |= 1;
    if (auto written = service.host->write_compartment(host::Compartment::Conversion, value); !written) {
        log_line(fmt::format("设置中英指示器失败: {}", written.error().text));
    }
}

void write_open_close(TextService& service, bool open) {
    const std::optional<std::int32_t> read = service.host->read_compartment(host::Compartment::OpenClose);
    const bool current = !(read && *read == 0);
    if (current == open) return;
    if (auto written = service.host->write_compartment(host::Compartment::OpenClose, open ? 1 : 0); !written) {
        log_line(fmt::format("写输入法开关失败: {}", written.error().text));
    }
}

void advise_compartment_sinks(TextService& service) {
    struct Watched {
        host::Compartment which;
        std::string_view label;
    };
    constexpr Watched watched[] = {{host::Compartment::Conversion, "转换模式"},
                                   {host::Compartment::OpenClose, "输入法开 / 关"}};
    bool any = false;
    for (const Watched& w : watched) {
        if (auto status = service.host->watch_compartment(w.which); !status) {
            log_line(fmt::format("监听{}失败: {}", w.label, status.error().text));
        } else {
            any = true;
        }
    }
    service.compartments_watched = any;
}

void unadvise_compartment_sinks(TextService& service) {
    if (!std::exchange(service.compartments_watched, false)) return;
    service.host->unwatch_compartment(host::Compartment::Conversion);
    service.host->unwatch_compartment(host::Compartment::OpenClose);
}

void on_compartment_change(TextService& service, host::Compartment which) {
    if (which == host::Compartment::OpenClose) {
        on_open_close_changed(service);
    } else if (which == host::Compartment::Conversion) {
        on_conversion_changed(service);
    }
}

void on_open_close_changed(TextService& service) {
    service.tap_state = TapState::None;
    const std::optional<std::int32_t> value = service.host->read_compartment(host::Compartment::OpenClose);
    on_compartment_asked(service, value && *value == 0, "输入法开关变了（系统 Ctrl + Space）");
}

void on_conversion_changed(TextService& service) {
    if (service.activation_quiet_until && base::clock::steady_now() < *service.activation_quiet_until) {
        // Kept: every write-back inside the window is the system's.
        log_line("激活后忽略一次系统写回的转换模式（msctf 的 profile 恢复，不是用户操作）");
        return;
    }
    const std::optional<std::int32_t> value = service.host->read_compartment(host::Compartment::Conversion);
    on_compartment_asked(service, value && (*value & 1) == 0, "转换模式变了（任务栏 / 系统快捷键）");
}

// ---- focus, reconnection, other input methods --------------------------------------

void on_thread_focus(TextService& service, bool focused) {
    CompositionState& composition = *service.composition_state;
    if (focused) {
        if (composition.thread_focused) return;
        composition.thread_focused = true;
        connection::ensure_connected(service);
        sync_mode(service);
        return;
    }
    commit_pending(service);
    if (composition.thread_focused) {
        composition.thread_focused = false;
        composition.injected_shift_events = 0;
    }
}

void after_reconnect(TextService& service) {
    if (!service.composition_state->thread_focused) return;
    if (service.applied_settings && service.applied_settings->restore_mode) {
        sync_mode(service);  // the engine's mode wins
    } else {
        report_mode(service);  // ours wins
    }
}

void on_profile_activated(std::uint64_t session, bool active, bool own) {
    if (!active || own) return;
    // A fresh connection of its own: the service of this thread may be gone
    // already, or busy in an exchange.
    TextService* service = current_service();
    auto channel = service != nullptr ? service->host->open_pipe() : pipe::open_pipe();
    if (!channel) {
        log_line(fmt::format("切到别的输入法或键盘布局，通知 Server 失败: {}", channel.error()));
        return;
    }
    pipe::Pipe fresh{std::move(*channel), session, std::nullopt};
    if (auto sent = pipe::send(fresh, protocol::ClientMessage{protocol::ImeSwitched{session}}); !sent) {
        log_line(fmt::format("切到别的输入法或键盘布局，通知 Server 失败: {}", sent.error().to_string()));
        return;
    }
    log_line("切到别的输入法或键盘布局，已通知 Server 收状态条");
}

// ---- entry points without a service pointer ------------------------------------------

void toggle_current() {
    if (TextService* service = current_service()) set_english(*service, !service->mode->english);
}

void flush_shift_tap_current() {
    if (TextService* service = current_service()) flush_shift_tap(*service);
}

void flush_and_reconnect_current() {
    if (TextService* service = current_service()) {
        flush_shift_tap(*service);
        connection::retry_in_background(*service);
    }
}

void apply_engine_mode_current(bool english, std::optional<bool> vietnamese) {
    if (TextService* service = current_service()) apply_engine_mode(*service, english, vietnamese);
}

void apply_input_settings_current(const protocol::InputSettings& settings) {
    if (TextService* service = current_service()) apply_input_settings(*service, settings);
}

void apply_indicator_current(const protocol::IndicatorState& state) {
    if (TextService* service = current_service()) apply_indicator(*service, state);
}

void on_thread_focus_current(bool focused) {
    if (TextService* service = current_service()) on_thread_focus(*service, focused);
}

}  // namespace veltrana::tsf::mode
