#include "ipc/unix_listener.hpp"
#include "../support/connect.hpp"
#include "ipc/worker_loop.hpp"

#include "../support/dispatch_rig.hpp"

#include "veltrana-base/log/capture.hpp"
#include "veltrana-base/log/fault.hpp"
#include "veltrana-testing/scratch.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <deque>
#include <future>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace veltrana::server::ipc {
namespace {

namespace fs = std::filesystem;
namespace protocol = platform::pipe::protocol;
using protocol::ClientMessage;
using protocol::ServerMessage;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using namespace std::chrono_literals;

ClientMessage open_session(std::uint64_t n) { return ClientMessage{protocol::OpenSession{n, std::nullopt, 9}}; }
ClientMessage key(std::uint64_t n, char32_t c) {
    protocol::KeyEvent event;
    event.virtual_key = static_cast<std::uint32_t>(c - U'a' + 0x41);
    event.character = c;
    return ClientMessage{protocol::Key{n, event}};
}

// Records what the loop asks of it; the wait it gives comes from a script,
// then `otherwise`.
struct FakeSteps final : WorkerSteps {
    std::vector<std::string> calls;
    std::deque<WorkClock::duration> timeouts;
    WorkClock::duration otherwise = 1h;
    std::function<void()> on_poll;
    // A request for this session, and the window event, throw.
    std::optional<std::uint64_t> faulty_session;
    bool faulty_window = false;

    // Where each request was handled.
    std::vector<std::thread::id> message_threads;
    std::function<void()> on_message;

