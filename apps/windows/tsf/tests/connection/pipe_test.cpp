// The exchanges with the engine: frames read from byte streams, the replies
// each request accepts, the error texts the log shows, and the deadline that
// keeps a silent engine from freezing the host.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include <sys/socket.h>
#include <unistd.h>

#include "../support/fake_engine.hpp"
#include "pipe/pipe.hpp"
#include "pipe/socket_channel.hpp"

namespace veltrana::tsf {
namespace {

namespace protocol = platform::pipe::protocol;
using platform::IoError;
using platform::pipe::FrameError;
using testing::FakeChannel;
using testing::FakeEngine;

// Hands out fixed bytes, at most `chunk` per read, then the end of the
// stream; counts what was consumed.
class ScriptChannel final : public pipe::Channel {
public:
    // The default chunk of 1 MiB is larger than any script here, so unless a test asks for less, a
    // read is cut only by the caller's buffer or by the end of the bytes.
    explicit ScriptChannel(std::string bytes, std::size_t chunk = 1 << 20) : bytes_(std::move(bytes)), chunk_(chunk) {}
    void set_deadline(std::optional<base::clock::SteadyTime> deadline) override { deadlines.push_back(deadline); }
    // Gives the smallest of the buffer, the chunk and what is left. Once at_ reaches the end that
    // is 0, which is how a stream socket reports its end too; with a chunk of 1 a caller needs
    // four reads for one length prefix.
    base::Result<std::size_t, IoError> read(std::span<char> buffer) override {
        const std::size_t n = std::min({buffer.size(), chunk_, bytes_.size() - at_});
        std::memcpy(buffer.data(), bytes_.data() + at_, n);
        at_ += n;
        return n;
    }
    // Takes the whole span at once, so a request over this channel can fail only while it reads
    // the reply.
    base::Result<std::size_t, IoError> write(std::span<const char> bytes) override {
        written.append(bytes.data(), bytes.size());
        return bytes.size();
    }
    std::size_t consumed() const { return at_; }

