// The real veltrana-server program with faults planted where it handles
// requests (the fault-probe build of it), and clients that misbehave: what
// each costs, and that the engine goes on serving the others.

#include "../support/server_process.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <string_view>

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
        Server server(home, std::nullopt, VELTRANA_FAULT_PROBE_BIN);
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

}  // namespace
}  // namespace veltrana::server
