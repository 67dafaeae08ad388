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

#include "ipc/pipe_server.hpp"
#include "ipc/work.hpp"

#include "veltrana-base/result.hpp"
#include "veltrana-platform/io_error.hpp"
#include "veltrana-platform/pipe/identity.hpp"

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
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

// Who does engine work at a time: the loop, or a connection's thread
// serving its own request while the loop waits with nothing in hand. A key
// served where it was read spares the two thread hand-offs of the work
// channel (to the loop and back), most of what the socket adds to a key.
// The loop takes the turn for everything it handles; a connection takes it
// only when it is free and the loop wants it for nothing, so engine work
// never overlaps and the loop's events wait for one request at most.
class WorkerTurn {
public:
    // Called by the loop.
    // From here on a free turn may be taken to serve a request with `steps`.
    void open(WorkerSteps& steps);
    // Waits for a request served meanwhile; after this none is served.
    void close();
    // Waits until the turn is free and keeps it; what a request served
    // meanwhile left to do after its reply is done first.
    void take_for_loop();
    // Gives the turn back; `deadline` is when the loop's wait ends.
    void give_back(WorkClock::time_point deadline);

    // Called by a connection's thread.
    // The request served here when the turn is free: its reply, or
    // WorkerGone after a fault; none when the turn is not to be had (the
    // request is left as it was, for the work channel).
    std::optional<Reply> try_serve(platform::pipe::protocol::ClientMessage& message, bool& faulted);
    // After a reply has been written: the work a request served here left
    // for after its reply. True when the periodic step is now due before
    // the loop's wait ends, so that the loop is to work out its wait again
    // (a WorkerEvent::Reschedule).
    bool replied();

private:
    // With the lock held and the turn kept: what a served request left.
    void finish_served(std::unique_lock<std::mutex>& lock);
    // With the lock held: waits, ahead of any connection, for the turn to be free.
    void wait_until_free(std::unique_lock<std::mutex>& lock);

    std::mutex mutex_;
    std::condition_variable free_;
    WorkerSteps* steps_ = nullptr;
    bool busy_ = false;
    bool loop_wants_ = false;
    bool after_reply_due_ = false;
    bool reschedule_due_ = false;
    WorkClock::time_point loop_deadline_ = WorkClock::time_point::max();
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
// The same, sharing the engine with the connections through `turn`, which it
// opens and closes before it returns.
WorkerEnd run_worker_loop(WorkerSteps& steps, WorkReceiver receiver, WorkerTurn& turn);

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

// A handler that serves a request on the connection's thread when `turn` is
// free, else as work_channel_handler does. The connections are to call
// WorkerTurn::replied once a reply is written (PipeServerOptions::replied).
Handler turn_taking_handler(WorkSender work, std::shared_ptr<WorkerTurn> turn);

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
