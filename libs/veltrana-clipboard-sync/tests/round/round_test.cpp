#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>
#include <map>

#include "../../src/discovery/mdns.hpp"
#include "../../src/service/discovery_thread.hpp"
#include "../../src/service/image_check.hpp"
#include "../../src/service/round.hpp"
#include "../../src/service/worker.hpp"
#include "../support/node.hpp"
#include "../support/streams.hpp"
#include "veltrana-clipboard-sync/wire.hpp"
#include "veltrana-clipboard/digest.hpp"

namespace {

using namespace veltrana::clipboard_sync;
using veltrana::clipboard::ClipboardError;
using veltrana::clipboard::Stamp;
using veltrana::clipboard::SyncKind;
using veltrana::clipboard::SyncRecord;
namespace round = service::round;

// A history in memory: what it holds is what a test put there.
class MemoryHistory final : public veltrana::clipboard::HistoryAccess {
public:
    std::vector<Stamp> stamp_list;
    std::map<std::string, SyncRecord> records;
    std::vector<SyncRecord> applied;

    veltrana::base::Result<std::vector<Stamp>, ClipboardError> stamps() override { return stamp_list; }
    veltrana::base::Result<std::optional<SyncRecord>, ClipboardError> record_by_sync_id(const std::string& id) override {
        auto it = records.find(id);
        if (it == records.end()) return std::optional<SyncRecord>();
        return std::optional<SyncRecord>(it->second);
    }
    veltrana::base::Result<void, ClipboardError> apply_remote(SyncRecord r) override {
        applied.push_back(std::move(r));
        return {};
    }
};

TEST(WantedIds, Rules) {
    struct Case {
        std::vector<Stamp> local;
        std::vector<Stamp> remote;
        std::vector<std::string> wanted;
    };
    const Case cases[] = {
        {{}, {{"a", 1, false, false}}, {"a"}},
        {{}, {{"a", 1, true, true}}, {}},
        {{{"a", 5, false, false}}, {{"a", 9, true, true}}, {}},
        {{{"a", 5, false, false}}, {{"a", 5, true, false}}, {"a"}},
        {{{"a", 5, true, false}}, {{"a", 5, false, false}}, {}},
        {{{"a", 9, true, false}}, {{"a", 5, false, false}}, {}},
        {{{"a", 5, true, true}}, {{"a", 6, false, false}}, {"a"}},
        {{{"a", 5, false, false}}, {{"a", 5, false, false}}, {}},
        {{{"b", 1, false, false}}, {{"c", 1, false, false}, {"b", 2, false, false}}, {"c", "b"}},
    };
    for (const Case& c : cases) EXPECT_EQ(round::wanted_ids(c.local, c.remote, 1000), c.wanted);
    // A peer's clock far ahead brings an item in once, not in every round.
    const std::int64_t now = 1'700'000'000'000;
    const std::int64_t far = now + 24 * 3600 * 1000;
    const std::vector<Stamp> ahead{{"a", far, false, false}};
    EXPECT_EQ(round::wanted_ids({}, ahead, now), std::vector<std::string>{"a"});
    const std::vector<Stamp> clamped{{"a", now + veltrana::clipboard::store::peer_clock_skew_ms, false, false}};
    EXPECT_TRUE(round::wanted_ids(clamped, ahead, now + 60'000).empty());
    const std::vector<Stamp> within{{"a", now + 1000, false, false}};
    const std::vector<Stamp> old_local{{"a", now, false, false}};
    EXPECT_EQ(round::wanted_ids(old_local, within, now), std::vector<std::string>{"a"});
}

struct Side {
    std::shared_ptr<ServiceState> state;
    MemoryHistory* history = nullptr;
    std::optional<veltrana::base::channel::Receiver<Event>> events;
};

Side make_side() {
    auto [tx, rx] = veltrana::base::channel::unbounded<Event>();
    auto history = std::make_unique<MemoryHistory>();
    Side s;
    s.history = history.get();
    s.state = std::make_shared<ServiceState>(std::move(tx), "side", "", std::move(history), *identity::generate(),
                                             PeerStore(), SyncConfig{});
    s.events.emplace(std::move(rx));
    return s;
}

// A pair of open channels over a local stream.
std::pair<SecureChannel, SecureChannel> channels() {
    auto [a, b] = sync_test::stream_pair();
    auto ka = *identity::generate();
    auto kb = *identity::generate();
    auto responder = std::async(std::launch::async, [&, s = std::move(b)]() mutable {
        return channel::open(std::move(s), kb.private_key, std::nullopt, channel::Role::Responder);
    });
    auto i = channel::open(std::move(a), ka.private_key, std::nullopt, channel::Role::Initiator);
    auto r = responder.get();
    return {std::move(*i), std::move(*r)};
}

SyncRecord text(const std::string& t, std::int64_t at) { return SyncRecord::text_record(t, at); }

TEST(Records, MismatchEndsTheRoundAndKeepsWhatCameBefore) {
    Side receiver = make_side();
    MemoryHistory sender_history;
    const SyncRecord good = text("one", 1);
    SyncRecord forged = text("two", 2);
    forged.text = "not two";
    sender_history.records[good.id] = good;
    sender_history.records[forged.id] = forged;
    SharedHistory sender_store(std::make_unique<MemoryHistory>(sender_history));
    auto [out, in] = channels();
    const std::vector<std::string> ids{good.id, "missing", forged.id};
    const std::vector<Stamp> remote{{good.id, 1, false, false}, {"missing", 3, false, false}, {forged.id, 2, false, false}};
    auto writer = std::async(std::launch::async, [&] { return round::send_records(out, sender_store, ids); });
    round::ProgressReporter progress(*receiver.state, "peer");
    auto got = round::receive_records(in, receiver.state->store, remote, ids, progress);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().to_string(), "protocol violation: record does not match");
    EXPECT_TRUE(writer.get());
    ASSERT_EQ(receiver.history->applied.size(), 1u);
    EXPECT_EQ(receiver.history->applied[0], good);
}

TEST(Records, OversizedRecordGoesAsGoneAndTheRoundGoesOn) {
    MemoryHistory h;
    SyncRecord big = SyncRecord::image_record(sync_test::png_of(1, 1, std::string(channel::max_message_size, 'x')), "png", 1);
    const SyncRecord small = text("small", 2);
    h.records[big.id] = big;
    h.records[small.id] = small;
    SharedHistory store(std::make_unique<MemoryHistory>(h));
    auto [out, in] = channels();
    const std::vector<std::string> ids{big.id, small.id};
    auto writer = std::async(std::launch::async, [&] { return round::send_records(out, store, ids); });
    auto first = channel::secure::read_message(in);
    auto second = channel::secure::read_message(in);
    ASSERT_TRUE(writer.get());
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(first->empty());
    EXPECT_EQ(wire::decode_record(*second)->text, "small");
}

TEST(Records, OversizedPictureRefusedBeforeDecoding) {
    Side receiver = make_side();
    MemoryHistory h;
    const SyncRecord huge = SyncRecord::image_record(sync_test::png_of(8000, 5001, "x"), "png", 1);
    const SyncRecord fine = SyncRecord::image_record(sync_test::png_of(8000, 5000, "y"), "png", 2);
    h.records[huge.id] = huge;
    h.records[fine.id] = fine;
    SharedHistory store(std::make_unique<MemoryHistory>(h));
    auto [out, in] = channels();
    const std::vector<std::string> ids{huge.id, fine.id};
    const std::vector<Stamp> remote{{huge.id, 1, false, false}, {fine.id, 2, false, false}};
    auto writer = std::async(std::launch::async, [&] { return round::send_records(out, store, ids); });
    round::ProgressReporter progress(*receiver.state, "peer");
    auto got = round::receive_records(in, receiver.state->store, remote, ids, progress);
    ASSERT_TRUE(writer.get());
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, 1u);
    ASSERT_EQ(receiver.history->applied.size(), 1u);
    EXPECT_EQ(receiver.history->applied[0].id, fine.id);
}

TEST(Report, LatestOnlyWhenNewerThanWhatWasThere) {
    Side side = make_side();
    const SyncRecord item = text("new", 50);
    side.history->stamp_list = {{item.id, 50, false, false}, {"gone", 90, true, false}};
    side.history->records[item.id] = item;
    struct Case {
        std::optional<std::int64_t> before;
        std::optional<std::string> latest;
    };
    const Case cases[] = {{std::nullopt, item.id}, {49, item.id}, {50, std::nullopt}, {60, std::nullopt}};
    for (const Case& c : cases) {
        round::ProgressReporter progress(*side.state, "peer");
        progress.start();
        round::report_received(progress, true, side.state->store, c.before);
        std::optional<event::TransferFinished> finished;
        while (auto e = side.events->try_recv()) {
            if (auto* f = std::get_if<event::TransferFinished>(&*e)) finished = *f;
        }
        ASSERT_TRUE(finished);
        EXPECT_EQ(finished->latest, c.latest);
    }
    // Nothing asked for, nothing reported.
    round::ProgressReporter idle(*side.state, "peer");
    round::report_received(idle, true, side.state->store, std::nullopt);
    EXPECT_FALSE(side.events->try_recv());
}

TEST(SyncChannel, KeysAreCheckedBothWays) {
    Side responder = make_side();
    auto initiator = *identity::generate();
    // Responder without the initiator in its list: refusal marker, then NotPaired.
    {
        auto [a, b] = sync_test::stream_pair();
        auto served = std::async(std::launch::async, [&, s = std::move(b)]() mutable {
            char mode = 0;
            EXPECT_TRUE(s.read_exact(&mode, 1));
            return channel::accept_sync(std::move(s), responder.state->identity.private_key, *responder.state);
        });
        auto ch = channel::connect_sync(std::move(a), initiator.private_key, responder.state->identity.device_id());
        ASSERT_TRUE(ch);
        SharedHistory empty(std::make_unique<MemoryHistory>());
        round::ProgressReporter progress(*responder.state, "x");
        auto round_result = round::exchange_as_initiator(*ch, empty, progress);
        ASSERT_FALSE(round_result);
        EXPECT_EQ(round_result.error().kind(), Error::Kind::NotPaired);
        auto refused = served.get();
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().kind(), Error::Kind::UnknownPeer);
    }
    // Initiator expecting another device: UnknownPeer after the handshake.
    {
        auto [a, b] = sync_test::stream_pair();
        // The list has no file here, so its save fails; the entry is in memory.
        (void)responder.state->peers.add(initiator.public_key, "I", std::nullopt);
        auto served = std::async(std::launch::async, [&, s = std::move(b)]() mutable {
            char mode = 0;
            EXPECT_TRUE(s.read_exact(&mode, 1));
            return channel::accept_sync(std::move(s), responder.state->identity.private_key, *responder.state);
        });
        auto ch = channel::connect_sync(std::move(a), initiator.private_key, std::string(64, '0'));
        ASSERT_FALSE(ch);
        EXPECT_EQ(ch.error().kind(), Error::Kind::UnknownPeer);
        EXPECT_TRUE(served.get());
    }
}

