// Devices in network namespaces of the test's own: discovery, pairing and
// rounds over a real bridge, without a packet leaving those namespaces.

#include <gtest/gtest.h>

#include "../support/netns.hpp"
#include "../support/node.hpp"
#include "veltrana-base/log/capture.hpp"
#include "veltrana-base/log/log.hpp"
#include "veltrana-clipboard-sync/peers.hpp"
#include "veltrana-testing/scratch.hpp"

namespace {

using namespace veltrana::clipboard_sync;
using sync_test::eventually;
using sync_test::Lan;
using sync_test::Node;
using sync_test::wall_now_ms;

SyncConfig host_config(const Lan& lan, int host) {
    SyncConfig c;
    c.discovery = true;
    // The built-in responder, on the namespace's interface: a daemon of the
    // machine running the test must not announce test devices on its network.
    c.system_mdns = false;
    c.nearby_scan = true;
    c.interfaces = lan.interfaces(host);
    c.listen = SocketAddress::v4(0, 0, 0, 0, default_port);
    return c;
}

class Namespaces : public ::testing::Test {
protected:
    void SetUp() override {
        lan_ = std::make_unique<Lan>(3);
        if (!lan_->ready()) GTEST_SKIP() << "network namespaces cannot be made here: " << lan_->why();
        for (int i = 0; i < 3; ++i) {
            nodes_.push_back(std::make_unique<Node>(std::string(1, static_cast<char>('A' + i)), host_config(*lan_, i + 1)));
        }
    }
    void TearDown() override {
        nodes_.clear();  // services stop before their namespaces go
        lan_.reset();
    }
    Node& node(int host) { return *nodes_.at(static_cast<std::size_t>(host - 1)); }
    void start(int host) {
        ASSERT_TRUE(lan_->in_host(host, [&] { node(host).start(); }));
        ASSERT_EQ(node(host).handle().port(), default_port);
    }
    void pair(int initiator, int responder) {
        auto code = node(responder).handle().offer_pairing_code();
        ASSERT_TRUE(code);
        ASSERT_TRUE(lan_->in_host(initiator, [&] {
            node(initiator).handle().pair(lan_->address(responder, default_port), *code);
        }));
        ASSERT_TRUE(node(initiator).wait_for<event::Paired>());
        ASSERT_TRUE(node(responder).wait_for<event::Paired>());
    }
    bool sees(int host, int other) {
        const std::string id = node(other).handle().device_id();
        for (const auto& d : node(host).handle().nearby_devices()) {
            if (d.id == id) return true;
        }
        return false;
    }

