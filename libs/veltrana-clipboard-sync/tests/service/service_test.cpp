#include "veltrana-clipboard-sync/service.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "../support/node.hpp"
#include "veltrana-base/log/capture.hpp"
#include "veltrana-base/log/log.hpp"
#include "veltrana-clipboard-sync/peers.hpp"
#include "veltrana-testing/scratch.hpp"

namespace {

using namespace veltrana::clipboard_sync;
using sync_test::eventually;
using sync_test::Node;

SyncConfig loopback_config() {
    SyncConfig c;
    c.discovery = false;
    c.system_mdns = false;
    c.nearby_scan = false;
    c.listen = SocketAddress::v4(127, 0, 0, 1, 0);
    return c;
}

SocketAddress loopback(std::uint16_t port) { return SocketAddress::v4(127, 0, 0, 1, port); }

std::string raw_exchange(std::uint16_t port, std::string_view send) {
    auto s = Stream::connect(loopback(port), std::chrono::seconds(3));
    EXPECT_TRUE(s);
    if (!s) return {};
    (void)s->set_timeouts(std::chrono::seconds(20), std::chrono::seconds(20));
    EXPECT_TRUE(s->write_all(send));
    std::string got;
    char buf[4096];
    for (int i = 0; i < 1000; ++i) {
        const ssize_t n = ::recv(s->fd(), buf, sizeof buf, 0);
        if (n <= 0) break;
        got.append(buf, static_cast<std::size_t>(n));
    }
    return got;
}

TEST(Service, ModeThreeAnswersExactlyTheDeviceInfo) {
    Node a("PC", loopback_config());
    a.config().model = "";
    a.start();
    const std::string reply = raw_exchange(a.handle().port(), "\x03");
    ASSERT_GE(reply.size(), 2u);
    const std::size_t n = (static_cast<unsigned char>(reply[0]) << 8) | static_cast<unsigned char>(reply[1]);
    EXPECT_EQ(reply.size(), 2 + n);
    EXPECT_EQ(reply.substr(2), R"({"id":")" + a.handle().device_id() + R"(","name":"PC","model":"","version":1})");
    auto info = DeviceInfo::from_json(reply.substr(2));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->name, "PC");
}

TEST(Service, UnknownModeIsLoggedAndClosed) {
    veltrana::base::log::set_filter("info");
    veltrana::base::log::ScopedCapture capture;
    Node a("PC", loopback_config());
    a.start();
    EXPECT_EQ(raw_exchange(a.handle().port(), "\x07"), "");
    EXPECT_TRUE(eventually([&] {
        return capture.text().find("incoming connection ended error=protocol violation: unknown mode 7") !=
               std::string::npos;
    })) << capture.text();
}

TEST(Service, TakenPortFallsBackToAnother) {
    const int holder = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    ASSERT_EQ(::listen(holder, 1), 0);
    socklen_t len = sizeof at;
    ::getsockname(holder, reinterpret_cast<sockaddr*>(&at), &len);
    SyncConfig c = loopback_config();
    c.listen.port = ntohs(at.sin_port);
    Node a("PC", c);
    a.start();
    EXPECT_NE(a.handle().port(), c.listen.port);
    EXPECT_NE(a.handle().port(), 0);
    ::close(holder);
}

TEST(Names, DefaultAndShort) {
    const std::string zh = default_device_name(0, 0, true);
    EXPECT_TRUE(zh.starts_with("坚强的"));
    EXPECT_EQ(default_device_name(0x0c, 0x0e, true), zh);
    EXPECT_TRUE(default_device_name(0, 0, false).starts_with("Brave "));
    EXPECT_EQ(default_device_name(0x0c, 0x0e, false), default_device_name(0, 0, false));
    EXPECT_EQ(short_device_id(std::string(60, 'a') + "1234"), "1234");
    EXPECT_EQ(short_device_id("abcd"), "abcd");
}

class Pairing : public ::testing::Test {
protected:
    void SetUp() override {
        a_.start();
        b_.start();
    }
    void pair_ok() {
        auto code = b_.handle().offer_pairing_code();
        ASSERT_TRUE(code);
        a_.handle().pair(loopback(b_.handle().port()), *code);
        ASSERT_TRUE(a_.wait_for<event::Paired>());
        ASSERT_TRUE(b_.wait_for<event::Paired>());
    }
    Node a_{"Alpha", loopback_config()};
    Node b_{"Beta", loopback_config()};
};

TEST_F(Pairing, WrongCodeConsumesTheOffer) {
    auto code = b_.handle().offer_pairing_code();
    ASSERT_TRUE(code);
    const std::string wrong = *code == "000000" ? "000001" : "000000";
    a_.handle().pair(loopback(b_.handle().port()), wrong);
    EXPECT_TRUE(a_.wait_for<event::PairingFailed>());
    EXPECT_TRUE(b_.wait_for<event::PairingFailed>());
    a_.handle().pair(loopback(b_.handle().port()), *code);
    EXPECT_TRUE(a_.wait_for<event::PairingFailed>());
    EXPECT_TRUE(a_.handle().paired_devices().empty());
    EXPECT_TRUE(b_.handle().paired_devices().empty());
}