TEST(ImageCheck, HeaderDimensions) {
    EXPECT_FALSE(image_check::acceptable("not a picture"));
    EXPECT_TRUE(image_check::acceptable(sync_test::png_of(1, 1, "")));
    EXPECT_FALSE(image_check::acceptable(sync_test::png_of(0, 1, "")));
    EXPECT_FALSE(image_check::acceptable(sync_test::png_of(65535, 65535, "")));
    const std::string gif = std::string("GIF89a\x10\x00\x20\x00", 10);
    EXPECT_EQ(image_check::dimensions(gif)->height, 32u);
    const std::string jpeg("\xff\xd8\xff\xe0\x00\x04\x00\x00\xff\xc0\x00\x11\x08\x01\x00\x02\x00", 17);
    ASSERT_TRUE(image_check::dimensions(jpeg));
    EXPECT_EQ(image_check::dimensions(jpeg)->width, 512u);
    EXPECT_EQ(image_check::dimensions(jpeg)->height, 256u);
}

TEST(Worker, QueuedCommandsMerge) {
    auto [tx, rx] = veltrana::base::channel::unbounded<WorkerCommand>();
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(tx.send(WorkerCommand{}));
    auto first = rx.try_recv();
    ASSERT_TRUE(first);
    EXPECT_TRUE(service::worker::drain(*first, rx).every_peer);
    EXPECT_FALSE(rx.try_recv());  // five SyncAll, one round

    ASSERT_TRUE(tx.send(WorkerCommand{}));
    ASSERT_TRUE(tx.send(WorkerCommand{"dev"}));
    ASSERT_TRUE(tx.send(WorkerCommand{"other"}));
    first = rx.try_recv();
    EXPECT_TRUE(service::worker::drain(*first, rx).every_peer);
    auto left = rx.try_recv();  // the SyncDevice right behind was dropped
    ASSERT_TRUE(left);
    EXPECT_EQ(left->device, "other");

    ASSERT_TRUE(tx.send(WorkerCommand{"dev"}));
    ASSERT_TRUE(tx.send(WorkerCommand{}));
    first = rx.try_recv();
    auto target = service::worker::drain(*first, rx);
    EXPECT_FALSE(target.every_peer);
    EXPECT_EQ(target.device, "dev");
    EXPECT_TRUE(rx.try_recv());  // the SyncAll behind it stays for the next round
}

