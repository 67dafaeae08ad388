#pragma once
// The UI thread: the one thread that owns the engine's windows. It waits on
// its command queue and on the display's connection, handles every queued
// command in order, then the display's events and the windows' timers.
// Nothing else touches a window; the windows reach the dispatch only
// through the event sinks.

#include "ui/events.hpp"
#include "ui/status_bar_state.hpp"
#include "ui/thread/ui_handle.hpp"

#include "veltrana-base/result.hpp"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace veltrana::server::ui {

// Where the windows' events go: each hands its event to the worker loop and
// returns; an event for a loop that has gone is dropped.
struct EventSinks {
    std::function<void(StatusBarAction)> status_bar;
    std::function<void(CandidateWindowEvent)> candidate_window;
    std::function<void(SymbolPanelEvent)> symbol_panel;
};

using UiClock = std::chrono::steady_clock;

// The windows as the UI thread drives them; made and used on that thread
// only.
class UiWindows {
public:
    virtual ~UiWindows() = default;
    virtual void handle(UiCommand command) = 0;
    // The descriptor that turns readable when the display has events; -1
    // when there is none.
    virtual int event_fd() const { return -1; }
    // A second one, for what the desktop signals apart from the display;
    // its readiness too calls handle_events.
    virtual int second_event_fd() const { return -1; }
    // Handles every event the display has queued; never waits.
    virtual void handle_events() {}
    // When the earliest timer of a window is due; none when none runs.
    virtual std::optional<UiClock::time_point> next_timer() const { return std::nullopt; }
    virtual void run_timers(UiClock::time_point /*now*/) {}
};

// Makes the windows on the UI thread; an error when not even the candidate
// window can be made.
using WindowsFactory = std::function<base::Result<std::unique_ptr<UiWindows>, std::string>(EventSinks)>;

class UiThread {
public:
    // How long the start waits for the windows to exist. A display that
    // does not answer must not hold up the engine: past this the start goes
    // on, and the commands queue (bounded) until the windows are there.
    static constexpr std::chrono::seconds ready_patience{5};
    // How long the end waits for the thread.
    static constexpr std::chrono::seconds end_patience{2};

    // Starts the thread named "veltrana-candidates" and waits for its
    // windows. An error when the thread cannot start or the factory fails.
    static base::Result<std::unique_ptr<UiThread>, std::string> spawn(
        WindowsFactory factory, EventSinks sinks, std::chrono::milliseconds patience = ready_patience);

    // Closes the queue and waits a bounded time for the thread to end;
    // a thread stuck past that is left to the process's exit.
    ~UiThread();
    UiThread(const UiThread&) = delete;
    UiThread& operator=(const UiThread&) = delete;

    UiHandle handle() const { return UiHandle(queue_); }
    const CommandQueue& queue() const { return *queue_; }

    struct Shared;

private:
    UiThread(std::shared_ptr<CommandQueue> queue, std::shared_ptr<Shared> shared)
        : queue_(std::move(queue)), shared_(std::move(shared)) {}

    std::shared_ptr<CommandQueue> queue_;
    std::shared_ptr<Shared> shared_;
};

}  // namespace veltrana::server::ui
