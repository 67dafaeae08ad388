#include "ipc/client_counter.hpp"
#include "../support/connect.hpp"
#include "ipc/pipe_server.hpp"
#include "ipc/session_table.hpp"
#include "ipc/unix_listener.hpp"

#include "veltrana-base/log/capture.hpp"
#include "veltrana-testing/scratch.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <deque>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace veltrana::server::ipc {
namespace {

namespace fs = std::filesystem;
namespace identity = platform::pipe::identity;
namespace protocol = platform::pipe::protocol;
using pipe::AcceptFailure;
using pipe::ClientCounter;
using platform::pipe::FdStream;
using platform::pipe::FrameError;
using protocol::ClientMessage;
using protocol::ServerMessage;
using ::testing::HasSubstr;

// The user this test process runs as. Both ends of each connection belong to this process, so a
// service made for this user admits them.
identity::UserSid me() { return identity::sid_from_uid(static_cast<std::uint32_t>(::getuid())); }

// The number is the client's own; the engine id it maps to is given out later by SessionTable. The
// recorder sees the rewritten message, so expected requests are built with the same helpers but
// with engine ids.
ClientMessage open_session(std::uint64_t n) { return ClientMessage{protocol::OpenSession{n, std::nullopt, 9}}; }
ClientMessage close_session(std::uint64_t n) { return ClientMessage{protocol::CloseSession{n}}; }
ClientMessage poll(std::uint64_t n) { return ClientMessage{protocol::Poll{n}}; }
ClientMessage ime_switched(std::uint64_t n) { return ClientMessage{protocol::ImeSwitched{n}}; }

// A connected pair of real sockets; each end closes with the object.
struct SocketPair {
    // -1 marks an end that is not held here. Tests hand the server end to a PairConnection with
    // std::exchange(pair.server, -1), so the destructor does not close the same descriptor a
    // second time.
    int server = -1;
    int client = -1;
    SocketPair() {
        int fds[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) throw std::runtime_error("socketpair");
        server = fds[0];
        client = fds[1];
    }
    ~SocketPair() {
        if (server >= 0) ::close(server);
        if (client >= 0) ::close(client);
    }
    // Ends only the client's sending side: the server reads what is queued and then sees the end
    // of the stream, while its replies can still come back. Without it a serving loop run on the
    // test's own thread would wait for more input forever.
    void end_client_writes() const { ::shutdown(client, SHUT_WR); }
};

// Returns void because the ASSERT macros need that; a failure leaves this helper, not the calling
// test. The frame stays in the socket buffer until someone reads it, so it has to fit there when
// the server side has not started yet.
void send(int fd, const ClientMessage& message) {
    FdStream stream(fd);
    ASSERT_TRUE(platform::pipe::write_frame(stream, message));
}
// Bypasses the framing, so that a test can send a bare length header, half a header or a body that
// is no message.
void send_raw(int fd, std::string_view bytes) { ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size())); }

// The reply bodies until the end of the stream; the engine never reads
// server messages, so they are compared as text.
std::vector<std::string> replies(int fd) {
    // Blocks until the other end is shut down or closed, so the serving side must be finished or
    // running on another thread.
    FdStream stream(fd);
    std::vector<std::string> out;
    for (;;) {
        auto body = platform::pipe::read_frame_body(stream);
        // A failed read and a clean end both stop the collection. A test that expects no replies
        // therefore passes whether the peer ended the stream or reset it.
        if (!body || !*body) return out;
        out.push_back(std::move(**body));
    }
}
// The start of a reply: its variant and its session number.
std::string head(std::string_view variant, std::uint64_t session) {
    // The comma after the number keeps session 1 from also matching session 10.
    return "{\"" + std::string(variant) + "\":{\"session\":" + std::to_string(session) + ",";
}