    Reply handle_message(ClientMessage message) override {
        calls.push_back("message " + std::to_string(message.session()));
        message_threads.push_back(std::this_thread::get_id());
        if (on_message) on_message();
        if (message.session() == faulty_session) throw std::runtime_error("planted");
        return Reply(ServerMessage{protocol::Committed{message.session(), std::string("x")}});
    }
    void handle_status_bar(const ui::StatusBarAction&) override { calls.push_back("status"); }
    void handle_candidate_window(const ui::CandidateWindowEvent&) override {
        calls.push_back("window");
        if (faulty_window) throw std::runtime_error("planted");
    }
    void handle_symbol_panel(const ui::SymbolPanelEvent&) override { calls.push_back("panel"); }
    void poll() override {
        calls.push_back("poll");
        if (on_poll) on_poll();
    }
    std::function<void()> on_after_reply;
    int after_replies = 0;
    void after_reply() override {
        ++after_replies;
        if (on_after_reply) on_after_reply();
    }
    WorkClock::duration wake_timeout(WorkClock::time_point) override {
        if (timeouts.empty()) return otherwise;
        auto next = timeouts.front();
        timeouts.pop_front();
        return next;
    }
};

std::size_t count(std::string_view text, std::string_view part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

WorkerEvent request(ClientMessage message, base::channel::Sender<Reply> reply) {
    return WorkerEvent{WorkItem{std::move(reply), std::move(message)}};
}

TEST(WorkerLoop, HandsEachEventToItsStepAndAnswersEveryRequest) {
    base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
    FakeSteps steps;
    auto [tx, rx] = base::channel::unbounded<WorkerEvent>();
    auto [reply_tx, reply_rx] = base::channel::unbounded<Reply>();
    ASSERT_TRUE(tx.send(request(open_session(3), reply_tx)));
    ASSERT_TRUE(tx.send(WorkerEvent{WorkerEvent::StatusBar{}}));
    ASSERT_TRUE(tx.send(WorkerEvent{WorkerEvent::CandidateWindow{}}));
    ASSERT_TRUE(tx.send(WorkerEvent{WorkerEvent::SymbolPanel{}}));
    ASSERT_TRUE(tx.send(WorkerEvent{WorkerEvent::ModelWake{}}));
    {
        // A connection that is gone by the time its reply is ready.
        auto [gone_tx, gone_rx] = base::channel::unbounded<Reply>();
        ASSERT_TRUE(tx.send(request(open_session(4), gone_tx)));
    }
    reply_tx = {};
    { auto drop = std::move(tx); }

    EXPECT_EQ(run_worker_loop(steps, std::move(rx)), (WorkerEnd{WorkerEnd::Reason::SendersGone, 0}));
    EXPECT_THAT(steps.calls, ElementsAre("message 3", "status", "window", "panel", "poll", "message 4"));
    auto reply = reply_rx.recv();
    ASSERT_TRUE(reply && *reply);
    EXPECT_EQ((*reply)->session(), 3u);
    // The loop let go of the request's sender: nothing else will come.
    EXPECT_FALSE(reply_rx.recv());
    EXPECT_THAT(capture.text(), HasSubstr("Pipe worker loop stopped reason=all_work_senders_disconnected"));
}

TEST(WorkerLoop, AFaultInOneEventCostsThatEventOnly) {
    base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
    FakeSteps steps;
    steps.faulty_session = 4;
    steps.faulty_window = true;
    auto [tx, rx] = base::channel::unbounded<WorkerEvent>();
    auto [faulty_tx, faulty_rx] = base::channel::unbounded<Reply>();
    auto [next_tx, next_rx] = base::channel::unbounded<Reply>();
    ASSERT_TRUE(tx.send(request(open_session(4), std::move(faulty_tx))));
    ASSERT_TRUE(tx.send(WorkerEvent{WorkerEvent::CandidateWindow{}}));
    ASSERT_TRUE(tx.send(request(open_session(5), std::move(next_tx))));
    { auto drop = std::move(tx); }

    EXPECT_EQ(run_worker_loop(steps, std::move(rx)), (WorkerEnd{WorkerEnd::Reason::SendersGone, 0}));
    EXPECT_THAT(steps.calls, ElementsAre("message 4", "window", "message 5"));
    // The faulty request gets no reply at all, which ends its connection.
    EXPECT_FALSE(faulty_rx.recv());
    auto reply = next_rx.recv();
    ASSERT_TRUE(reply && *reply);
    EXPECT_EQ((*reply)->session(), 5u);
    const std::string log = capture.text();
    EXPECT_EQ(count(log, base::log::fault_message), 2u) << log;
    EXPECT_THAT(log, HasSubstr("Pipe client dropped after a fault in its request"));
    EXPECT_THAT(log, ::testing::Not(HasSubstr("fault\n")));
}

// What a request leaves to free waits until its reply is sent, and comes
// before the next event; after a faulty request too.
TEST(WorkerLoop, WorkAfterAReplyComesOnceItIsSent) {
    base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
    FakeSteps steps;
    steps.faulty_session = 4;
    auto [tx, rx] = base::channel::unbounded<WorkerEvent>();
    auto [reply_tx, reply_rx] = base::channel::unbounded<Reply>();
    auto [faulty_tx, faulty_rx] = base::channel::unbounded<Reply>();
    std::vector<std::string> seen;
    steps.on_after_reply = [&] {
        auto reply = reply_rx.try_recv();
        seen.push_back("after " + steps.calls.back() + (reply ? " (replied)" : ""));
    };
    ASSERT_TRUE(tx.send(request(open_session(3), reply_tx)));
    ASSERT_TRUE(tx.send(WorkerEvent{WorkerEvent::StatusBar{}}));
    ASSERT_TRUE(tx.send(request(open_session(4), std::move(faulty_tx))));
    reply_tx = {};
    { auto drop = std::move(tx); }

    EXPECT_EQ(run_worker_loop(steps, std::move(rx)), (WorkerEnd{WorkerEnd::Reason::SendersGone, 0}));
    EXPECT_THAT(steps.calls, ElementsAre("message 3", "status", "message 4"));
    EXPECT_THAT(seen, ElementsAre("after message 3 (replied)", "after message 4"));
    EXPECT_FALSE(faulty_rx.recv());
}

TEST(WorkerLoop, StopEndsTheLoopAndDropsWhatIsQueued) {
    base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
    FakeSteps steps;
    auto [tx, rx] = base::channel::unbounded<WorkerEvent>();
    auto [reply_tx, reply_rx] = base::channel::unbounded<Reply>();
    ASSERT_TRUE(tx.send(WorkerEvent{WorkerEvent::Stop{SIGTERM}}));
    ASSERT_TRUE(tx.send(request(open_session(1), std::move(reply_tx))));
    EXPECT_EQ(run_worker_loop(steps, std::move(rx)), (WorkerEnd{WorkerEnd::Reason::Stopped, SIGTERM}));
    EXPECT_TRUE(steps.calls.empty());
    EXPECT_FALSE(reply_rx.recv());  // the waiting connection wakes up
    EXPECT_FALSE(tx.send(WorkerEvent{WorkerEvent::ModelWake{}}));
    EXPECT_THAT(capture.text(), HasSubstr("Pipe worker loop stopped reason=signal signal=SIGTERM"));
}

TEST(WorkerLoop, ALostPipeEndsTheLoopToo) {
    base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
    FakeSteps steps;
    auto [tx, rx] = base::channel::unbounded<WorkerEvent>();
    ASSERT_TRUE(tx.send(WorkerEvent{WorkerEvent::Stop{0, true}}));
    EXPECT_EQ(run_worker_loop(steps, std::move(rx)), (WorkerEnd{WorkerEnd::Reason::PipeLost, 0}));
    EXPECT_THAT(capture.text(), HasSubstr("WARN veltrana_server::ipc::pipe: Pipe worker loop stopped reason=pipe_lost"));
}

TEST(WorkerLoop, AnEventCanBringThePeriodicStepForward) {
    base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
    FakeSteps steps;
    // At the start an hour; after the first request at once.
    steps.timeouts = {1h, 0ms};
    auto [tx, rx] = base::channel::unbounded<WorkerEvent>();
    ASSERT_TRUE(tx.send(request(open_session(1), {})));
    ASSERT_TRUE(tx.send(request(open_session(2), {})));
    { auto drop = std::move(tx); }
    run_worker_loop(steps, std::move(rx));
    EXPECT_THAT(steps.calls, ElementsAre("message 1", "poll", "message 2"));
}

TEST(WorkerLoop, AnEventCannotPutThePeriodicStepOff) {
    base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
    FakeSteps steps;
    // Due soon at the start; the request then asks for an hour, which must
    // not delay the step already due.
    steps.timeouts = {20ms, 1h};
    auto [tx, rx] = base::channel::unbounded<WorkerEvent>();
    std::promise<void> polled;
    bool first = true;
    steps.on_poll = [&, stop = tx]() mutable {
        if (!std::exchange(first, false)) return;
        polled.set_value();
        (void)stop.send(WorkerEvent{WorkerEvent::Stop{SIGINT}});
    };
    ASSERT_TRUE(tx.send(request(open_session(1), {})));
    auto done = polled.get_future();
    std::thread loop([&steps, rx = std::move(rx)]() mutable { run_worker_loop(steps, std::move(rx)); });
    if (done.wait_for(30s) != std::future_status::ready) {
        ADD_FAILURE() << "the periodic step was put off";
        (void)tx.send(WorkerEvent{WorkerEvent::Stop{SIGINT}});
    }
    loop.join();
    EXPECT_THAT(steps.calls, ElementsAre("message 1", "poll"));
}

TEST(WorkerTurn, AFreeTurnServesTheRequestWhereItWasRead) {
    base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
    FakeSteps steps;
    steps.faulty_session = 4;
    WorkerTurn turn;
    ClientMessage early = open_session(1);
    bool faulted = false;
    EXPECT_FALSE(turn.try_serve(early, faulted)) << "no loop yet: the request goes to the work channel";
    EXPECT_EQ(early.session(), 1u) << "a request not served is left as it was";

    turn.open(steps);
    turn.give_back(WorkClock::now() + 1h);
    ClientMessage first = open_session(7);
    auto reply = turn.try_serve(first, faulted);
    ASSERT_TRUE(reply && *reply);
    EXPECT_FALSE(faulted);
    EXPECT_EQ((*reply)->session(), 7u);
    EXPECT_THAT(steps.message_threads, ElementsAre(std::this_thread::get_id()));
    // What waits for the reply waits for its write; the loop's wait of an
    // hour is not cut short.
    EXPECT_EQ(steps.after_replies, 0);
    EXPECT_FALSE(turn.replied());
    EXPECT_EQ(steps.after_replies, 1);
    EXPECT_FALSE(turn.replied()) << "once per request";
    EXPECT_EQ(steps.after_replies, 1);

    // Left undone (the write failed), it comes before the loop's next event.
    ClientMessage second = open_session(8);
    ASSERT_TRUE(turn.try_serve(second, faulted));
    turn.take_for_loop();
    EXPECT_EQ(steps.after_replies, 2);
    // While the loop has the turn, requests go to the work channel.
    ClientMessage meanwhile = open_session(9);
    EXPECT_FALSE(turn.try_serve(meanwhile, faulted));
    EXPECT_EQ(meanwhile.session(), 9u);
    turn.give_back(WorkClock::now() + 1h);

    // A fault costs that request only, and the turn is free again.
    ClientMessage faulty = open_session(4);
    reply = turn.try_serve(faulty, faulted);
    ASSERT_TRUE(reply);
    EXPECT_TRUE(faulted);
    ClientMessage after = open_session(5);
    reply = turn.try_serve(after, faulted);
    ASSERT_TRUE(reply && *reply);
    EXPECT_FALSE(faulted);

    // Work that wants the periodic step sooner than the loop's wait says so once.
    steps.otherwise = 0ms;
    ClientMessage hurried = open_session(6);
    ASSERT_TRUE(turn.try_serve(hurried, faulted));
    EXPECT_TRUE(turn.replied());
    EXPECT_FALSE(turn.replied());

    turn.close();
    ClientMessage late = open_session(2);
    EXPECT_FALSE(turn.try_serve(late, faulted)) << "after the loop has ended nothing is served";
    EXPECT_THAT(steps.calls, ElementsAre("message 7", "message 8", "message 4", "message 5", "message 6"));
}

TEST(WorkerTurn, TheLoopAndTheConnectionsShareTheEngineInTurn) {
    base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
    FakeSteps steps;
    auto turn = std::make_shared<WorkerTurn>();
    auto [tx, rx] = base::channel::unbounded<WorkerEvent>();
    const Handler handler = turn_taking_handler(tx, turn);
    std::thread loop([&steps, &turn, rx = std::move(rx)]() mutable { run_worker_loop(steps, std::move(rx), *turn); });

    // Once the loop waits, a request is served on the thread that asks.
    bool served_here = false;
    for (int attempt = 0; attempt < 2000 && !served_here; ++attempt) {
        auto reply = handler(open_session(3));
        ASSERT_TRUE(reply && *reply);
        EXPECT_EQ((**reply).session(), 3u);
        served_here = steps.message_threads.back() == std::this_thread::get_id();
        if (!served_here) std::this_thread::sleep_for(1ms);
    }
    EXPECT_TRUE(served_here);

    // While the loop is busy with an event, a request waits for it and is
    // then the loop's.
    std::promise<void> in_window;
    std::promise<void> release;
    auto released = release.get_future().share();
    steps.on_poll = [&] {
        in_window.set_value();
        released.wait();
    };
    ASSERT_TRUE(tx.send(WorkerEvent{WorkerEvent::ModelWake{}}));
    in_window.get_future().wait();
    auto queued = std::async(std::launch::async, [&] { return handler(open_session(5)); });
    EXPECT_EQ(queued.wait_for(50ms), std::future_status::timeout) << "served while the loop had the engine";
    steps.on_poll = nullptr;
    release.set_value();
    auto reply = queued.get();
    ASSERT_TRUE(reply && *reply);
    EXPECT_EQ((**reply).session(), 5u);

    // A request served here that wants the periodic step sooner: the word
    // sent to the loop has it run the step.
    std::promise<void> polled;
    bool first_poll = true;
    steps.on_poll = [&] {
        if (!std::exchange(first_poll, false)) return;
        steps.otherwise = 1h;
        polled.set_value();
    };
    steps.on_message = [&] { steps.otherwise = 0ms; };
    bool hurried_here = false;
    for (int attempt = 0; attempt < 2000 && !hurried_here; ++attempt) {
        auto hurried = handler(open_session(6));
        ASSERT_TRUE(hurried && *hurried);
        hurried_here = steps.message_threads.back() == std::this_thread::get_id();
        if (!hurried_here) break;  // the loop itself runs the step it made due
        if (turn->replied()) {
            ASSERT_TRUE(tx.send(WorkerEvent{WorkerEvent::Reschedule{}}));
        }
    }
    EXPECT_EQ(polled.get_future().wait_for(30s), std::future_status::ready);

    ASSERT_TRUE(tx.send(WorkerEvent{WorkerEvent::Stop{SIGINT}}));
    loop.join();
    ClientMessage late = open_session(2);
    bool faulted = false;
    EXPECT_FALSE(turn->try_serve(late, faulted)) << "the loop closed its turn";
}

TEST(ModelWaker, EachWakeIsOneEvent) {
    auto engine = dispatch::testing::rig_engine();
    auto [tx, rx] = base::channel::unbounded<WorkerEvent>();
    install_model_waker(engine, tx);
    EXPECT_TRUE(engine.model_waker.wake());
    EXPECT_TRUE(engine.model_waker.wake());
    for (int i = 0; i < 2; ++i) {
        auto event = rx.try_recv();
        ASSERT_TRUE(event);
        EXPECT_TRUE(std::holds_alternative<WorkerEvent::ModelWake>(event->value));
    }
    EXPECT_FALSE(rx.try_recv());
    { auto drop = std::move(rx); }
    EXPECT_TRUE(engine.model_waker.wake());  // a loop that has gone is not a failure
}

// Counts the saves of the learning data; holds learning to save while
// `unsaved` says so.
struct SaveCounter final : core::engine::UserDataStore {
    SaveCounter(int& saves, const bool& unsaved) : saves_(saves), unsaved_(unsaved) {}
    void save() override { ++saves_; }
    bool unsaved() const override { return unsaved_; }
    int& saves_;
    const bool& unsaved_;
};

struct CountedState {
    int saves = 0;
    bool unsaved = true;
    dispatch::DispatchState state;
    CountedState()
        : state(dispatch::testing::rig_engine().with_user_data(std::make_unique<SaveCounter>(saves, unsaved)),
                options::EngineOptions{}) {}
};

TEST(DispatchSteps, LearningIsSavedSoonAfterAChangeAndAtTheEnd) {
    base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
    CountedState s;
    DispatchSteps steps(s.state);

    // Opening a session learns nothing; nothing to save at the end.
    (void)steps.handle_message(open_session(1));
    EXPECT_FALSE(steps.unsaved());
    steps.finish();
    EXPECT_EQ(s.saves, 0);

    // A key may learn: saved at the end, once.
    (void)steps.handle_message(key(1, U'n'));
    const int after_key = s.saves;  // the dispatch may save by itself
    if (!steps.unsaved()) GTEST_SKIP() << "the dispatch saved with the key";
    steps.finish();
    EXPECT_EQ(s.saves, after_key + 1);
    EXPECT_FALSE(steps.unsaved());
    steps.finish();
    EXPECT_EQ(s.saves, after_key + 1);

    // The periodic step saves work once its save is due, not before; the
    // loop is told to wake by then.
    (void)steps.handle_message(key(1, U'i'));
    ASSERT_TRUE(steps.unsaved());
    const auto due = steps.schedule().due();
    ASSERT_TRUE(due);
    EXPECT_LE(*due, WorkClock::now() + SaveSchedule::delay);
    EXPECT_LE(steps.wake_timeout(WorkClock::now()), SaveSchedule::delay);
    steps.poll_at(*due - 1ms);
    EXPECT_EQ(s.saves, after_key + 1);
    steps.poll_at(*due);
    EXPECT_EQ(s.saves, after_key + 2);
    EXPECT_FALSE(steps.unsaved());
    steps.poll_at(*due + 1h);
    EXPECT_EQ(s.saves, after_key + 2);
}

TEST(DispatchSteps, KeysThatLearnNothingScheduleNoSave) {
    base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
    CountedState s;
    s.unsaved = false;
    DispatchSteps steps(s.state);

    (void)steps.handle_message(open_session(1));
    for (char32_t letter : std::u32string_view(U"nihao")) {
        (void)steps.handle_message(key(1, letter));
        EXPECT_FALSE(steps.unsaved());
        EXPECT_FALSE(steps.schedule().due());
    }
    // Neither the periodic step long after nor the end writes anything.
    steps.poll_at(WorkClock::now() + 1h);
    steps.finish();
    EXPECT_EQ(s.saves, 0);

    // Once something is learned, the next key schedules its save.
    s.unsaved = true;
    (void)steps.handle_message(key(1, U'a'));
    ASSERT_TRUE(steps.schedule().due());
    steps.poll_at(*steps.schedule().due());
    EXPECT_EQ(s.saves, 1);
}

// A store that only knows how to save, not whether it must: it is saved
// at the end rather than thought to hold nothing.
struct SaveOnlyStore final : core::engine::UserDataStore {
    explicit SaveOnlyStore(int& saves) : saves_(saves) {}
    void save() override { ++saves_; }
    int& saves_;
};

TEST(DispatchSteps, AStoreThatCannotTellIsSavedAndEmptyStandInsAreNot) {
    base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
    {
        // The rig's other collaborators are the engine's stand-ins.
        dispatch::DispatchState state(dispatch::testing::rig_engine(), options::EngineOptions{});
        DispatchSteps steps(state);
        (void)steps.handle_message(open_session(1));
        (void)steps.handle_message(key(1, U'n'));
        EXPECT_FALSE(steps.unsaved());
    }
    int saves = 0;
    dispatch::DispatchState state(dispatch::testing::rig_engine().with_user_data(std::make_unique<SaveOnlyStore>(saves)),
                                  options::EngineOptions{});
    DispatchSteps steps(state);
    (void)steps.handle_message(open_session(1));
    (void)steps.handle_message(key(1, U'n'));
    EXPECT_TRUE(steps.unsaved());
    steps.finish();
    EXPECT_GE(saves, 1);
}

TEST(SaveSchedule, ALittleAfterTheLastChangeAndNeverPastTheBound) {
    const WorkClock::time_point t0{};
    SaveSchedule schedule;
    EXPECT_FALSE(schedule.due());

    schedule.changed(t0);
    EXPECT_EQ(schedule.due(), t0 + SaveSchedule::delay);
    // Each change puts the save off to a little after it...
    schedule.changed(t0 + 2s);
    EXPECT_EQ(schedule.due(), t0 + 2s + SaveSchedule::delay);
    // ... but typing without a pause does not put it off past the bound.
    for (auto t = t0 + 2s; t < t0 + 60s; t += 1s) schedule.changed(t);
    EXPECT_EQ(schedule.due(), t0 + SaveSchedule::bound);

    schedule.saved();
    EXPECT_FALSE(schedule.pending());
    EXPECT_FALSE(schedule.due());
    schedule.changed(t0 + 70s);
    EXPECT_EQ(schedule.due(), t0 + 70s + SaveSchedule::delay);
}

// A private runtime folder of the test's own.
struct Runtime {
    testing::ScratchDir dir;
    testing::ScopedEnv env;
    Runtime() {
        fs::permissions(dir.path(), fs::perms::owner_all, fs::perm_options::replace);
        env.set("XDG_RUNTIME_DIR", dir.path().string());
    }
    PipeServiceOptions options() const {
        PipeServiceOptions o;
        o.main_path = dir.path() / "veltrana-test-main";
        o.legacy_path = dir.path() / "veltrana";
        o.user = platform::pipe::identity::sid_from_uid(static_cast<std::uint32_t>(::getuid()));
        o.on_main_lost = [](const platform::IoError&) {};
        return o;
    }
};

using server::test_support::connect_to;

TEST(PipeService, ServesUntilStoppedThenClosesTheSockets) {
    base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
    Runtime rt;
    CountedState s;
    auto [tx, rx] = base::channel::unbounded<WorkerEvent>();
    auto stop = tx;
    const auto options = rt.options();
    std::promise<base::Result<WorkerEnd, platform::IoError>> ended;
    std::thread service([&, tx = std::move(tx), rx = std::move(rx)]() mutable {
        ended.set_value(run_pipe_service(rt.options(), s.state, std::move(tx), std::move(rx)));
    });
    // Waits until the socket accepts; the service then is in its loop.
    int fd = -1;
    for (int i = 0; i < 2000 && fd < 0; ++i) {
        fd = connect_to(options.main_path);
        if (fd < 0) std::this_thread::sleep_for(5ms);
    }
    ASSERT_GE(fd, 0);
    platform::pipe::FdStream stream(fd);
    ASSERT_TRUE(platform::pipe::write_frame(stream, key(1, U'n')));  // a session never opened
    auto body = platform::pipe::read_frame_body(stream);
    ASSERT_TRUE(body);
    EXPECT_FALSE(*body);  // refused: the connection ends
    ::close(fd);

    // The engine's waker now reaches this loop.
    EXPECT_TRUE(s.state.engine.model_waker.has_callable());
    ASSERT_TRUE(stop.send(WorkerEvent{WorkerEvent::Stop{SIGTERM}}));
    auto result = ended.get_future().get();
    service.join();
    ASSERT_TRUE(result) << result.error().to_string();
    EXPECT_EQ(*result, (WorkerEnd{WorkerEnd::Reason::Stopped, SIGTERM}));
    EXPECT_FALSE(fs::exists(options.main_path));
    EXPECT_FALSE(fs::exists(*options.legacy_path));
    EXPECT_THAT(capture.text(), HasSubstr("Client used a session it never opened, disconnecting"));
}

TEST(PipeService, ATakenSocketIsAnErrorBeforeAnyWork) {
    base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
    Runtime rt;
    auto held = pipe::UnixListener::bind(rt.options().main_path);
    ASSERT_TRUE(held);
    CountedState s;
    auto [tx, rx] = base::channel::unbounded<WorkerEvent>();
    auto result = run_pipe_service(rt.options(), s.state, tx, std::move(rx));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().to_string(), pipe::pipe_taken);
    EXPECT_FALSE(s.state.engine.model_waker.has_callable());
}

}  // namespace
}  // namespace veltrana::server::ipc
