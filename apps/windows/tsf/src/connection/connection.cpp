#include "connection/connection.hpp"

#include <string>

#include "mode/mode.hpp"

namespace veltrana::tsf::connection {

bool ensure_connected(TextService& service) {
    if (service.connection->connected()) return true;
    const SteadyTime now = base::clock::steady_now();
    // After a refused launch nothing will start the engine for us; trying
    // on every key would only slow the typing down.
    if (service.last_connect_failure && now - *service.last_connect_failure < retry_after_refusal) return false;
    connect(service);
    if (!service.connection->connected()) return false;
    if (service.composition_state->thread_focused) mode::after_reconnect(service);
    return true;
}

void connect(TextService& service) {
    const std::uint64_t session = service.host->thread_id();
    std::optional<std::string> app = service.host->program_name();
    if (app && app->empty()) app.reset();

    std::string failure;
    auto channel = service.host->open_pipe();
    if (channel) {
        auto settings = pipe::open_session(**channel, session, std::move(app));
        if (settings) {
            service.connection->put(pipe::Pipe{std::move(*channel), session, std::nullopt});
            service.last_connect_failure.reset();
            service.grace_deadline.reset();
            service.grace_expiry_logged = false;
            log_line("已连上 Server");
            mode::apply_input_settings(service, *settings);
            return;
        }
        // The channel goes with this scope: a session that did not open
        // leaves no half-open pipe behind.
        failure = settings.error().to_string();
    } else {
        failure = channel.error();
    }

    const SteadyTime now = base::clock::steady_now();
    service.last_connect_failure = now;
    log_line("连 Server 失败（veltrana-server 没起？）: " + failure);
    switch (service.host->launch_server()) {
        case launch::LaunchOutcome::Refused:
            service.grace_deadline = now;
            break;
        case launch::LaunchOutcome::Requested:
        case launch::LaunchOutcome::Skipped:
            // The engine is on its way: every key may look for it at once.
            service.last_connect_failure.reset();
            if (!service.grace_deadline) {
                service.grace_deadline = now + launch_grace;
                service.grace_expiry_logged = false;
            }
            break;
    }
}

void drop(TextService& service) {
    service.connection->close();
    // A failed exchange is no refused launch: the next key tries at once.
    service.last_connect_failure.reset();
}

}  // namespace veltrana::tsf::connection
