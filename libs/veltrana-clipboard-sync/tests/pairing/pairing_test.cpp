#include "veltrana-clipboard-sync/pairing.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <future>
#include <limits>
#include <set>
#include <string>

#include "../support/streams.hpp"

namespace {

using namespace veltrana::clipboard_sync;

using sync_test::stream_pair;

TEST(Code, SixDigits) {
    struct Case {
        std::uint64_t value;
        std::string code;
    };
    const Case cases[] = {
        {0, "000000"},
        {42, "000042"},
        {99'999, "099999"},
        {999'999, "999999"},
        {1'000'000, "000000"},
        {std::numeric_limits<std::uint64_t>::max(), "551615"},
    };
    for (const Case& c : cases) EXPECT_EQ(pairing::format_code(c.value), c.code);
    std::set<std::string> seen;
    for (int i = 0; i < 50; ++i) {
        auto code = pairing::new_code();
        ASSERT_TRUE(code);
        ASSERT_EQ(code->size(), 6u);
        for (char ch : *code) EXPECT_TRUE(ch >= '0' && ch <= '9');
        seen.insert(*code);
    }
    EXPECT_GT(seen.size(), 40u);
}

TEST(Spake2, SameCodeSameKeyOtherCodeOtherKey) {
    pairing::Spake2 a("123456");
    pairing::Spake2 b("123456");
    pairing::Spake2 c("123457");
    ASSERT_EQ(a.message().size(), 33u);
    EXPECT_EQ(a.message()[0], 'S');
    auto ka = a.finish(b.message());
    auto kb = b.finish(a.message());
    ASSERT_TRUE(ka && kb);
    EXPECT_EQ(*ka, *kb);
    auto kc = c.finish(a.message());
    auto ka2 = a.finish(c.message());
    ASSERT_TRUE(kc && ka2);
    EXPECT_NE(*kc, *ka2);
    // A fresh exchange with the same code gives a fresh key.
    pairing::Spake2 d("123456");
    pairing::Spake2 e("123456");
    EXPECT_NE(*d.finish(e.message()), *ka);
}

TEST(Spake2, MalformedMessagesRefused) {
    pairing::Spake2 a("000001");
    pairing::Spake2 b("000001");
    std::string wrong_side = b.message();
    wrong_side[0] = 'A';
    std::string not_a_point = b.message();
    for (std::size_t i = 1; i < 33; ++i) not_a_point[i] = '\xff';
    std::string identity(33, '\0');
    identity[0] = 'S';
    identity[1] = 1;  // the neutral element, of small order
    for (const std::string& bad : {std::string(), b.message().substr(0, 32), b.message() + "x", wrong_side,
                                   not_a_point, identity}) {
        auto k = a.finish(bad);
        ASSERT_FALSE(k);
        EXPECT_EQ(k.error().kind(), Error::Kind::Handshake);
    }
}

TEST(ExchangeKey, FrameLengthCapped) {
    for (std::size_t announced : {257u, 256u}) {
        auto [ours, theirs] = stream_pair();
        std::string frame{static_cast<char>(announced >> 8), static_cast<char>(announced & 0xff)};
        frame += std::string(announced == 256 ? 256 : 0, 'S');
        ASSERT_TRUE(theirs.write_all(frame));
        auto k = pairing::exchange_key(ours, "123456");
        ASSERT_FALSE(k);
        EXPECT_EQ(k.error().kind(), Error::Kind::Handshake) << announced;
    }
}

TEST(ExchangeKey, PeerClosingIsIo) {
    auto [ours, theirs] = stream_pair();
    theirs.close();
    auto k = pairing::exchange_key(ours, "123456");
    ASSERT_FALSE(k);
    EXPECT_EQ(k.error().kind(), Error::Kind::Io);
}

struct Outcome {
    Result<SecureChannel> responder;
    Result<SecureChannel> initiator;
};

Outcome pair_with(const Identity& r, const Identity& i, std::string shown, std::string typed) {
    auto [rs, is] = stream_pair();
    auto responder = std::async(std::launch::async, [&, s = std::move(rs)]() mutable -> Result<SecureChannel> {
        char mode = 0;
        if (auto st = s.read_exact(&mode, 1); !st) return veltrana::base::err(std::move(st).error());
        EXPECT_EQ(mode, 2);
        return pairing::respond_handshake(std::move(s), r.private_key, shown);
    });
    auto initiator = pairing::initiate_handshake(std::move(is), i.private_key, typed);
    return {responder.get(), std::move(initiator)};
}

TEST(PairingHandshake, RightAndWrongCode) {
    auto r = identity::generate();
    auto i = identity::generate();
    ASSERT_TRUE(r && i);
    auto ok = pair_with(*r, *i, "024680", "024680");
    ASSERT_TRUE(ok.responder && ok.initiator);
    EXPECT_EQ(ok.responder->peer_device_id(), i->device_id());
    EXPECT_EQ(ok.initiator->peer_device_id(), r->device_id());

    auto wrong = pair_with(*r, *i, "024680", "024681");
    ASSERT_FALSE(wrong.responder);
    EXPECT_EQ(wrong.responder.error().kind(), Error::Kind::Handshake);
    ASSERT_FALSE(wrong.initiator);
    EXPECT_EQ(wrong.initiator.error().kind(), Error::Kind::Handshake);
}

TEST(PeerAddress, IpOfConnectionPortOfHello) {
    wire::PairHello hello{"PC", 53319};
    EXPECT_EQ(pairing::peer_address(hello, SocketAddress::v4(192, 168, 1, 9, 40000)), "192.168.1.9:53319");
    auto v6 = SocketAddress::parse("[fe80::1]:1");
    ASSERT_TRUE(v6);
    v6->scope = 3;
    v6->flow = 9;
    EXPECT_EQ(pairing::peer_address(hello, *v6), "[fe80::1]:53319");
    for (const char* text : {"1.2.3.4:5", "[::1]:53319", "10.0.0.1:65535"}) {
        auto a = SocketAddress::parse(text);
        ASSERT_TRUE(a) << text;
        EXPECT_EQ(a->to_string(), text);
    }
    for (const char* bad : {"", "1.2.3.4", "1.2.3.4:", "1.2.3.4:65536", "host:1", "[::1]1", "1.2.3.4:1x"}) {
        EXPECT_FALSE(SocketAddress::parse(bad)) << bad;
    }
}

}  // namespace
