// The real veltrana-server program with faults planted where it handles
// requests (the fault-probe build of it), and clients that misbehave: what
// each costs, and that the engine goes on serving the others.

#include "../support/server_process.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <poll.h>
#include <sys/socket.h>

namespace veltrana::server {
namespace {

using namespace test_support;
using ::testing::HasSubstr;
using ::testing::Not;

// A fault while one client's request is handled, in the client's thread or
// in the worker loop, costs that client its connection; the engine goes on
// serving the others, and new clients too.
TEST(ServerFaults, AFaultWhileARequestIsHandledEndsThatConnectionOnly) {
    struct Case {
        std::string where;
        std::string fault;
        std::string dropped;
    };
    const Case cases[] = {
        {"client thread", "fault: throw", "Pipe client dropped after a fault in its thread"},
        {"worker loop", "fault: worker throw", "Pipe client dropped after a fault in its request"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        Home home;
        Server server(home, Launch{.program = VELTRANA_FAULT_PROBE_BIN});
        Client typist(connect_when_ready(server, home.socket()));
        ASSERT_TRUE(variant(typist.open(1), "SessionOpened").is_object());
        for (char32_t ch : std::u32string_view(U"ni")) {
            ASSERT_TRUE(variant(typist.key(1, ch), "KeyResult").is_object());
        }

        Client faulty(connect_to(home.socket()));
        ASSERT_TRUE(variant(faulty.open(5), "SessionOpened").is_object());
        ASSERT_TRUE(faulty.send(ClientMessage{protocol::Surrounding{5, c.fault}}));
        EXPECT_FALSE(faulty.reply());  // the connection is closed

        for (char32_t ch : std::u32string_view(U"hao")) {
            ASSERT_TRUE(variant(typist.key(1, ch), "KeyResult").is_object());
        }
        auto committed = variant(typist.key(1, U' '), "KeyResult");
        ASSERT_TRUE(committed.is_object());
        EXPECT_EQ(committed["commit"], "你好");
        Client next(connect_to(home.socket()));
        ASSERT_TRUE(variant(next.open(5), "SessionOpened").is_object());
        EXPECT_EQ(type_and_commit(next, 5, U"nihao"), "你好");

        EXPECT_EQ(server.stop(), 0);
        const std::string log = home.log_text();
        EXPECT_THAT(log, HasSubstr("Server thread panicked; payload omitted"));
        EXPECT_THAT(log, HasSubstr(c.dropped));
        EXPECT_THAT(log, Not(HasSubstr("planted fault")));
    }
}

// The frame of `message` as the text service writes it.
std::string frame_of(const ClientMessage& message) {
    std::string body;
    platform::pipe::MessageCodec<ClientMessage>::encode(message, body);
    std::string frame(4, '\0');
    for (int i = 0; i < 4; ++i) frame[i] = static_cast<char>(body.size() >> (8 * i) & 0xff);
    return frame + body;
}

// Whether the engine has hung up on the connection within `wait`.
bool hung_up(int fd, std::chrono::milliseconds wait) {
    pollfd p{fd, POLLRDHUP, 0};
    return ::poll(&p, 1, static_cast<int>(wait.count())) == 1 && (p.revents & (POLLRDHUP | POLLHUP)) != 0;
}

// A client that stops reading its replies holds its thread in a write for
// a few seconds, not for good: then the connection is cut. The others are
// served meanwhile.
TEST(ServerFaults, AClientThatStopsReadingItsRepliesIsCutOff) {
    Home home;
    Server server(home);
    Client typist(connect_when_ready(server, home.socket()));
    ASSERT_TRUE(variant(typist.open(1), "SessionOpened").is_object());
    Client deaf(connect_to(home.socket()));
    ASSERT_TRUE(variant(deaf.open(2), "SessionOpened").is_object());

    // A letter and its erasure: each letter's reply carries a frame of
    // candidates, far more than the request. Sent until the engine takes no
    // more, which it does once it is stuck writing the replies nobody reads.
    protocol::KeyEvent letter;
    letter.virtual_key = 0x4E;
    letter.character = U'n';
    protocol::KeyEvent erase;
    erase.virtual_key = 0x08;
    const std::string pair = frame_of(ClientMessage{protocol::Key{2, letter}}) +
                             frame_of(ClientMessage{protocol::Key{2, erase}});
    bool full = false;
    for (int i = 0; i < 20000 && !full; ++i) {
        std::string_view rest = pair;
        while (!rest.empty()) {
            const ssize_t n = ::send(deaf.fd(), rest.data(), rest.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0) {
                ASSERT_TRUE(errno == EAGAIN || errno == EWOULDBLOCK) << std::strerror(errno);
                full = true;
                break;
            }
            rest.remove_prefix(static_cast<std::size_t>(n));
        }
    }
    ASSERT_TRUE(full) << "the engine kept reading requests it could not answer";
    // Served meanwhile (typing would mix with the keys still queued).
    EXPECT_TRUE(variant(typist.ask(ClientMessage{protocol::Poll{1}}), "Update").is_object());

    EXPECT_TRUE(hung_up(deaf.fd(), patience));
    EXPECT_EQ(type_and_commit(typist, 1, U"nihao"), "你好");
    EXPECT_EQ(server.stop(), 0);
}

// A thread of the engine that runs out of stack still leaves the fatal
// signal's line in the log: the handler needs a stack of its own on every
// thread, not only on the main one.
TEST(ServerFaults, AStackOverflowInAThreadLeavesItsLineInTheLog) {
    Home home;
    std::vector<std::string> env = home.environment();
    // A sanitizer gives every thread a signal stack of its own; without
    // one, as in a release build, the engine must.
    bool told = false;
    for (std::string& e : env) {
        if (e.starts_with("ASAN_OPTIONS=")) {
            e += ":use_sigaltstack=0";
            told = true;
        }
    }
    if (!told) env.emplace_back("ASAN_OPTIONS=use_sigaltstack=0");
    Server server(home, Launch{.program = VELTRANA_FAULT_PROBE_BIN, .environment = env});
    Client client(connect_when_ready(server, home.socket()));
    ASSERT_TRUE(variant(client.open(1), "SessionOpened").is_object());
    ASSERT_TRUE(client.send(ClientMessage{protocol::Surrounding{1, "fault: overflow"}}));
    const auto code = server.wait_exit();
    ASSERT_TRUE(code);
    EXPECT_NE(*code, 0);
    const std::string line = fatal_signal_line(home.log_text());
    ASSERT_FALSE(line.empty()) << home.log_text();
    EXPECT_THAT(line, HasSubstr(" signal=SIGSEGV "));
    EXPECT_THAT(line, HasSubstr(" backtrace=\""));
}

}  // namespace
}  // namespace veltrana::server