TEST(Scan, ProbeTargets) {
    auto targets = service::scan::probe_targets({{"eth0", SocketAddress::v4(192, 168, 1, 20, 0)}}, 53319);
    ASSERT_EQ(targets.size(), 253u);
    EXPECT_EQ(targets.front(), SocketAddress::v4(192, 168, 1, 1, 53319));
    EXPECT_EQ(targets.back(), SocketAddress::v4(192, 168, 1, 254, 53319));
    EXPECT_EQ(std::count(targets.begin(), targets.end(), SocketAddress::v4(192, 168, 1, 20, 53319)), 0);
    EXPECT_TRUE(service::scan::probe_targets({{"eth0", SocketAddress::v4(8, 8, 4, 4, 0)},
                                              {"lo", SocketAddress::v4(127, 0, 0, 1, 0)},
                                              {"x", SocketAddress::v4(169, 254, 1, 1, 0)}},
                                             53319)
                    .empty());
    // Two addresses in one /24 give one block.
    EXPECT_EQ(service::scan::probe_targets({{"a", SocketAddress::v4(10, 0, 0, 1, 0)},
                                            {"b", SocketAddress::v4(10, 0, 0, 2, 0)}},
                                           1)
                  .size(),
              254u);
}

// A one-shot server on loopback that answers the device-information mode
// with the bytes given.
class FakeDevice {
public:
    explicit FakeDevice(std::string reply) : reply_(std::move(reply)) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        EXPECT_EQ(::listen(fd_, 1), 0);
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] {
            Stream s(::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC));
            if (!s.is_open()) return;
            char mode = 0;
            if (s.read_exact(&mode, 1) && mode == 3) (void)s.write_all(reply_);
        });
    }
    ~FakeDevice() {
        thread_.join();
        ::close(fd_);
    }
    SocketAddress address() const { return SocketAddress::v4(127, 0, 0, 1, port_); }