    std::unique_ptr<Lan> lan_;
    std::vector<std::unique_ptr<Node>> nodes_;
};

TEST_F(Namespaces, DiscoverPairAndSync) {
    start(1);
    start(2);
    // Multicast DNS between the two namespaces finds both ways.
    EXPECT_TRUE(eventually([&] { return sees(1, 2) && sees(2, 1); }));
    auto nearby = node(1).handle().nearby_devices();
    ASSERT_FALSE(nearby.empty());
    EXPECT_EQ(nearby[0].address, lan_->address(2, default_port));
    EXPECT_EQ(nearby[0].name, "B");

    // A wrong code consumes the offer: the right one sent next is refused.
    auto code = node(2).handle().offer_pairing_code();
    ASSERT_TRUE(code);
    const std::string wrong = *code == "123456" ? "654321" : "123456";
    ASSERT_TRUE(lan_->in_host(1, [&] { node(1).handle().pair(nearby[0].address, wrong); }));
    EXPECT_TRUE(node(1).wait_for<event::PairingFailed>());
    ASSERT_TRUE(lan_->in_host(1, [&] { node(1).handle().pair(nearby[0].address, *code); }));
    EXPECT_TRUE(node(1).wait_for<event::PairingFailed>());
    EXPECT_TRUE(node(1).handle().paired_devices().empty());

    pair(1, 2);
    auto file1 = PeerStore::load(node(1).peers_file());
    auto file2 = PeerStore::load(node(2).peers_file());
    ASSERT_TRUE(file1 && file2);
    ASSERT_EQ(file1->peers().size(), 1u);
    ASSERT_EQ(file2->peers().size(), 1u);
    EXPECT_EQ(file1->peers()[0].device_id, node(2).handle().device_id());
    EXPECT_EQ(file1->peers()[0].last_address, lan_->address(2, default_port).to_string());
    EXPECT_EQ(file2->peers()[0].device_id, node(1).handle().device_id());
    EXPECT_EQ(file2->peers()[0].last_address, lan_->address(1, default_port).to_string());

    // Two empty histories meet: the first round after pairing reaches the peer.
    EXPECT_TRUE(eventually([&] { return node(1).handle().paired_devices()[0].state == ContactState::Connected; }));

    node(1).record_text("text from A", wall_now_ms());
    const std::string png = sync_test::png_of(3, 3, "picture from A");
    ASSERT_TRUE(node(1).app().record(veltrana::clipboard::ClipContent::from_image(png, "thumb", ""), wall_now_ms()));
    node(1).drop_events();
    node(2).drop_events();
    node(1).handle().sync_now();
    EXPECT_TRUE(eventually([&] { return node(2).has_text("text from A"); }));
    EXPECT_TRUE(eventually([&] {
        auto images = node(2).app().search("", veltrana::clipboard::store::KindFilter::Image, 10);
        return images && !images->empty();
    }));
}

TEST_F(Namespaces, ResponderRewritesLastAddressAndRefusesStrangers) {
    start(1);
    start(2);
    pair(1, 2);
    // B believes A is elsewhere; A's next round puts it right.
    node(2).stop();
    auto file = PeerStore::load(node(2).peers_file());
    ASSERT_TRUE(file);
    std::vector<Peer> peers = file->peers();
    peers[0].last_address = lan_->address(99, default_port).to_string();
    veltrana::testing::write_text(node(2).peers_file(), PeerStore::to_json(peers));
    start(2);
    node(1).handle().sync_now();
    EXPECT_TRUE(eventually([&] {
        auto on_b = node(2).handle().paired_devices();
        return !on_b.empty() && on_b[0].peer.last_address == lan_->address(1, default_port).to_string();
    }));

    // C was never paired with B, though it lists B: B refuses it, and C
    // forgets B without anything of C reaching B.
    Peer b{node(2).handle().device_id(), "B", lan_->address(2, default_port).to_string(), std::nullopt};
    veltrana::testing::write_text(node(3).peers_file(), PeerStore::to_json({b}));
    start(3);
    node(3).record_text("text from C", wall_now_ms());
    node(3).handle().sync_now();
    EXPECT_TRUE(eventually([&] { return node(3).handle().paired_devices().empty(); }));
    EXPECT_FALSE(node(2).has_text("text from C"));
}

TEST_F(Namespaces, CutLinkLosesNothing) {
    // The pictures travel in one round, the one cut below. An earlier round
    // carrying some of them could give the progress seen and end before the
    // cut lands; the cut would then meet a round that had not begun receiving,
    // and such a round ends without TransferFailed. Discovery starts rounds of
    // its own, so it is off here.
    for (int host : {1, 2}) {
        node(host).config().discovery = false;
        start(host);
    }
    // Pairing starts a round of its own. Once the text it carries is on B,
    // that round has sent its list, so no picture recorded later can join it.
    node(1).record_text("text from A", wall_now_ms());
    pair(1, 2);
    ASSERT_TRUE(eventually([&] { return node(2).has_text("text from A"); }));
    // Enough pictures that the round is still running when the link goes.
    constexpr int pictures = 12;
    for (int i = 0; i < pictures; ++i) {
        const std::string png = sync_test::png_of(100, 100, std::string(2 << 20, static_cast<char>('a' + i)));
        ASSERT_TRUE(node(1).app().record(veltrana::clipboard::ClipContent::from_image(png, "thumb", ""), wall_now_ms() + i));
    }
    node(2).drop_events();
    node(1).handle().sync_now();
    ASSERT_TRUE(node(2).wait_for<event::TransferProgress>());
    ASSERT_TRUE(lan_->cut(2, true));
    // The stalled round ends on its 15-second time-out.
    EXPECT_TRUE(node(2).wait_for<event::TransferFailed>(std::chrono::seconds(40)));
    ASSERT_TRUE(lan_->cut(2, false));
    auto count_images = [&] {
        auto images = node(2).app().search("", veltrana::clipboard::store::KindFilter::Image, -1);
        return images ? images->size() : 0;
    };
    EXPECT_LT(count_images(), static_cast<std::size_t>(pictures));
    node(1).handle().sync_now();
    EXPECT_TRUE(eventually([&] { return count_images() == pictures; }, std::chrono::seconds(60)));
}

TEST_F(Namespaces, NearbyScanFindsDevicesOnTheGivenNetworkOnly) {
    for (int host : {1, 3}) {
        node(host).config().discovery = false;
        start(host);
    }
    // The scan probes the /24 of the interface it is given, inside host 1's
    // namespace, and finds C there.
    ASSERT_TRUE(lan_->in_host(1, [&] { node(1).handle().set_scanning(true); }));
    EXPECT_TRUE(eventually([&] { return sees(1, 3); }, std::chrono::seconds(30)));
    for (const auto& d : node(1).handle().nearby_devices()) {
        if (d.id == node(3).handle().device_id()) {
            EXPECT_EQ(d.address, lan_->address(3, default_port));
        }
    }
}

}  // namespace