TEST_F(Pairing, OnlyTheLatestCodeIsValid) {
    auto first = b_.handle().offer_pairing_code();
    auto second = b_.handle().offer_pairing_code();
    ASSERT_TRUE(first && second);
    if (*first != *second) {
        a_.handle().pair(loopback(b_.handle().port()), *first);
        EXPECT_TRUE(a_.wait_for<event::PairingFailed>());
    }
    b_.handle().withdraw_pairing_code();
    auto third = b_.handle().offer_pairing_code();
    auto fourth = b_.handle().offer_pairing_code();
    ASSERT_TRUE(third && fourth);
    a_.handle().pair(loopback(b_.handle().port()), *fourth);
    EXPECT_TRUE(a_.wait_for<event::Paired>());
}

TEST_F(Pairing, BothListsHoldEachOtherAndHistoriesMeet) {
    pair_ok();
    auto on_a = a_.handle().paired_devices();
    auto on_b = b_.handle().paired_devices();
    ASSERT_EQ(on_a.size(), 1u);
    ASSERT_EQ(on_b.size(), 1u);
    EXPECT_EQ(on_a[0].peer.device_id, b_.handle().device_id());
    EXPECT_EQ(on_a[0].peer.name, "Beta");
    EXPECT_EQ(on_a[0].peer.last_address, loopback(b_.handle().port()).to_string());
    EXPECT_EQ(on_b[0].peer.device_id, a_.handle().device_id());
    EXPECT_EQ(on_b[0].peer.last_address, loopback(a_.handle().port()).to_string());
    auto file = PeerStore::load(a_.peers_file());
    ASSERT_TRUE(file);
    EXPECT_EQ(file->peers().size(), 1u);

    // Empty histories: the round completes and the peer counts as reached.
    EXPECT_TRUE(eventually([&] { return a_.handle().paired_devices()[0].state == ContactState::Connected; }));

    a_.record_text("hello from alpha", sync_test::wall_now_ms());
    const std::string png = sync_test::png_of(2, 2, "alpha picture");
    ASSERT_TRUE(a_.app().record(veltrana::clipboard::ClipContent::from_image(png, "thumb", ""), sync_test::wall_now_ms()));
    b_.record_text("hello from beta", sync_test::wall_now_ms());
    a_.handle().sync_now();
    EXPECT_TRUE(eventually([&] { return b_.has_text("hello from alpha") && a_.has_text("hello from beta"); }));
    auto finished = b_.wait_for<event::TransferFinished>();
    ASSERT_TRUE(finished);
    EXPECT_EQ(finished->peer, "Alpha");
    EXPECT_TRUE(eventually([&] {
        auto images = b_.app().search("", veltrana::clipboard::store::KindFilter::Image, 10);
        if (!images || images->empty()) return false;
        auto data = b_.app().format_data(images->front().id, "png");
        return data && *data && **data == png;
    }));
}

TEST_F(Pairing, UnpairedPeerIsRefusedAndForgotten) {
    pair_ok();
    ASSERT_TRUE(b_.handle().unpair(a_.handle().device_id()));
    a_.drop_events();
    a_.handle().sync_now();
    EXPECT_TRUE(a_.wait_for<event::DevicesChanged>());
    EXPECT_TRUE(eventually([&] { return a_.handle().paired_devices().empty(); }));
}

TEST(Pool, CapsPerAddressAndInAll) {
    Node a("PC", [] {
        SyncConfig c = loopback_config();
        c.max_connections = 6;
        c.max_per_address = 2;
        return c;
    }());
    a.start();
    // Connections that never send their mode byte hold their slot.
    std::vector<Stream> idle;
    for (int i = 0; i < 4; ++i) {
        auto s = Stream::connect(loopback(a.handle().port()), std::chrono::seconds(3));
        ASSERT_TRUE(s);
        (void)s->set_timeouts(std::chrono::seconds(5), std::chrono::seconds(5));
        idle.push_back(std::move(*s));
    }
    // The first two are held open; the others are closed at once.
    char byte = 0;
    for (int i = 2; i < 4; ++i) {
        auto r = idle[i].read_exact(&byte, 1);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().text(), "unexpected end of file");
    }
    // Another address still gets in.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    inet_pton(AF_INET, "127.0.0.2", &from.sin_addr);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from), 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(a.handle().port());
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
    Stream other(fd);
    (void)other.set_timeouts(std::chrono::seconds(5), std::chrono::seconds(5));
    ASSERT_TRUE(other.write_all("\x03"));
    char len[2];
    EXPECT_TRUE(other.read_exact(len, 2));
}

}  // namespace