private:
    std::string reply_;
    int fd_ = -1;
    std::uint16_t port_ = 0;
    std::thread thread_;
};

std::string framed(const std::string& body) {
    return std::string{static_cast<char>(body.size() >> 8), static_cast<char>(body.size() & 0xff)} + body;
}

TEST(Scan, ProbeReadsDeviceInfoAndRefusesOthers) {
    const std::string info = R"({"id":"abc","name":"PC","model":"m","version":1})";
    struct Case {
        std::string reply;
        std::string error;  // empty: read
    };
    const Case cases[] = {
        {framed(info), ""},
        {framed(R"(["abc","PC","m",1])"), ""},
        {framed(R"({"id":"abc","name":"PC","model":"m","version":2})"), "protocol violation: other version"},
        {framed(std::string(1025, ' ')), "protocol violation: info too large"},
        {framed(std::string(1024, ' ')), "protocol violation: EOF while parsing a value at line 1 column 1024"},
        {framed(R"({"id":"abc","name":"PC","version":1})"), "protocol violation: missing field `model` at line 1 column 36"},
    };
    for (const Case& c : cases) {
        FakeDevice device(c.reply);
        auto got = service::scan::probe(device.address());
        if (c.error.empty()) {
            ASSERT_TRUE(got) << got.error().to_string();
            EXPECT_EQ(got->name, "PC");
        } else {
            ASSERT_FALSE(got);
            EXPECT_EQ(got.error().to_string(), c.error);
        }
    }
}

TEST(Mdns, AnswerReadBackAndFiltered) {
    const std::string id(64, 'c');
    auto ours = discovery::mdns::describe(id, std::string(200, 'n'), "m", 4242,
                                          {SocketAddress::v4(127, 0, 0, 1, 0), SocketAddress::v4(169, 254, 3, 4, 0),
                                           SocketAddress::v4(8, 8, 8, 8, 0), SocketAddress::v4(192, 168, 1, 20, 0)});
    EXPECT_EQ(ours.instance, std::string(32, 'c') + "._vtclip._tcp.local");
    EXPECT_EQ(ours.host, "vt-" + std::string(32, 'c') + ".local");
    auto read = discovery::mdns::read_answers(discovery::mdns::encode_answer(ours));
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].port, 4242);
    EXPECT_EQ(read[0].addresses.size(), 4u);
    EXPECT_TRUE(discovery::mdns::asks_for_service(discovery::mdns::encode_query()));
    EXPECT_FALSE(discovery::mdns::asks_for_service(discovery::mdns::encode_answer(ours)));

    service::DiscoveryThread other(std::string(64, 'd'));
    auto found = other.take(read[0]);
    ASSERT_TRUE(found);
    const auto& f = std::get<Found>(*found);
    EXPECT_EQ(f.id, id);
    EXPECT_EQ(f.name, std::string(180, 'n'));
    EXPECT_EQ(f.address, SocketAddress::v4(192, 168, 1, 20, 4242));
    service::DiscoveryThread self(id);
    EXPECT_FALSE(self.take(read[0]));
    auto wrong_version = read[0];
    wrong_version.txt.back().second = "10";
    EXPECT_FALSE(other.take(wrong_version));
    auto gone = read[0];
    gone.ttl = 0;
    auto lost = other.take(gone);
    ASSERT_TRUE(lost);
    EXPECT_EQ(std::get<Lost>(*lost).id, id);
    EXPECT_FALSE(other.take(gone));
    EXPECT_TRUE(discovery::mdns::read_answers("garbage").empty());
    EXPECT_TRUE(discovery::mdns::read_answers(std::string(12, '\xff')).empty());
}

}  // namespace