// Records every request; answers OpenSession and Poll (with the engine's id
// in the reply, which the connection must replace), nothing else.
struct Recorder {
    // Handlers run on connection threads while the test reads the list, so both sides take this
    // lock.
    std::mutex mutex;
    std::vector<ClientMessage> seen;
    // When set, each request is answered with WorkerGone and is not recorded, because the check
    // comes before the push.
    bool gone = false;
    Handler handler() {
        // The handler keeps a pointer to this recorder, so the recorder must outlive every service
        // or server that holds the handler.
        return [this](ClientMessage m) -> base::Result<Reply, WorkerGone> {
            std::lock_guard lock(mutex);
            if (gone) return base::err(WorkerGone{});
            seen.push_back(m);
            if (m.kind() == platform::pipe::ClientMessageKind::OpenSession) {
                return Reply(ServerMessage{protocol::SessionOpened{m.session(), {}}});
            }
            if (m.kind() == platform::pipe::ClientMessageKind::Poll) {
                return Reply(ServerMessage{protocol::Update{m.session(), {}, std::string("x")}});
            }
            // An empty Reply is a success with nothing to send back, unlike WorkerGone, which ends
            // the connection.
            return Reply();
        };
    }
    // Returns a copy, so the caller can go through it without holding the lock.
    std::vector<ClientMessage> messages() {
        std::lock_guard lock(mutex);
        return seen;
    }
};

// Runs one list of messages through a single table, so each row depends on the rows before it and
// their order must stay. Client number 7 gets id 1, is closed, and comes back as id 3; number 8
// keeps id 2. What is left open at the end is 2 and 3.
TEST(SessionTable, Admission) {
    SessionIds ids;
    SessionTable table(ids);
    struct Case {
        ClientMessage message;
        // Compared with the index of the variant that admit returns, so the numbers follow the
        // order of its alternatives.
        int expect;  // 0 forward, 1 skip, 2 refuse
        std::uint64_t forwarded;
    };
    const Case cases[] = {
        {open_session(7), 0, 1},   // the first id is 1 whatever the client's number
        {open_session(8), 0, 2},
        {poll(7), 0, 1},
        {ime_switched(99), 0, 0},  // unknown number goes on with session 0
        {ime_switched(8), 0, 2},
        {close_session(99), 1, 0},
        {close_session(7), 0, 1},
        {poll(7), 2, 0},           // closed now
        {open_session(7), 0, 3},   // reopened under a new id
        {open_session(7), 2, 0},   // opened twice
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message.session());
        auto admission = table.admit(c.message);
        ASSERT_EQ(int(admission.index()), c.expect);
        if (c.expect == 0) {
            const auto& forward = std::get<SessionTable::Forward>(admission);
            EXPECT_EQ(forward.message.session(), c.forwarded);
            EXPECT_EQ(forward.message.kind(), c.message.kind());
            // The client's number travels beside the rewritten message, since the reply has to be
            // put back under it.
            EXPECT_EQ(forward.client_session, c.message.session());
        }
    }
    // Draining hands over the engine ids still open and leaves the table empty. The ids are sorted
    // so that the test does not depend on the table's order.
    auto open = table.drain();
    std::sort(open.begin(), open.end());
    EXPECT_EQ(open, (std::vector<std::uint64_t>{2, 3}));
    EXPECT_TRUE(table.empty());
}

// At most 2 per process and 3 in all. Process 10 takes two places and its third try hits its own
// limit. Process 20 takes the last place; its second try is within its own limit of 2 but would be
// the fourth in all, so the refusal names the total.
TEST(ClientCounter, PerProcessAndTotalLimits) {
    auto counter = ClientCounter::create(2, 3);
    auto a1 = counter->acquire(10);
    auto a2 = counter->acquire(10);
    auto a3 = counter->acquire(10);
    ASSERT_TRUE(a1.admission && a2.admission);
    EXPECT_FALSE(a3.admission);
    EXPECT_EQ(a3.refusal, ClientCounter::Refusal::Process);
    auto b1 = counter->acquire(20);
    ASSERT_TRUE(b1.admission);
    auto b2 = counter->acquire(20);
    EXPECT_FALSE(b2.admission);
    EXPECT_EQ(b2.refusal, ClientCounter::Refusal::Total);
    EXPECT_EQ(counter->open(), 3u);
    // An admission holds its place until it is destroyed; resetting it frees the place, which the
    // next line takes up.
    a1.admission.reset();
    EXPECT_TRUE(counter->acquire(10).admission);  // admitted again, released at once
    b1.admission.reset();
    a2.admission.reset();
    EXPECT_EQ(counter->open(), 0u);
    // Returns at once, because the count is already 0; a place still held would keep it waiting.
    counter->wait_until_at_most(0);
}

