#include "veltrana-clipboard-sync/peers.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "veltrana-clipboard-sync/discovery.hpp"
#include "veltrana-testing/scratch.hpp"

namespace {

using namespace veltrana::clipboard_sync;
namespace fs = std::filesystem;
using veltrana::testing::read_text;
using veltrana::testing::ScratchDir;
using veltrana::testing::write_text;

const std::string id_a(64, 'a');

TEST(PeerFile, WrittenForm) {
    EXPECT_EQ(PeerStore::to_json({}), "[]");
    EXPECT_EQ(PeerStore::to_json({Peer{id_a, "PC", std::nullopt, std::nullopt}}),
              "[\n  {\n    \"device_id\": \"" + id_a +
                  "\",\n    \"name\": \"PC\",\n    \"last_address\": null,\n    \"last_seen\": null\n  }\n]");
    const std::vector<Peer> two{{id_a, "PC", "192.168.1.5:53319", 7}, {"b", "笔记本", "[::1]:1", std::nullopt}};
    auto back = PeerStore::from_json(PeerStore::to_json(two));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, two);
}

TEST(PeerFile, ReadForms) {
    struct Case {
        std::string json;
        bool ok;
    };
    const Case cases[] = {
        {"[]", true},
        {" [ ] \n", true},
        {R"([{"device_id":"a","name":"n"}])", true},
        {R"([{"device_id":"a","name":"n","last_address":null,"last_seen":null,"x":1}])", true},
        {R"([["a","n","1.2.3.4:5",9]])", true},
        {R"([{"device_id":"a"}])", false},
        {R"([{"device_id":"a","name":"n","last_seen":1.5}])", false},
        {R"([] x)", false},
        {R"({})", false},
    };
    for (const Case& c : cases) EXPECT_EQ(PeerStore::from_json(c.json).ok(), c.ok) << c.json;
}

TEST(PeerStore, MissingFileIsEmptyAndSavedAsBrackets) {
    ScratchDir dir;
    const fs::path file = dir.path() / "sync" / "peers.json";
    auto store = PeerStore::load(file);
    ASSERT_TRUE(store);
    EXPECT_TRUE(store->peers().empty());
    ASSERT_TRUE(store->save());
    EXPECT_EQ(read_text(file), "[]");
}

TEST(PeerStore, InvalidFileMovedAsideNotFatal) {
    ScratchDir dir;
    const fs::path file = dir.path() / "peers.json";
    write_text(file, R"([{"device_id":"a"}])");
    auto store = PeerStore::load(file);
    ASSERT_TRUE(store) << store.error().to_string();
    EXPECT_TRUE(store->peers().empty());
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(read_text(dir.path() / "peers.json.invalid"), R"([{"device_id":"a"}])");
}

TEST(PeerStore, AddReplacesAndMovesToEnd) {
    ScratchDir dir;
    PeerStore store(dir.path() / "peers.json");
    Key a{};
    a.fill(0xaa);
    Key b{};
    b.fill(0xbb);
    ASSERT_TRUE(store.add(a, "A", "10.0.0.1:53319"));
    ASSERT_TRUE(store.add(b, "B", std::nullopt));
    ASSERT_TRUE(store.touch(hex_id(a), 1000, std::nullopt));
    ASSERT_TRUE(store.add(a, "A2", "10.0.0.2:53319"));
    ASSERT_EQ(store.peers().size(), 2u);
    EXPECT_EQ(store.peers()[0].name, "B");
    EXPECT_EQ(store.peers()[1], (Peer{hex_id(a), "A2", "10.0.0.2:53319", std::nullopt}));
    auto loaded = PeerStore::load(store.path());
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->peers(), store.peers());
    store.remove(hex_id(b));
    EXPECT_EQ(store.peers().size(), 1u);
}