    std::string written;
    std::vector<std::optional<base::clock::SteadyTime>> deadlines;

private:
    std::string bytes_;
    std::size_t chunk_;
    std::size_t at_ = 0;
};

// Lowest byte first: 0x01000001 becomes 01 00 00 01. The braces pick the initializer-list
// constructor, so the string has four characters even when some of them are zero.
std::string prefix(std::uint32_t n) {
    return {static_cast<char>(n & 0xFF), static_cast<char>((n >> 8) & 0xFF), static_cast<char>((n >> 16) & 0xFF),
            static_cast<char>((n >> 24) & 0xFF)};
}

// The body is encoded first because the prefix holds the body's size alone, without its own four
// bytes.
std::string frame(const protocol::ServerMessage& message) {
    std::string body;
    platform::pipe::MessageCodec<protocol::ServerMessage>::encode(message, body);
    return prefix(static_cast<std::uint32_t>(body.size())) + body;
}

// Wraps a fake engine's channel and records the deadlines set on it.
class RecordingChannel final : public pipe::Channel {
public:
    explicit RecordingChannel(std::shared_ptr<FakeEngine> engine) : inner_(std::move(engine)) {}
    // Only recorded, not passed on to the inner channel; an entry without a value means that the
    // deadline was cleared.
    void set_deadline(std::optional<base::clock::SteadyTime> deadline) override { deadlines->push_back(deadline); }
    base::Result<std::size_t, IoError> read(std::span<char> buffer) override { return inner_.read(buffer); }
    base::Result<std::size_t, IoError> write(std::span<const char> bytes) override {
        // A write is unbounded when no deadline was ever set or when the last call cleared it. The
        // flag is never reset, so one such write anywhere in a test stays visible.
        if (deadlines->empty() || !deadlines->back()) unbounded_writes = true;
        return inner_.write(bytes);
    }
    std::shared_ptr<std::vector<std::optional<base::clock::SteadyTime>>> deadlines =
        std::make_shared<std::vector<std::optional<base::clock::SteadyTime>>>();
    bool unbounded_writes = false;

private:
    FakeChannel inner_;
};

// The number is the session the pipe speaks for; the table of wrong replies uses the same 7, so
// those replies differ from the expected ones in kind and not in session.
pipe::Pipe pipe_on(std::shared_ptr<FakeEngine> engine, std::uint64_t session = 7) {
    return pipe::Pipe{std::make_unique<FakeChannel>(std::move(engine)), session, std::nullopt};
}

// The texts nest: a frame error gets "codec: " in front, and an I/O error inside it also "io: ".
// The size 16777217 is 16 * 1024 * 1024 + 1, the first length refused; 16777216 itself is still
// read, as the stream table below shows.
TEST(PipeError, Texts) {
    const struct {
        pipe::PipeError error;
        const char* text;
    } cases[] = {
        {pipe::PipeError::Codec{FrameError::TooLarge{16777217}}, "codec: frame too large: 16777217 bytes"},
        {pipe::PipeError::Codec{FrameError::Json{"bad"}}, "codec: json: bad"},
        {pipe::PipeError::Codec{FrameError::Io{IoError::other("connection closed mid-frame")}},
         "codec: io: connection closed mid-frame"},
        {pipe::PipeError::Closed{}, "server closed the connection"},
        {pipe::PipeError::Unexpected{"expected update for poll"}, "unexpected server message: expected update for poll"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.error.to_string(), c.text);
}

// Both the outcome and the number of bytes taken matter. An end before the first prefix byte is a
// success without a message, while an end after three of the four is an error. A refused length
// must stop the reader at the prefix: 16 body bytes wait in that row, yet only 4 are consumed.
TEST(ReadFrame, ByteStreams) {
    const std::string update = frame({protocol::Update{5, {}, std::string("好")}});
    const struct {
        const char* name;
        // Scripts with zero bytes are built with an explicit length, since a plain literal would
        // end at its first zero and the script would lose its tail.
        std::string bytes;
        std::size_t chunk;
        const char* error;  // null: a message (or none, when `none`)
        bool none;
        // Prefix plus the body bytes that were really there: a promise of 10 followed by "{}"
        // gives 4 + 2 = 6, and the largest length followed by one brace gives 4 + 1 = 5.
        std::size_t consumed;
    } cases[] = {
        {"clean end", "", 8, nullptr, true, 0},
        {"one byte a read", update, 1, nullptr, false, update.size()},
        {"too large", prefix(0x01000001) + std::string(16, 'x'), 64, "frame too large: 16777217 bytes", false, 4},
        {"three prefix bytes", std::string("\x05\x00\x00", 3), 1, "io: connection closed mid-frame", false, 3},
        {"empty body", prefix(0), 8, "json: ", false, 4},
        {"short body", prefix(10) + "{}", 8, "io: ", false, 6},
        {"largest length is read", prefix(0x01000000) + "{", 8, "io: ", false, 5},
        {"not a message", prefix(2) + "{}", 8, "json: ", false, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptChannel channel(c.bytes, c.chunk);
        auto result = pipe::read_frame(channel);
        // Checked before the outcome, so it holds for the failing rows as well.
        EXPECT_EQ(channel.consumed(), c.consumed);
        if (c.error) {
            ASSERT_FALSE(result);
            // rfind with position 0 can match only at the start, so this is a prefix test. The
            // rows ending in "json: " or "io: " leave the detail after it open.
            EXPECT_EQ(result.error().to_string().rfind(c.error, 0), 0u) << result.error().to_string();
        } else {
            ASSERT_TRUE(result) << result.error().to_string();
            // Two layers: the result tells whether reading failed, the optional inside it whether
            // a message came before the stream ended.
            EXPECT_EQ(result->has_value(), !c.none);
        }
    }
    // The same update once more, a byte at a time, this time for its content: the commit text must
    // come out whole however the reads were split.
    ScriptChannel channel(update, 1);
    auto read = pipe::read_frame(channel);
    ASSERT_TRUE(read && *read);
    EXPECT_EQ(std::get<protocol::Update>((*read)->value).commit, "好");
}

// The stream endings of the table above, now seen through a request. A clean end is no error for
// read_frame, but a request is waiting for its answer, so there it turns into the closed error.
TEST(Requests, FailedReadsAndClosedPipes) {
    const struct {
        const char* name;
        std::string reply;
        const char* text;
    } cases[] = {
        {"closed between frames", "", "server closed the connection"},
        {"frame too large", prefix(0x01000001), "codec: frame too large: 16777217 bytes"},
        {"closed mid-frame", std::string("\x05\x00\x00", 3), "codec: io: connection closed mid-frame"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The reply lies ready before the request is written, and any write succeeds, so each text
        // here comes from the reading side.
        pipe::Pipe pipe{std::make_unique<ScriptChannel>(c.reply), 3, std::nullopt};
        auto reply = pipe::send_key(pipe, protocol::KeyEvent{65, U'a', {}});
        ASSERT_FALSE(reply);
        EXPECT_EQ(reply.error().to_string(), c.text);
    }

    auto engine = std::make_shared<FakeEngine>();
    // Two requests against a broken engine: poll expects an answer and send does not. Since send
    // reads nothing, its error shows that a failed write is reported as well.
    engine->broken = true;
    auto pipe = pipe_on(engine);
    auto polled = pipe::poll(pipe);
    ASSERT_FALSE(polled);
    EXPECT_EQ(polled.error().to_string().rfind("codec: io: ", 0), 0u);
    auto sent = pipe::send(pipe, {protocol::HideCandidates{7}});
    ASSERT_FALSE(sent);
    EXPECT_TRUE(std::holds_alternative<pipe::PipeError::Codec>(sent.error().value()));
}

// Every request answered with a reply of another kind.
TEST(Requests, WrongReplies) {
    using Run = std::function<std::optional<std::string>(pipe::Pipe&)>;
    // The requests return results of different types, so the lambda is generic and reduces each to
    // its error text. No text means the reply was accepted, which can never equal the expected
    // text.
    auto text_of = [](const auto& result) -> std::optional<std::string> {
        if (result) return std::nullopt;
        return result.error().to_string();
    };
    const protocol::ServerMessage committed{protocol::Committed{7, {}}};
    const protocol::ServerMessage update{protocol::Update{7, {}, {}}};
    const struct {
        const char* name;
        // The kind alone decides. A request for the selection is a proper answer to a key, as the
        // next test shows, but not to the selection itself, which must end in a key result.
        protocol::ServerMessage reply;
        Run run;
        const char* text;
    } cases[] = {
        {"key", committed, [&](pipe::Pipe& p) { return text_of(pipe::send_key(p, {})); },
         "unexpected server message: expected key result"},
        {"poll", testing::key_result(7, protocol::KeyOutcome::Consumed),
         [&](pipe::Pipe& p) { return text_of(pipe::poll(p)); }, "unexpected server message: expected update for poll"},
        {"commit", update, [&](pipe::Pipe& p) { return text_of(pipe::commit(p)); },
         "unexpected server message: expected committed for commit"},
        {"selection", protocol::ServerMessage{protocol::RequestSelection{7, 1}},
         [&](pipe::Pipe& p) { return text_of(pipe::send_selection(p, 1, "x", {})); },
         "unexpected server message: expected key result for selection"},
        {"mode sync", update, [&](pipe::Pipe& p) { return text_of(pipe::sync_mode(p)); },
         "unexpected server message: expected mode sync"},
        {"open session", update,
         [&](pipe::Pipe& p) { return text_of(pipe::open_session(*p.channel, 7, std::nullopt)); },
         "unexpected server message: expected session opened"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto engine = std::make_shared<FakeEngine>();
        // The lambda holds c by reference; that works because engine, pipe and the call all end
        // within the same turn of the loop. A new engine for each row keeps the rows apart.
        engine->respond = [&](const protocol::ClientMessage&) { return std::optional(c.reply); };
        auto pipe = pipe_on(engine);
        EXPECT_EQ(c.run(pipe), std::optional<std::string>(c.text));
    }
}

TEST(Requests, AcceptedRepliesAndWrittenMessages) {
    auto engine = std::make_shared<FakeEngine>();
    protocol::InputSettings settings = protocol::default_input_settings();
    settings.restore_mode = true;
    // The reply to the next request. The responder reads it through a reference when a message
    // arrives, so it has to be set before each call; a stale value would answer with the wrong
    // kind.
    std::optional<protocol::ServerMessage> next;
    engine->respond = [&](const protocol::ClientMessage&) { return next; };
    auto pipe = pipe_on(engine, 9);

    next = protocol::ServerMessage{protocol::SessionOpened{9, settings}};
    auto opened = pipe::open_session(*pipe.channel, 9, std::string("notepad.exe"));
    ASSERT_TRUE(opened);
    EXPECT_EQ(*opened, settings);
    ASSERT_EQ(engine->received_of<protocol::OpenSession>().size(), 1u);
    // The session number 9 given to open_session is expected in two fields of the message, the
    // first and the last.
    EXPECT_EQ(engine->received_of<protocol::OpenSession>()[0],
              (protocol::OpenSession{9, std::string("notepad.exe"), 9}));

    // A key has two accepted answers, a key result or a request for the selection, and both come
    // back through the one value. Here it holds the number 44 of the request, further down a
    // KeyResult.
    next = protocol::ServerMessage{protocol::RequestSelection{9, 44}};
    auto selection = pipe::send_key(pipe, protocol::KeyEvent{65, U'a', {}});
    ASSERT_TRUE(selection);
    ASSERT_TRUE(selection->is_selection_request());
    EXPECT_EQ(std::get<std::uint64_t>(selection->value), 44u);

    next = testing::key_result(9, protocol::KeyOutcome::Consumed, testing::frame_of("ni"), std::string("你"));
    auto key = pipe::send_key(pipe, protocol::KeyEvent{78, U'n', {}});
    ASSERT_TRUE(key);
    ASSERT_FALSE(key->is_selection_request());
    EXPECT_EQ(std::get<protocol::KeyResult>(key->value).commit, "你");
    // The key answered with a selection request counts too, so the second one is at index 1.
    ASSERT_EQ(engine->received_of<protocol::Key>().size(), 2u);
    EXPECT_EQ(engine->received_of<protocol::Key>()[1], (protocol::Key{9, protocol::KeyEvent{78, U'n', {}}}));

    next = protocol::ServerMessage{protocol::Committed{9, std::string("好")}};
    auto committed = pipe::commit(pipe);
    ASSERT_TRUE(committed);
    EXPECT_EQ(*committed, std::optional<std::string>("好"));

    next = protocol::ServerMessage{protocol::Update{9, testing::frame_of("a"), std::string("c")}};
    auto polled = pipe::poll(pipe);
    ASSERT_TRUE(polled);
    EXPECT_EQ(polled->commit, "c");

    next = testing::key_result(9, protocol::KeyOutcome::Passthrough);
    // Sent with 44, the number the engine asked with above; it must arrive unchanged in the
    // written message, next to the text and the four numbers.
    auto answered = pipe::send_selection(pipe, 44, "选中", {1, 2, 3, 4});
    ASSERT_TRUE(answered);
    EXPECT_EQ(answered->outcome, protocol::KeyOutcome::Passthrough);
    EXPECT_EQ(engine->received_of<protocol::Selection>()[0], (protocol::Selection{9, 44, "选中", {1, 2, 3, 4}}));

    protocol::ModeSync sync;
    sync.session = 9;
    sync.english = true;
    next = protocol::ServerMessage{sync};
    auto synced = pipe::sync_mode(pipe);
    ASSERT_TRUE(synced);
    EXPECT_EQ(synced->english, std::optional<bool>(true));

    // A message without a reply reads nothing: the next reply still pairs
    // with the next request.
    next.reset();
    ASSERT_TRUE(pipe::send(pipe, {protocol::CloseSession{9}}));
    EXPECT_EQ(engine->received_of<protocol::CloseSession>().size(), 1u);
}

// Each exchange is bounded from before its write to the end of its read,
// and leaves no deadline behind for the next one.
TEST(Requests, DeadlineAroundEachExchange) {
    auto engine = std::make_shared<FakeEngine>();
    engine->respond = testing::standard_responder();
    auto channel = std::make_unique<RecordingChannel>(engine);
    // Taken before the move, as the pipe owns the channel afterwards. It stays valid as long as
    // the pipe lives.
    auto* recording = channel.get();
    pipe::Pipe pipe{std::move(channel), 1, std::nullopt};

    const auto before = std::chrono::steady_clock::now();
    ASSERT_TRUE(pipe::send_key(pipe, {}));
    ASSERT_TRUE(pipe::poll(pipe));
    ASSERT_TRUE(pipe::send(pipe, {protocol::HideCandidates{1}}));
    // The last exchange fails on purpose: the deadline must be cleared on the error path too, or
    // it would still hang over the next request.
    engine->closed = true;
    ASSERT_FALSE(pipe::commit(pipe));

    const auto& d = *recording->deadlines;
    // Four exchanges, each setting and then clearing: 4 * 2 = 8 entries, with the deadlines at
    // even places and the clearings at odd ones. The send without a reply counts like the others.
    ASSERT_EQ(d.size(), 8u);
    for (std::size_t i = 0; i < d.size(); i += 2) {
        ASSERT_TRUE(d[i].has_value());
        // The start was taken before the first exchange, so it gives a lower bound for all of
        // them; later ones may only lie further on.
        EXPECT_GE(*d[i], before + pipe::request_deadline);
        EXPECT_FALSE(d[i + 1].has_value());
    }
    EXPECT_FALSE(recording->unbounded_writes);
}

struct SocketPair {
    SocketPair() { EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0); }
    // Closes the engine's end only, unless a test has closed it already and left -1. The other end
    // belongs to the channel made by ours().
    ~SocketPair() {
        if (fds[1] >= 0) ::close(fds[1]);
    }
    // The text service's end, owned by the channel.
    std::unique_ptr<pipe::Channel> ours() {
        auto c = std::make_unique<pipe::SocketChannel>(fds[0]);
        // The channel has taken the descriptor over, so ours() is good for one call per pair.
        fds[0] = -1;
        return c;
    }
    int fds[2] = {-1, -1};
};

// The engine's end stays open but nobody reads or answers, so neither an end of stream nor an
// error can finish the read; only the deadline does.
TEST(SocketChannel, SilentEngineTimesOut) {
    SocketPair pair;
    pipe::Pipe pipe{pair.ours(), 1, std::nullopt};
    const auto start = std::chrono::steady_clock::now();
    auto reply = pipe::send_key(pipe, protocol::KeyEvent{65, U'a', {}});
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_FALSE(reply);
    EXPECT_TRUE(std::holds_alternative<pipe::PipeError::Codec>(reply.error().value()));
    EXPECT_EQ(reply.error().to_string(), "codec: io: timed out waiting for the engine");
    // A loose limit that only tells a bounded wait from a hang, leaving room for a slow machine.
    EXPECT_LT(took, std::chrono::seconds(5));

    // The key did go out; only the answer never came.
    char buffer[4];
    // Takes just the first four bytes, the length prefix. With MSG_DONTWAIT an unsent key makes
    // this fail at once instead of blocking the test.
    EXPECT_EQ(::recv(pair.fds[1], buffer, sizeof buffer, MSG_DONTWAIT), 4);
}

TEST(SocketChannel, ClosedEngine) {
    // A write to an engine that has gone is an error, never a signal.
    struct sigaction old {};
    // The default action of SIGPIPE ends the process. It is put in place here because a handler or
    // an ignored signal inherited by the test would hide a write that raises it; the old setting
    // is restored at the end.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    ::sigaction(SIGPIPE, &dfl, &old);
    {
        SocketPair pair;
        pipe::Pipe pipe{pair.ours(), 1, std::nullopt};
        ::close(pair.fds[1]);
        // Keeps the destructor from closing the same number again, which might belong to another
        // file by then.
        pair.fds[1] = -1;
        // Nothing is read after a send, so the missing peer has to show up in the write itself.
        auto sent = pipe::send(pipe, {protocol::HideCandidates{1}});
        ASSERT_FALSE(sent);
        EXPECT_EQ(sent.error().to_string().rfind("codec: io: ", 0), 0u);
    }
    {
        // Closed after reading the request, before answering.
        SocketPair pair;
        pipe::Pipe pipe{pair.ours(), 1, std::nullopt};
        ::shutdown(pair.fds[1], SHUT_WR);
        // Shutting down only the engine's writing half lets our request go out while our read
        // meets the end of the stream at once. No byte of a reply came, so this is a closed
        // connection and not a broken frame.
        auto reply = pipe::poll(pipe);
        ASSERT_FALSE(reply);
        EXPECT_EQ(reply.error().to_string(), "server closed the connection");
    }
    ::sigaction(SIGPIPE, &old, nullptr);
}

TEST(SocketChannel, AnswersPassThrough) {
    SocketPair pair;
    const std::string reply = frame(testing::key_result(1, protocol::KeyOutcome::Consumed, {}, std::string("是")));
    // Queued before the request is even written; the socket buffer holds it, so no second thread
    // is needed. Comparing the count makes sure the whole frame went in.
    ASSERT_EQ(::send(pair.fds[1], reply.data(), reply.size(), 0), static_cast<ssize_t>(reply.size()));
    pipe::Pipe pipe{pair.ours(), 1, std::nullopt};
    auto key = pipe::send_key(pipe, {});
    ASSERT_TRUE(key) << key.error().to_string();
    EXPECT_EQ(std::get<protocol::KeyResult>(key->value).commit, "是");
}

}  // namespace
}  // namespace veltrana::tsf
