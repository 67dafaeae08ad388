#include "ipc/worker_loop.hpp"

#include "dispatch/state.hpp"
#include "ipc/pipe_server.hpp"

#include "veltrana-base/log/fault.hpp"
#include "veltrana-base/log/log.hpp"

#include <algorithm>
#include <csignal>
#include <string>
#include <utility>

namespace veltrana::server::ipc {

namespace log = base::log;
using base::err;
using base::channel::RecvTimeoutError;
using platform::pipe::ClientMessageKind;
using platform::pipe::protocol::ClientMessage;

namespace {

std::string_view signal_name(int signal) {
    switch (signal) {
        case SIGTERM:
            return "SIGTERM";
        case SIGINT:
            return "SIGINT";
        default:
            return "other";
    }
}

// Messages whose handling can commit text or write learned entries.
bool may_learn(ClientMessageKind kind) {
    switch (kind) {
        case ClientMessageKind::Key:
        case ClientMessageKind::Commit:
        case ClientMessageKind::Poll:
        case ClientMessageKind::Selection:
            return true;
        default:
            return false;
    }
}

// The event, and with it the senders it holds (a request's reply sender
// among them), goes before the loop waits again. A fault (an exception)
// while one event is handled is logged by the guard and costs that event
// only: the engine goes on with the next one.
std::optional<WorkerEnd> handle_event(WorkerSteps& steps, WorkerEvent event) {
    if (auto* item = std::get_if<WorkItem>(&event.value)) {
        Reply reply;
        if (log::run_guarded([&] { reply = steps.handle_message(std::move(item->message)); })) {
            // A connection that has gone meanwhile just misses its reply.
            (void)item->reply.send(std::move(reply));
        } else {
            // The reply sender goes unanswered with the event: the client's
            // thread learns that no reply will come and drops the connection,
            // closing its sessions as after any other end.
            VLOG_WARN("veltrana_server::ipc::pipe", "Pipe client dropped after a fault in its request");
        }
        log::run_guarded([&] { steps.after_reply(); });
    } else if (auto* status = std::get_if<WorkerEvent::StatusBar>(&event.value)) {
        log::run_guarded([&] { steps.handle_status_bar(status->action); });
    } else if (auto* window = std::get_if<WorkerEvent::CandidateWindow>(&event.value)) {
        log::run_guarded([&] { steps.handle_candidate_window(window->event); });
    } else if (auto* panel = std::get_if<WorkerEvent::SymbolPanel>(&event.value)) {
        log::run_guarded([&] { steps.handle_symbol_panel(panel->event); });
    } else if (std::holds_alternative<WorkerEvent::ModelWake>(event.value)) {
        log::run_guarded([&] { steps.poll(); });
    } else if (auto* stop = std::get_if<WorkerEvent::Stop>(&event.value)) {
        if (stop->pipe_lost) {
            VLOG_WARN("veltrana_server::ipc::pipe", "Pipe worker loop stopped", log::field("reason", "pipe_lost"));
            return WorkerEnd{WorkerEnd::Reason::PipeLost, 0};
        }
        VLOG_INFO("veltrana_server::ipc::pipe", "Pipe worker loop stopped", log::field("reason", "signal"),
                  log::field("signal", signal_name(stop->signal)));
        return WorkerEnd{WorkerEnd::Reason::Stopped, stop->signal};
    }
    return std::nullopt;
}

}  // namespace

namespace {

// The loop's part of the turn; without one the loop has the engine to itself.
class LoopTurn {
public:
    explicit LoopTurn(WorkerTurn* turn) : turn_(turn) {}
    void take() {
        if (turn_ != nullptr) turn_->take_for_loop();
    }
    void give_back(WorkClock::time_point deadline) {
        if (turn_ != nullptr) turn_->give_back(deadline);
    }

private:
    WorkerTurn* turn_;
};

WorkerEnd worker_loop(WorkerSteps& steps, WorkReceiver receiver, WorkerTurn* shared) {
    LoopTurn turn(shared);
    turn.take();
    const auto start = WorkClock::now();
    auto deadline = start + steps.wake_timeout(start);
    turn.give_back(deadline);
    for (;;) {
        const auto now = WorkClock::now();
        if (now >= deadline) {
            turn.take();
            log::run_guarded([&] { steps.poll(); });
            const auto after = WorkClock::now();
            deadline = after + steps.wake_timeout(after);
            turn.give_back(deadline);
            continue;
        }
        auto event = receiver.recv_deadline(deadline);
        if (!event) {
            if (event.error() == RecvTimeoutError::Timeout) continue;
            VLOG_WARN("veltrana_server::ipc::pipe", "Pipe worker loop stopped",
                      log::field("reason", "all_work_senders_disconnected"));
            return WorkerEnd{WorkerEnd::Reason::SendersGone, 0};
        }
        turn.take();
        if (auto end = handle_event(steps, std::move(*event))) {
            turn.give_back(WorkClock::time_point::max());
            return *end;
        }
        // An event can bring the periodic step forward, never put it off.
        const auto after = WorkClock::now();
        deadline = std::min(deadline, after + steps.wake_timeout(after));
        turn.give_back(deadline);
    }
}

}  // namespace

WorkerEnd run_worker_loop(WorkerSteps& steps, WorkReceiver receiver) {
    return worker_loop(steps, std::move(receiver), nullptr);
}

WorkerEnd run_worker_loop(WorkerSteps& steps, WorkReceiver receiver, WorkerTurn& turn) {
    turn.open(steps);
    struct Closer {
        WorkerTurn& turn;
        ~Closer() { turn.close(); }
    } closer{turn};
    return worker_loop(steps, std::move(receiver), &turn);
}

// ---- WorkerTurn ----

void WorkerTurn::open(WorkerSteps& steps) {
    std::lock_guard lock(mutex_);
    steps_ = &steps;
}

void WorkerTurn::wait_until_free(std::unique_lock<std::mutex>& lock) {
    loop_wants_ = true;
    free_.wait(lock, [&] { return !busy_; });
    loop_wants_ = false;
}

void WorkerTurn::close() {
    std::unique_lock lock(mutex_);
    wait_until_free(lock);
    steps_ = nullptr;
    after_reply_due_ = false;
    reschedule_due_ = false;
}

void WorkerTurn::take_for_loop() {
    std::unique_lock lock(mutex_);
    wait_until_free(lock);
    busy_ = true;
    reschedule_due_ = false;  // the loop works out its wait itself
    if (after_reply_due_ && steps_ != nullptr) finish_served(lock);
}

void WorkerTurn::give_back(WorkClock::time_point deadline) {
    std::lock_guard lock(mutex_);
    busy_ = false;
    loop_deadline_ = deadline;
    free_.notify_all();
}

void WorkerTurn::finish_served(std::unique_lock<std::mutex>& lock) {
    after_reply_due_ = false;
    WorkerSteps& steps = *steps_;
    lock.unlock();
    log::run_guarded([&] { steps.after_reply(); });
    lock.lock();
}

std::optional<Reply> WorkerTurn::try_serve(ClientMessage& message, bool& faulted) {
    std::unique_lock lock(mutex_);
    if (steps_ == nullptr || busy_ || loop_wants_) return std::nullopt;
    busy_ = true;
    WorkerSteps& steps = *steps_;
    if (after_reply_due_) finish_served(lock);
    lock.unlock();
    Reply reply;
    faulted = !log::run_guarded([&] { reply = steps.handle_message(std::move(message)); });
    const auto after = WorkClock::now();
    WorkClock::duration wait{};
    const bool timed = log::run_guarded([&] { wait = steps.wake_timeout(after); });
    lock.lock();
    after_reply_due_ = true;
    if (timed && after + wait < loop_deadline_) reschedule_due_ = true;
    busy_ = false;
    free_.notify_all();
    return std::optional<Reply>(std::in_place, std::move(reply));
}

bool WorkerTurn::replied() {
    std::unique_lock lock(mutex_);
    if (steps_ == nullptr) return false;
    if (after_reply_due_ && !busy_ && !loop_wants_) {
        busy_ = true;
        finish_served(lock);
        busy_ = false;
        free_.notify_all();
    }
    return std::exchange(reschedule_due_, false);
}

Handler turn_taking_handler(WorkSender work, std::shared_ptr<WorkerTurn> turn) {
    return [queued = work_channel_handler(std::move(work)), turn = std::move(turn)](
               ClientMessage message) -> base::Result<Reply, WorkerGone> {
        bool faulted = false;
        if (auto reply = turn->try_serve(message, faulted)) {
            if (!faulted) return std::move(*reply);
            VLOG_WARN("veltrana_server::ipc::pipe", "Pipe client dropped after a fault in its request");
            return err(WorkerGone{});
        }
        return queued(std::move(message));
    };
}

// ---- DispatchSteps ----

Reply DispatchSteps::handle_message(ClientMessage message) {
    const auto saved = state_.last_save;
    const bool learns = may_learn(message.kind());
    pipe::probe_request(pipe::ProbeSite::WorkerLoop, message);
    Reply reply = dispatch::dispatch_message(state_, std::move(message));
    note_work(saved, learns);
    return reply;
}

void DispatchSteps::after_reply() { state_.release_retired(); }

void DispatchSteps::handle_status_bar(const ui::StatusBarAction& action) {
    state_.status_bar_action(action);
    // No reply waits for these events: what they released goes at once.
    state_.release_retired();
}

void DispatchSteps::handle_candidate_window(const ui::CandidateWindowEvent& event) {
    const auto saved = state_.last_save;
    dispatch::key::handle_window_event(state_, event);
    note_work(saved, true);
    state_.release_retired();
}

void DispatchSteps::handle_symbol_panel(const ui::SymbolPanelEvent& event) {
    const auto saved = state_.last_save;
    dispatch::panel::handle_panel_event(state_, event);
    note_work(saved, true);
    state_.release_retired();
}

void SaveSchedule::changed(WorkClock::time_point now) {
    if (!first_) first_ = now;
    last_ = now;
}

std::optional<WorkClock::time_point> SaveSchedule::due() const {
    if (!first_) return std::nullopt;
    return std::min(last_ + delay, *first_ + bound);
}

void DispatchSteps::poll() { poll_at(WorkClock::now()); }

void DispatchSteps::poll_at(WorkClock::time_point now) {
    dispatch::rescore::poll(state_);
    if (const auto due = schedule_.due(); due && now >= *due) save_learning();
}

WorkClock::duration DispatchSteps::wake_timeout(WorkClock::time_point now) {
    WorkClock::duration wait = dispatch::worker_wake_timeout(state_, now);
    // The save is due on time even when nothing else wakes the loop.
    if (const auto due = schedule_.due()) wait = std::min(wait, *due <= now ? WorkClock::duration::zero() : *due - now);
    return wait;
}

void DispatchSteps::finish() {
    if (schedule_.pending()) save_learning();
}

void DispatchSteps::note_work(WorkClock::time_point save_before, bool learns) {
    // A save during the handling covered everything up to and with it.
    if (state_.last_save != save_before) {
        schedule_.saved();
    } else if (learns && state_.engine.has_unsaved_learning()) {
        // Letters that only compose learn nothing: no save waits for them,
        // and none comes between two keys of a long composition.
        schedule_.changed(WorkClock::now());
    }
}

void DispatchSteps::save_learning() {
    state_.engine.save_learning_data();
    state_.last_save = WorkClock::now();
    schedule_.saved();
}

void install_model_waker(core::engine::Engine& engine, WorkSender work) {
    engine.set_model_waker([work = std::move(work)]() mutable { (void)work.send(WorkerEvent{WorkerEvent::ModelWake{}}); });
}

base::Result<WorkerEnd, platform::IoError> run_pipe_service(PipeServiceOptions options, dispatch::DispatchState& state,
                                                            WorkSender work, WorkReceiver receiver) {
    PipeServerOptions server_options;
    server_options.main_path = std::move(options.main_path);
    server_options.legacy_path = std::move(options.legacy_path);
    server_options.user = std::move(options.user);
    // Declared before the server, whose connections use it until it stops.
    auto turn = std::make_shared<WorkerTurn>();
    server_options.handler = turn_taking_handler(work, turn);
    server_options.replied = [turn, work]() mutable {
        // A loop that has gone meanwhile needs no word.
        if (turn->replied()) (void)work.send(WorkerEvent{WorkerEvent::Reschedule{}});
    };
    if (options.on_main_lost) {
        server_options.on_main_lost = std::move(options.on_main_lost);
    } else {
        server_options.on_main_lost = [stop = work](const platform::IoError&) mutable {
            // A loop that is gone already ends the process anyway.
            (void)stop.send(WorkerEvent{WorkerEvent::Stop{0, true}});
        };
    }
    auto server = start_pipe_server(std::move(server_options));
    if (!server) return err(std::move(server).error());
    install_model_waker(state.engine, std::move(work));

    DispatchSteps steps(state);
    const WorkerEnd end = run_worker_loop(steps, std::move(receiver), *turn);
    // No new clients from here on; open connections learn that the worker
    // has gone with their next request.
    (*server)->stop();
    steps.finish();
    return end;
}

}  // namespace veltrana::server::ipc