TEST(PeerStore, TouchWritesAtMostOnceAMinute) {
    ScratchDir dir;
    const fs::path file = dir.path() / "peers.json";
    PeerStore store(file);
    Key a{};
    ASSERT_TRUE(store.add(a, "A", std::nullopt));
    const std::string id = hex_id(a);
    auto writes_of = [&](std::vector<std::pair<std::int64_t, std::optional<std::string>>> touches) {
        int writes = 0;
        for (auto& [at, address] : touches) {
            write_text(file, "marker");
            EXPECT_TRUE(store.touch(id, at, address));
            if (read_text(file) != "marker") ++writes;
        }
        return writes;
    };
    EXPECT_EQ(writes_of({{100'000, std::nullopt}, {130'000, std::nullopt}}), 1);
    EXPECT_EQ(writes_of({{200'000, std::nullopt}, {260'000, std::nullopt}}), 2);
    EXPECT_EQ(writes_of({{260'001, "10.0.0.9:1"}}), 1);
    EXPECT_EQ(writes_of({{260'002, "10.0.0.9:1"}}), 0);
    EXPECT_TRUE(store.touch("unknown", 999'999, std::nullopt));
}

TEST(ContactState, Rule) {
    struct Case {
        std::optional<Contact> contact;
        std::int64_t now;
        ContactState state;
    };
    const Case cases[] = {
        {std::nullopt, 0, ContactState::Connecting},
        {Contact{0, std::nullopt}, 150'000, ContactState::Connected},
        {Contact{0, std::nullopt}, 150'001, ContactState::Connecting},
        {Contact{10, 20}, 30, ContactState::Unreachable},
        {Contact{20, 20}, 30, ContactState::Connected},
        {Contact{30, 20}, 40, ContactState::Connected},
        {Contact{std::nullopt, 5}, 40, ContactState::Unreachable},
    };
    for (const Case& c : cases) EXPECT_EQ(contact_state(c.contact, c.now), c.state) << c.now;
}

SocketAddress at(const char* text) { return *SocketAddress::parse(text); }

TEST(AddressRank, PrivateFirstLoopbackLast) {
    struct Case {
        const char* address;
        int rank;
    };
    const Case cases[] = {
        {"10.1.2.3:1", 0},      {"172.16.0.1:1", 0},   {"172.31.9.9:1", 0}, {"192.168.1.20:1", 0},
        {"172.15.0.1:1", 1},    {"172.32.0.1:1", 1},   {"8.8.8.8:1", 1},    {"[fe80::1]:1", 1},
        {"169.254.3.4:1", 2},   {"198.18.0.1:1", 2},   {"198.19.0.1:1", 2}, {"198.20.0.1:1", 1},
        {"127.0.0.1:1", 3},     {"[::1]:1", 3},
    };
    for (const Case& c : cases) EXPECT_EQ(discovery::address_rank(at(c.address)), c.rank) << c.address;
    // The pick among a device's addresses.
    NearbyDevice d = NearbyDevice::make("x", "", "", at("127.0.0.1:53319"));
    for (const char* a : {"169.254.3.4:53319", "8.8.8.8:53319", "192.168.1.20:53319"}) d.add_address(at(a));
    EXPECT_EQ(d.address, at("192.168.1.20:53319"));
}

TEST(NearbyDevice, AddressesKeptBestFourNewestFirstInRank) {
    NearbyDevice d = NearbyDevice::make("x", "", "", at("192.168.1.9:1"));
    d.add_address(at("10.0.0.9:1"));
    d.add_address(at("169.254.1.9:1"));
    EXPECT_EQ(d.addresses, (std::vector{at("10.0.0.9:1"), at("192.168.1.9:1"), at("169.254.1.9:1")}));
    d.add_address(at("8.8.8.8:1"));
    d.add_address(at("127.0.0.1:1"));  // worse than all four: dropped at once
    EXPECT_EQ(d.addresses.size(), 4u);
    EXPECT_EQ(d.addresses.back(), at("169.254.1.9:1"));
    d.add_address(at("10.0.0.10:1"));  // pushes out the last
    EXPECT_EQ(d.addresses, (std::vector{at("10.0.0.10:1"), at("10.0.0.9:1"), at("192.168.1.9:1"), at("8.8.8.8:1")}));
    d.add_address(at("10.0.0.9:1"));  // seen again: moves to the front of its rank
    EXPECT_EQ(d.address, at("10.0.0.9:1"));
    EXPECT_EQ(d.addresses.size(), 4u);
}

TEST(CutUtf8, OnCharacterBoundary) {
    const std::string ascii(200, 'a');
    EXPECT_EQ(discovery::cut_utf8(ascii, 180).size(), 180u);
    const std::string mixed = std::string(179, 'a') + "中";
    EXPECT_EQ(discovery::cut_utf8(mixed, 180), std::string(179, 'a'));
    EXPECT_EQ(discovery::cut_utf8("short", 180), "short");
}

}  // namespace