TEST(ReadRequest, FirstFrameLimitAndEnds) {
    {
        SocketPair pair;
        // The length is four bytes, lowest first: 01 00 01 00 is 65536 + 1. No body follows and
        // the client end stays open, so the read can only return if the length alone is refused.
        send_raw(pair.client, std::string("\x01\x00\x01\x00", 4));  // 65537 bytes announced
        FdStream stream(pair.server);
        auto r = pipe::read_request(stream, pipe::first_frame_limit);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().to_string(), "frame too large: 65537 bytes");
    }
    {
        SocketPair pair;
        // Two of the four length bytes, then the end of the stream: an end inside a header is an
        // error, not a clean goodbye.
        send_raw(pair.client, std::string("\x02\x00", 2));
        pair.end_client_writes();
        FdStream stream(pair.server);
        auto r = pipe::read_request(stream, pipe::first_frame_limit);
        ASSERT_FALSE(r);
        EXPECT_THAT(r.error().to_string(), HasSubstr("connection closed mid-frame"));
    }
    {
        SocketPair pair;
        send(pair.client, poll(3));
        pair.end_client_writes();
        FdStream stream(pair.server);
        // The limit is the caller's choice for each read, so even an ordinary message is too large
        // under a limit of 4.
        auto r = pipe::read_request(stream, 4);
        ASSERT_FALSE(r);  // the body is longer than 4 bytes
        EXPECT_TRUE(std::holds_alternative<FrameError::TooLarge>(r.error().value()));
    }
    {
        SocketPair pair;
        send(pair.client, poll(3));
        pair.end_client_writes();
        FdStream stream(pair.server);
        auto r = pipe::read_request(stream, pipe::first_frame_limit);
        // Two layers: the result says whether reading worked, the optional inside says whether
        // there was a message.
        ASSERT_TRUE(r && *r);
        EXPECT_EQ(**r, poll(3));
        auto end = pipe::read_request(stream, pipe::first_frame_limit);
        // An end between two frames is a success without a message, which is how a client leaves
        // normally.
        ASSERT_TRUE(end);
        EXPECT_FALSE(*end);
    }
}

// Follows one connection from its first frame to the close made on its behalf. The client's number
// 1 and the first engine id are both 1 here, so the mapping shows in ImeSwitched, whose unknown
// number 5 arrives as 0.
TEST(ClientLoop, MapsSessionsAndAnswersWithTheClientsNumber) {
    SessionIds ids;
    Recorder recorder;
    const Handler handler = recorder.handler();
    SocketPair pair;
    send(pair.client, open_session(1));
    send(pair.client, ime_switched(5));   // no reply
    send(pair.client, close_session(9));  // skipped
    send(pair.client, poll(1));
    // A large frame is fine once the first one has been admitted.
    send(pair.client, ClientMessage{protocol::Surrounding{1, std::string(pipe::first_frame_limit * 2, 'a')}});
    pair.end_client_writes();
    FdStream stream(pair.server);
    int written = 0;
    pipe::ConnectionHooks hooks;
    hooks.replied = [&] { ++written; };
    // Runs on this thread and returns once the queued messages are used up and the stream has
    // ended.
    pipe::serve_client(stream, handler, ids, hooks);
    ::shutdown(pair.server, SHUT_WR);

    const auto got = replies(pair.client);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(written, 2) << "told of each reply written, and only of those";
    EXPECT_TRUE(got[0].starts_with(head("SessionOpened", 1))) << got[0];
    EXPECT_TRUE(got[1].starts_with(head("Update", 1))) << got[1];

    const auto seen = recorder.messages();
    // Five messages were sent and five arrive, but not the same five: the close of the unknown
    // session 9 is dropped, and a close for session 1 is added when the connection ends.
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[0], open_session(1));  // engine id 1
    EXPECT_EQ(seen[1], ime_switched(0));
    EXPECT_EQ(seen[2], poll(1));
    EXPECT_EQ(seen[3].kind(), platform::pipe::ClientMessageKind::Surrounding);
    EXPECT_EQ(seen[4], close_session(1));  // closed at the end of the connection
}

