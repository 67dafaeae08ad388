#pragma once
// The worker loop: the one place where engine work happens. It runs on the
// process's main thread, takes the events of the work channel one at a
// time (the clients' requests, the UI thread's window events, the local
// models' wake-ups) and runs the dispatch's periodic step whenever its wait
// runs out.
//
// The loop itself only orders and times the work; what each event does is
// the WorkerSteps' business, so that the loop can be driven without an
// engine and the dispatch without a loop.

#include "ipc/work.hpp"

#include "veltrana-base/result.hpp"
#include "veltrana-platform/io_error.hpp"
#include "veltrana-platform/pipe/identity.hpp"

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>

namespace veltrana::server::dispatch {
class DispatchState;
}
namespace veltrana::core::engine {
class Engine;
}

namespace veltrana::server::ipc {

using WorkClock = std::chrono::steady_clock;

class WorkerSteps {
public:
    virtual ~WorkerSteps() = default;
    virtual Reply handle_message(platform::pipe::protocol::ClientMessage message) = 0;
    virtual void handle_status_bar(const ui::StatusBarAction& action) = 0;
    virtual void handle_candidate_window(const ui::CandidateWindowEvent& event) = 0;
    virtual void handle_symbol_panel(const ui::SymbolPanelEvent& event) = 0;
    // The periodic step; also what a model's wake-up runs.
    virtual void poll() = 0;
    // How long the loop may wait before the periodic step is due.
    virtual WorkClock::duration wake_timeout(WorkClock::time_point now) = 0;
    // After a request's reply is on its way: work it need not wait for.
    virtual void after_reply() {}
};

struct WorkerEnd {
    enum class Reason : std::uint8_t { SendersGone, Stopped, PipeLost };
    Reason reason = Reason::SendersGone;
    int signal = 0;  // Stopped
    friend bool operator==(const WorkerEnd&, const WorkerEnd&) = default;
};

// Runs until every sender of the channel is gone or a Stop arrives. The
// receiver goes with the loop: requests still queued then are dropped, so
// that their connections learn at once that nobody will answer. A fault (an
// exception) in a step is logged and costs that event only; a request's
// connection is then left without its reply, which ends it.
WorkerEnd run_worker_loop(WorkerSteps& steps, WorkReceiver receiver);

// When learning that is not saved yet is to be saved: a few seconds after
// the last change, so that a killed engine loses no more than that, and
// never later than a bound after the first unsaved change while the user
// goes on typing without a pause.
class SaveSchedule {
public:
    static constexpr std::chrono::seconds delay{3};
    static constexpr std::chrono::seconds bound{5};

    // An event that may have learned something, at `now`.
    void changed(WorkClock::time_point now);
    // Everything up to now is on the disk.
    void saved() { first_.reset(); }
    bool pending() const { return first_.has_value(); }
    // When the save is due; none when nothing waits.
    std::optional<WorkClock::time_point> due() const;

private:
    std::optional<WorkClock::time_point> first_;
    WorkClock::time_point last_{};
};

// The steps of the dispatch state. Besides the dispatch's own saving (when
// a session closes, and with a message a minute after the last save),
// learning is saved from the periodic step when its SaveSchedule says so,
// and at the end.
class DispatchSteps final : public WorkerSteps {
public:
    explicit DispatchSteps(dispatch::DispatchState& state) : state_(state) {}

    Reply handle_message(platform::pipe::protocol::ClientMessage message) override;
    void handle_status_bar(const ui::StatusBarAction& action) override;
    void handle_candidate_window(const ui::CandidateWindowEvent& event) override;
    void handle_symbol_panel(const ui::SymbolPanelEvent& event) override;
    void poll() override;
    WorkClock::duration wake_timeout(WorkClock::time_point now) override;
    // Frees what the last key replaced (dispatch::DispatchState::retired).
    void after_reply() override;
    // The periodic step as of `now`.
    void poll_at(WorkClock::time_point now);
    // At the end of the service: saves what is unsaved.
    void finish();

    // Whether something that may have been learned is not saved yet.
    bool unsaved() const { return schedule_.pending(); }
    const SaveSchedule& schedule() const { return schedule_; }

private:
    // After an event: saved when the dispatch saved meanwhile, else
    // unsaved when the event may have learned something.
    void note_work(WorkClock::time_point save_before, bool learns);
    void save_learning();

    dispatch::DispatchState& state_;
    SaveSchedule schedule_;
};

// Gives the engine a waker that sends one ModelWake per call; a failed send
// (the loop has gone) is ignored.
void install_model_waker(core::engine::Engine& engine, WorkSender work);

struct PipeServiceOptions {
    std::filesystem::path main_path;
    std::optional<std::filesystem::path> legacy_path;
    platform::pipe::identity::UserSid user;
    // The main acceptor lost for good. When empty the worker loop is told
    // to stop (WorkerEnd PipeLost), so that the process exits in order.
    std::function<void(const platform::IoError&)> on_main_lost;
};

// The pipe service: installs the model waker, binds the sockets and starts
// their acceptors, then runs the worker loop on the calling thread. When
// the loop ends the sockets are closed (no new clients) and the learning
// data saved. An error when the main socket cannot be bound; no thread has
// been started then.
base::Result<WorkerEnd, platform::IoError> run_pipe_service(PipeServiceOptions options, dispatch::DispatchState& state,
                                                            WorkSender work, WorkReceiver receiver);

}  // namespace veltrana::server::ipc
