#include "processor/processor.hpp"

#include <string>

#include "composition/composition.hpp"
#include "connection/connection.hpp"
#include "key_sink/key_sink.hpp"
#include "mode/button.hpp"
#include "mode/mode.hpp"
#include "poll/poll.hpp"
#include "preserved/preserved.hpp"

namespace veltrana::tsf::processor {

host::Status activate(TextService& service, std::uint32_t client_id) {
    host::Host& host = *service.host;
    // Without the key sink the input method cannot see a single key; every
    // later step only adds to it and may fail on its own.
    if (auto advised = host.advise_key_sink(); !advised) return advised;

    preserved::register_translation_keys(service);
    service.client_id = client_id;

    if (auto created = poll::create_poll_window(service); !created) {
        log_line("挂云联想轮询定时器失败: " + created.error().text);
    }

    // Advised once per object: it outlives deactivation so that a later
    // switch to another input method is still reported.
    if (!service.profile_sink_advised) {
        if (auto advised_profile = host.advise_profile_activation(); !advised_profile) {
            log_line("监听输入法切换失败: " + advised_profile.error().text);
        } else {
            service.profile_sink_advised = true;
        }
    }

    // A second activation replaces the sink instead of adding one, so each
    // focus change is reported once.
    if (service.thread_focus_advised) {
        host.unadvise_thread_focus();
        service.thread_focus_advised = false;
    }
    if (auto advised_focus = host.advise_thread_focus(); !advised_focus) {
        log_line("监听线程焦点失败: " + advised_focus.error().text);
    } else {
        service.thread_focus_advised = true;
    }

    const bool focused = host.thread_has_focus();
    service.composition_state->ui_element.element_manager = host.ui_element_manager();

    connection::connect(service);
    if (!service.connection->connected()) mode::apply_input_settings(service, protocol::default_input_settings());

    service.activation_quiet_until = base::clock::steady_now() + mode::activation_quiet;
    service.mode->english = false;
    if (focused) service.composition_state->thread_focused = true;
    if (service.connection->connected()) mode::sync_mode(service);
    mode::notify_button(service);

    mode::write_conversion(service, service.mode->english);
    mode::write_open_close(service, !service.mode->english);

    if (service.mode->english_mode) {
        button::add_button(service);
        mode::advise_compartment_sinks(service);
    } else {
        log_line("配置关掉了内置英文模式：不登记中 / 英按钮，固定中文模式");
    }

    set_current_service(&service);
    service.active = true;
    log_line("岚栖 TSF 已激活 tid=" + std::to_string(client_id));
    return host::ok();
}

void deactivate(TextService& service) {
    host::Host& host = *service.host;
    if (current_service() == &service) set_current_service(nullptr);

    mode::unadvise_compartment_sinks(service);
    if (service.thread_focus_advised) {
        host.unadvise_thread_focus();
        service.thread_focus_advised = false;
    }
    button::remove_button(service);
    poll::destroy_poll_window(service);
    // Letters held back while the engine started belong to this document,
    // not to whichever one gets the next key after a later activation.
    key_sink::release_held_keys(service, service.composition_state->context);
    composition::commit_on_focus_loss(service);
    service.applied_settings.reset();

    preserved::unregister_all(service);
    host.unadvise_key_sink();

    // The engine ends the session when it reads this; no answer is awaited,
    // and a failed write changes nothing, since the pipe closes right after.
    if (auto pipe = service.connection->take()) {
        (void)pipe::send(*pipe, protocol::ClientMessage{protocol::CloseSession{pipe->session}});
    }
    connection::forget_attempts(service);

    service.pending_test_result.reset();
    composition::reset(*service.composition_state);
    service.composition_state->ui_element.element_manager = nullptr;
    service.composition_state->terminated_by_app = false;
    service.composition_state->thread_focused = false;

    service.active = false;
    log_line("岚栖 TSF 已停用");
}

}  // namespace veltrana::tsf::processor