// However a connection ends, the handler must get one CloseSession for each session still open, or
// the engine would keep sessions nobody can reach. In the second case numbers 1 and 3 are open
// when 1 is opened again, so two closes follow.
TEST(ClientLoop, EndingsCloseWhatWasOpen) {
    struct Case {
        std::string name;
        std::vector<ClientMessage> messages;
        // Built with an explicit length where it is used, because the bytes contain zeros that
        // would end a plain string literal.
        std::string raw_after;  // bytes sent after the messages
        std::string log;        // a line expected in the log
        std::size_t closes;
    };
    // The large first frame announces 00 00 10 00, lowest byte first, which is 1048576 bytes, and
    // is refused before any session exists. The bad JSON case has a correct length of 2 and the
    // body {}, which is valid JSON but no message.
    const std::vector<Case> cases = {
        {"never opened", {open_session(1), poll(2)}, "", "Client used a session it never opened, disconnecting", 1},
        {"opened twice", {open_session(1), open_session(3), open_session(1)}, "",
         "Client used a session it never opened, disconnecting", 2},
        {"large first frame", {}, std::string("\x00\x00\x10\x00", 4), "Reading from the pipe client failed", 0},
        {"bad json", {open_session(4)}, std::string("\x02\x00\x00\x00{}", 6), "Reading from the pipe client failed", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new capture for each case, so that a line logged by an earlier case cannot satisfy a
        // later one.
        base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
        SessionIds ids;
        Recorder recorder;
        SocketPair pair;
        for (const auto& m : c.messages) send(pair.client, m);
        if (!c.raw_after.empty()) send_raw(pair.client, c.raw_after);
        pair.end_client_writes();
        FdStream stream(pair.server);
        pipe::serve_client(stream, recorder.handler(), ids);
        EXPECT_THAT(capture.text(), HasSubstr(c.log));
        std::size_t closes = 0;
        for (const auto& m : recorder.messages()) closes += m.kind() == platform::pipe::ClientMessageKind::CloseSession;
        EXPECT_EQ(closes, c.closes);
    }
}

// An exception from the handler must end only this connection, and its text must stay out of the
// log because it may hold what the user typed.
TEST(ClientLoop, AFaultEndsTheConnectionAndClosesItsSessions) {
    base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
    SessionIds ids;
    Recorder recorder;
    const Handler recorded = recorder.handler();
    const Handler handler = [&](ClientMessage m) -> base::Result<Reply, WorkerGone> {
        // Throws before the recorder is called, so the failing Poll is missing from the recorded
        // requests.
        if (m.kind() == platform::pipe::ClientMessageKind::Poll) throw std::runtime_error("user typed 密码");
        return recorded(std::move(m));
    };
    SocketPair pair;
    send(pair.client, open_session(1));
    send(pair.client, poll(1));
    send(pair.client, poll(1));  // never read
    pair.end_client_writes();
    FdStream stream(pair.server);
    pipe::serve_client(stream, handler, ids);

    const auto seen = recorder.messages();
    // Only the opening and the close made during cleanup: the first Poll threw, and the second was
    // never taken from the socket.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], open_session(1));
    EXPECT_EQ(seen[1], close_session(1));
    EXPECT_THAT(capture.text(), HasSubstr("Server thread panicked; payload omitted"));
    EXPECT_THAT(capture.text(), HasSubstr("Pipe client dropped after a fault in its thread"));
    EXPECT_THAT(capture.text(), ::testing::Not(HasSubstr("密码")));
}

TEST(ClientLoop, WorkerGoneEndsQuietly) {
    SessionIds ids;
    Recorder recorder;
    recorder.gone = true;
    SocketPair pair;
    send(pair.client, open_session(1));
    send(pair.client, poll(1));
    pair.end_client_writes();
    SessionTable table(ids);
    FdStream stream(pair.server);
    // Calls the inner loop rather than serve_client, because the table has to be looked at
    // afterwards and serve_client keeps its own.
    EXPECT_TRUE(pipe::client_read_loop(stream, table, recorder.handler()));
    // The session was entered in the table before the handler was asked, so it is still there
    // although the worker never took the request.
    EXPECT_FALSE(table.empty());  // the open session is left for the caller to close
}

// The handler turns a call into a channel message and waits for the worker's answer. The thread
// plays the worker for two requests, one answered with a message and one with an empty reply, and
// then takes the receiver with it.
TEST(WorkChannelHandler, RepliesAndWorkerGone) {
    auto [tx, rx] = base::channel::unbounded<WorkerEvent>();
    Handler handler = work_channel_handler(tx);
    // The receiver is moved into the thread's lambda, so it is destroyed when the thread ends.
    std::thread worker([rx = std::move(rx)]() mutable {
        auto event = rx.recv();
        ASSERT_TRUE(event);
        auto* item = std::get_if<WorkItem>(&event->value);
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(item->reply.send(Reply(ServerMessage{protocol::SessionOpened{item->message.session(), {}}})));
        auto second = rx.recv();
        ASSERT_TRUE(second);
        ASSERT_TRUE(std::holds_alternative<WorkItem>(second->value));
        EXPECT_TRUE(std::get<WorkItem>(second->value).reply.send(Reply()));
        // Then the receiver goes.
    });
    auto first = handler(open_session(4));
    ASSERT_TRUE(first && *first);
    EXPECT_EQ((*first)->session(), 4u);
    auto second = handler(poll(4));
    // Success without a message: the request was handled and has no reply, which is different from
    // the failure checked below.
    ASSERT_TRUE(second);
    EXPECT_FALSE(*second);
    // The last call must come after the receiver is gone; made earlier, it could be queued for a
    // worker that no longer reads.
    worker.join();
    EXPECT_FALSE(handler(poll(4)));
}

// A listener that plays back a script of results; the call numbered
// `throw_at` (from 0) throws instead.
class ScriptedListener final : public pipe::Listener {
public:
    // Played from the front, one result per call. When it runs out, accept reports Closed, which
    // is what lets accept_loop return on the test's thread.
    std::deque<base::Result<std::unique_ptr<pipe::Connection>, AcceptFailure>> script;
    // With -1 no call throws, since calls counts up from 0.
    int throw_at = -1;
    int calls = 0;
    base::Result<std::unique_ptr<pipe::Connection>, AcceptFailure> accept() override {
        // Throws before the script is touched, so the entry meant for this call is still there for
        // the next one.
        if (calls++ == throw_at) throw std::runtime_error("listener fault");
        if (script.empty()) return base::err(AcceptFailure{AcceptFailure::Kind::Closed, {}});
        auto next = std::move(script.front());
        script.pop_front();
        return next;
    }
    void close() override {}
    const std::string& name() const override { return name_; }

private:
    std::string name_ = "scripted";
};

// Owns the descriptor it is given and closes it on destruction; whoever passes it in must give up
// its own copy.
class PairConnection final : public pipe::Connection {
public:
    explicit PairConnection(int fd) : fd_(fd), stream_(fd) {}
    ~PairConnection() override { ::close(fd_); }
    platform::pipe::ByteStream& stream() override { return stream_; }
    identity::PipeHandle handle() const override { return identity::PipeHandle::from_fd(fd_); }
    // A fixed number, so all connections of this kind count as one process in the client counter.
    std::uint32_t peer_pid() const override { return 42; }
    // Shuts the socket down instead of closing it: a blocked read wakes up, while the descriptor
    // number cannot be reused by another file until the destructor runs.
    void cut() override { ::shutdown(fd_, SHUT_RDWR); }

private:
    int fd_;
    FdStream stream_;
};

AcceptFailure failure(AcceptFailure::Kind kind, int code) { return AcceptFailure{kind, platform::IoError::from_errno(code)}; }

// Transient failures are retried after growing pauses; a lasting one ends the loop and is reported
// once.
TEST(AcceptLoop, TransientFailuresBackOffLastingOneIsReported) {
    base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
    ScriptedListener listener;
    for (int i = 0; i < 8; ++i) listener.script.push_back(base::err(failure(AcceptFailure::Kind::Transient, EMFILE)));
    listener.script.push_back(base::err(failure(AcceptFailure::Kind::Lasting, EBADF)));
    Recorder recorder;
    SessionIds ids;
    // The fields are the admitted user, the handler, the id source and the client counter, with
    // the last one left null here. It is shared because connection threads may hold it after
    // accept_loop returns.
    auto service =
        std::make_shared<pipe::Service>(pipe::Service{me(), recorder.handler(), &ids, ClientCounter::create(), nullptr});
    std::vector<long> pauses;
    int lost = 0;
    // The pause hook notes the time instead of sleeping, so the test sees the whole back-off
    // without waiting for it.
    pipe::accept_loop(listener, service,
                      {[&](std::chrono::milliseconds d) { pauses.push_back(long(d.count())); },
                       [&](const platform::IoError&) { ++lost; }});
    // The pause doubles from 10 ms. The eighth would be 1280 and is held at 1000. The lasting
    // failure that follows adds no pause.
    EXPECT_EQ(pauses, (std::vector<long>{10, 20, 40, 80, 160, 320, 640, 1000}));
    EXPECT_EQ(lost, 1);
    EXPECT_THAT(capture.text(), HasSubstr("Creating a pipe instance failed, no longer accepting"));

    // Closing ends the loop without calling it lost.
    ScriptedListener closed;
    // The script is empty, so the first accept reports Closed; the count of lost listeners stays
    // at 1.
    pipe::accept_loop(closed, service, {{}, [&](const platform::IoError&) { ++lost; }});
    EXPECT_EQ(lost, 1);
}

// The first accept throws, the second returns the client, and the third finds the script empty and
// reports Closed.
TEST(AcceptLoop, AFaultCostsOneAttemptOnly) {
    base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
    SocketPair pair;
    send(pair.client, open_session(1));
    pair.end_client_writes();
    ScriptedListener listener;
    listener.throw_at = 0;
    listener.script.push_back(std::unique_ptr<pipe::Connection>(new PairConnection(std::exchange(pair.server, -1))));
    Recorder recorder;
    SessionIds ids;
    auto counter = ClientCounter::create();
    auto service = std::make_shared<pipe::Service>(pipe::Service{me(), recorder.handler(), &ids, counter, nullptr});
    std::vector<long> pauses;
    pipe::accept_loop(listener, service, {[&](std::chrono::milliseconds d) { pauses.push_back(long(d.count())); }, {}});
    // The client after the fault is served.
    const auto got = replies(pair.client);
    // Collecting the replies waited for the server to close its end, so the answer is complete
    // here.
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(got[0].starts_with(head("SessionOpened", 1))) << got[0];
    // The client is served apart from the accept loop. Waiting for its place to be freed keeps the
    // recorder and the ids alive until that work is over.
    counter->wait_until_at_most(0);
    // The thrown fault is treated like one transient failure: a single first pause, then the next
    // attempt.
    EXPECT_EQ(pauses, std::vector<long>{10});
    EXPECT_THAT(capture.text(), HasSubstr("Server thread panicked; payload omitted"));
}

TEST(AcceptLoop, OtherUsersAreRefusedBeforeAnythingIsRead) {
    base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
    SocketPair pair;
    // The request is queued and the client end stays open, so the connection can only end because
    // the server drops it. The empty recorder then shows that the request never reached the
    // handler.
    send(pair.client, open_session(1));
    ScriptedListener listener;
    listener.script.push_back(std::unique_ptr<pipe::Connection>(new PairConnection(std::exchange(pair.server, -1))));
    Recorder recorder;
    SessionIds ids;
    // Any user id but our own will do: the service expects this one, while the peer of the socket
    // pair is the user running the test.
    const auto other = identity::sid_from_uid(static_cast<std::uint32_t>(::getuid()) + 1);
    auto counter = ClientCounter::create();
    auto service = std::make_shared<pipe::Service>(pipe::Service{other, recorder.handler(), &ids, counter, nullptr});
    pipe::accept_loop(listener, service, {});
    EXPECT_TRUE(replies(pair.client).empty());  // closed without an answer
    EXPECT_TRUE(recorder.messages().empty());
    EXPECT_EQ(counter->open(), 0u);
    EXPECT_THAT(capture.text(), HasSubstr("Pipe client is not the server's user, disconnecting"));
}

// A private runtime folder of the test's own.
struct Runtime {
    testing::ScratchDir dir;
    testing::ScopedEnv env;
    Runtime() {
        // The XDG base directory specification asks for a runtime folder that only its owner can
        // enter.
        fs::permissions(dir.path(), fs::perms::owner_all, fs::perm_options::replace);
        // The legacy socket path is derived from this variable, so it is set before any server
        // starts.
        env.set("XDG_RUNTIME_DIR", dir.path().string());
    }
    fs::path main() const { return dir.path() / "veltrana-test-main"; }
};

using server::test_support::connect_to;

// Opens a session over a fresh connection; the reply proves it was admitted.
std::optional<std::string> open_over(int fd, std::uint64_t number) {
    // The stream does not close the descriptor, so a caller can open further sessions on the same
    // connection and closes it itself. A failed write, a failed read and an early end all give
    // nullopt, which is how a refused connection shows.
    FdStream stream(fd);
    if (!platform::pipe::write_frame(stream, open_session(number))) return std::nullopt;
    auto body = platform::pipe::read_frame_body(stream);
    if (!body || !*body) return std::nullopt;
    return std::move(**body);
}

// The options keep pointers to the recorder and the ids. Tests declare both before the server, so
// that they are destroyed after it.
PipeServerOptions options_for(const Runtime& rt, Recorder& recorder, SessionIds& ids) {
    PipeServerOptions o;
    o.main_path = rt.main();
    o.legacy_path = rt.dir.path() / "veltrana";
    o.user = me();
    o.handler = recorder.handler();
    o.ids = &ids;
    o.on_main_lost = [](const platform::IoError&) {};
    return o;
}

// Checks the files a running server leaves in its folder, then the sharing of one id source
// between the two sockets, then the cleanup.
TEST(PipeServer, ServesBothSocketsPrivately) {
    base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
    Runtime rt;
    EXPECT_EQ(*pipe::legacy_socket_path(), rt.dir.path() / "veltrana");
    Recorder recorder;
    SessionIds ids;
    auto server = start_pipe_server(options_for(rt, recorder, ids));
    ASSERT_TRUE(server) << server.error().to_string();
    EXPECT_TRUE((*server)->has_legacy());
    for (const fs::path& p : {rt.main(), rt.dir.path() / "veltrana"}) {
        struct stat st{};
        // lstat does not follow links, so a link pointing at a socket would not pass as one.
        ASSERT_EQ(::lstat(p.c_str(), &st), 0) << p;
        EXPECT_TRUE(S_ISSOCK(st.st_mode));
        // Read and write for the owner and nothing for others, so the file mode already keeps
        // other users from connecting.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(rt.dir.path())) ++entries;
    EXPECT_EQ(entries, 2u);  // no staging name is left behind

    // Two connections both open their number 1: different engine ids, each
    // answered with its own number.
    int a = connect_to(rt.main());
    int b = connect_to(rt.dir.path() / "veltrana");
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    auto ra = open_over(a, 1);
    auto rb = open_over(b, 1);
    ASSERT_TRUE(ra && rb);
    EXPECT_TRUE(ra->starts_with(head("SessionOpened", 1))) << *ra;
    EXPECT_TRUE(rb->starts_with(head("SessionOpened", 1))) << *rb;
    ::close(a);
    ::close(b);
    (*server)->counter()->wait_until_at_most(0);
    std::vector<std::uint64_t> opened, closed;
    for (const auto& m : recorder.messages()) {
        if (m.kind() == platform::pipe::ClientMessageKind::OpenSession) opened.push_back(m.session());
        if (m.kind() == platform::pipe::ClientMessageKind::CloseSession) closed.push_back(m.session());
    }
    // The two connections end on their own, in either order, so the closes are sorted. The opens
    // need no sorting: the first was answered before the second was sent.
    std::sort(closed.begin(), closed.end());
    EXPECT_EQ(opened, (std::vector<std::uint64_t>{1, 2}));
    EXPECT_EQ(closed, (std::vector<std::uint64_t>{1, 2}));

    server->reset();
    EXPECT_FALSE(fs::exists(rt.main()));  // our own socket file goes with the server
    EXPECT_THAT(capture.text(), HasSubstr("Named pipe listening"));
}

// Four states of the paths, each in its own block, so that the server of one block is gone before
// the next prepares its files. A live socket and an ordinary file are left alone, a dead socket is
// replaced, and a blocked legacy path costs only the legacy socket.
TEST(PipeServer, LiveStaleAndForeignFilesAtThePath) {
    base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
    Runtime rt;
    Recorder recorder;
    SessionIds ids;
    {
        auto first = start_pipe_server(options_for(rt, recorder, ids));
        ASSERT_TRUE(first);
        // The first server is still listening on the same path, so this one must fail rather than
        // take the name over.
        auto second = start_pipe_server(options_for(rt, recorder, ids));
        ASSERT_FALSE(second);
        EXPECT_EQ(second.error().to_string(), pipe::pipe_taken);
        EXPECT_TRUE(fs::exists(rt.main()));  // the live one is untouched
    }
    {
        // A socket whose engine died: bound, never unlinked, nobody listens.
        int dead = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The structure was zeroed and one byte is held back, so the path stays terminated even if
        // it is cut.
        std::strncpy(address.sun_path, rt.main().c_str(), sizeof address.sun_path - 1);
        // bind creates the file, and closing the descriptor does not remove it, which leaves the
        // path as a crashed engine would.
        ASSERT_EQ(::bind(dead, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        ::close(dead);
        ASSERT_TRUE(fs::exists(rt.main()));
        auto server = start_pipe_server(options_for(rt, recorder, ids));
        ASSERT_TRUE(server) << server.error().to_string();
        int c = connect_to(rt.main());
        ASSERT_GE(c, 0);
        EXPECT_TRUE(open_over(c, 3));
        ::close(c);
        (*server)->counter()->wait_until_at_most(0);
    }
    {
        testing::write_text(rt.main(), "not a socket");
        auto server = start_pipe_server(options_for(rt, recorder, ids));
        ASSERT_FALSE(server);
        EXPECT_THAT(server.error().to_string(), HasSubstr("is not a socket"));
        // The refusal must not have removed or overwritten a file that is not the server's.
        EXPECT_EQ(testing::read_text(rt.main()), "not a socket");
        // Clears the main path, or the next block would fail there before the legacy path came
        // into play.
        fs::remove(rt.main());
    }
    {
        // The legacy name taken: logged, the main socket works.
        testing::write_text(rt.dir.path() / "veltrana", "held");
        auto server = start_pipe_server(options_for(rt, recorder, ids));
        ASSERT_TRUE(server);
        EXPECT_FALSE((*server)->has_legacy());
        EXPECT_THAT(capture.text(), HasSubstr("Legacy named pipe unavailable"));
        int c = connect_to(rt.main());
        ASSERT_GE(c, 0);
        EXPECT_TRUE(open_over(c, 1));
        ::close(c);
        (*server)->counter()->wait_until_at_most(0);
    }
}

TEST(PipeServer, ConnectionsPerProcessAreCapped) {
    base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
    Runtime rt;
    Recorder recorder;
    SessionIds ids;
    auto options = options_for(rt, recorder, ids);
    // Without the legacy socket, all connections of this test come in through the main one.
    options.legacy_path.reset();
    // Two per process and ten in all: the clients are all this process, so the limit per process
    // is the one reached.
    options.counter = ClientCounter::create(2, 10);
    auto server = start_pipe_server(std::move(options));
    ASSERT_TRUE(server);
    int a = connect_to(rt.main());
    int b = connect_to(rt.main());
    // The answered session shows that this connection has its place; connecting alone would not,
    // since connect can succeed before the server has accepted.
    ASSERT_TRUE(open_over(a, 1));
    ASSERT_TRUE(open_over(b, 1));
    int c = connect_to(rt.main());
    // Connecting worked, but no reply comes: the refusal is seen only as the end of the stream.
    EXPECT_FALSE(open_over(c, 1));  // dropped at once
    ::close(c);
    EXPECT_THAT(capture.text(), HasSubstr("Client process has too many pipe connections, refusing"));
    // Uses number 2, because number 1 is still open on this connection and opening it again would
    // end it.
    ASSERT_TRUE(open_over(a, 2));  // the first two stay open
    ::close(a);
    (*server)->counter()->wait_until_at_most(1);
    int d = connect_to(rt.main());
    // Closing the first connection brought the count down to 1, so this one is the second and fits
    // again.
    EXPECT_TRUE(open_over(d, 1));
    ::close(d);
    ::close(b);
    (*server)->counter()->wait_until_at_most(0);
}

}  // namespace
}  // namespace veltrana::server::ipc
