#include "connection/connection.hpp"

#include <string>
#include <utility>

#include "composition/composition.hpp"
#include "mode/mode.hpp"

namespace veltrana::tsf::connection {

namespace {

using namespace std::chrono_literals;

constexpr std::string_view stall_line = "the engine missed its deadline: keys pass through until it answers again";

void note_stall(TextService& service) {
    if (service.connection->stalled()) return;
    service.connection->mark_stalled();
    log_line(stall_line);
}

// How long a fresh attempt waits for the engine's answer: not at all for an
// engine that has shown it is slow, so that the host is held up once at
// most; while the engine starts, a moment for one that is ready (one still
// loading leaves the keys held, and the timer takes its answer).
std::chrono::milliseconds wait_for_fresh(const TextService& service) {
    if (service.connection->stalled()) return 0ms;
    if (launch_under_way(service)) return starting_wait;
    return pipe::request_deadline;
}

bool backing_off(const TextService& service) {
    if (!service.last_connect_failure || launch_under_way(service)) return false;
    // A missing engine is looked for once per back-off whatever the launch
    // rules answered; only while one is being started is every chance
    // taken, so that held keys reach it as soon as it answers.
    return base::clock::steady_now() - *service.last_connect_failure < retry_after_failure;
}

void failed(TextService& service, const std::string& failure, bool ask_for_launch) {
    const SteadyTime now = base::clock::steady_now();
    service.last_connect_failure = now;
    // Once per kind of failure: an engine that stays missing would otherwise
    // write a line at every retry for as long as it is gone.
    if (service.last_failure_logged != failure) {
        log_line("连 Server 失败（veltrana-server 没起？）: " + failure);
        service.last_failure_logged = failure;
    }
    if (!ask_for_launch) return;
    switch (service.host->launch_server()) {
        case launch::LaunchOutcome::Refused:
            service.grace_deadline = now;
            break;
        case launch::LaunchOutcome::Requested:
        case launch::LaunchOutcome::Skipped:
            if (!service.grace_deadline) {
                service.grace_deadline = now + launch_grace;
                service.grace_expiry_logged = false;
            }
            break;
    }
}

void opened(TextService& service, PendingSession attempt, const protocol::InputSettings& settings) {
    service.connection->put(pipe::Pipe{std::move(attempt.channel), attempt.session, std::nullopt});
    service.last_connect_failure.reset();
    service.last_failure_logged.reset();
    service.grace_deadline.reset();
    service.grace_expiry_logged = false;
    log_line("已连上 Server");
    mode::apply_input_settings(service, settings);
}

// Takes the pending attempt's answer when it comes within `wait`. An
// engine that lets the full deadline pass has stopped answering; one that
// is starting may well take longer than a moment.
void finish(TextService& service, std::chrono::milliseconds wait) {
    if (!service.pending_session->channel->wait_readable(wait)) {
        if (wait >= pipe::request_deadline) note_stall(service);
        return;
    }
    PendingSession attempt = std::move(*service.pending_session);
    service.pending_session.reset();
    auto settings = pipe::finish_session(*attempt.channel);
    if (settings) {
        opened(service, std::move(attempt), *settings);
        return;
    }
    // An engine that began to answer and stopped is there: starting another
    // would not help.
    const bool stopped = settings.error().missed_deadline();
    if (stopped) note_stall(service);
    failed(service, settings.error().to_string(), !stopped);
}

void attempt(TextService& service, std::chrono::milliseconds wait) {
    if (service.connection->connected()) return;
    // A pending attempt has had its wait: from now on it is only looked at.
    if (service.pending_session) {
        finish(service, 0ms);
        return;
    }
    const std::uint64_t session = service.host->thread_id();
    std::optional<std::string> app = service.host->program_name();
    if (app && app->empty()) app.reset();

    auto channel = service.host->open_pipe();
    if (!channel) {
        failed(service, channel.error(), true);
        return;
    }
    // A session that did not open leaves no half-open pipe behind: the
    // channel goes with this scope.
    if (auto begun = pipe::begin_session(**channel, session, std::move(app)); !begun) {
        failed(service, begun.error().to_string(), true);
        return;
    }
    service.pending_session = PendingSession{std::move(*channel), session};
    finish(service, wait);
}

bool reconnect(TextService& service, std::chrono::milliseconds wait) {
    if (service.connection->connected()) return true;
    if (!service.pending_session && backing_off(service)) return false;
    attempt(service, wait);
    if (!service.connection->connected()) return false;
    if (service.composition_state->thread_focused) mode::after_reconnect(service);
    return true;
}

}  // namespace

bool launch_under_way(const TextService& service) {
    return !service.connection->stalled() && service.grace_deadline &&
           base::clock::steady_now() < *service.grace_deadline;
}

bool ensure_connected(TextService& service) { return reconnect(service, wait_for_fresh(service)); }

bool retry_in_background(TextService& service) { return reconnect(service, 0ms); }

void connect(TextService& service) { attempt(service, wait_for_fresh(service)); }

void drop(TextService& service, const pipe::PipeError& why) {
    if (service.connection->drop(why)) log_line(stall_line);
    // A failed exchange is no missing engine: the next key tries at once.
    service.last_connect_failure.reset();
    composition::lose_engine(*service.composition_state);
}

void forget_attempts(TextService& service) {
    service.pending_session.reset();
    service.last_failure_logged.reset();
}

}  // namespace veltrana::tsf::connection
