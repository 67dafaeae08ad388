/*
 * Exercises the secure channel from handshake to message framing. Most tests call open_pair for
 * two connected ends, then write on one and read on the other; the malformed cases go below
 * write_message and send encrypted chunks or raw frames by hand. The last test runs the same
 * handshake and messages over loopback TCP against a Python peer, in both roles, with and without
 * a pre-shared key.
 */
#include "veltrana-clipboard-sync/channel.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>
#include <string>
#include <thread>
#include <vector>

#include "../support/streams.hpp"
#include "../../src/channel/noise.hpp"
#include "veltrana-testing/process.hpp"

namespace {

using namespace veltrana::clipboard_sync;
using channel::Role;
namespace secure = channel::secure;

using sync_test::stream_pair;

Identity make_identity() {
    auto id = identity::generate();
    EXPECT_TRUE(id);
    return *id;
}

// A side whose handshake failed is left empty, so tests can check each end by itself. The
// identities stay here to give the device ids that the other side should report.
struct Pair {
    Identity a = make_identity();
    Identity b = make_identity();
    std::optional<SecureChannel> initiator;
    std::optional<SecureChannel> responder;
};

// Opens both ends; the responder on its own thread.
Pair open_pair(const std::optional<Key>& psk_a = std::nullopt, const std::optional<Key>& psk_b = std::nullopt) {
    Pair p;
    auto [s1, s2] = stream_pair();
    // The handshake needs messages from both sides, so opening the ends one after the other on a
    // single thread would leave the first waiting. The thread uses p and psk_b by reference; the
    // get() below ends it before p is returned.
    auto responder = std::async(std::launch::async, [&, s = std::move(s2)]() mutable {
        return channel::open(std::move(s), p.b.private_key, psk_b, Role::Responder);
    });
    auto initiator = channel::open(std::move(s1), p.a.private_key, psk_a, Role::Initiator);
    auto r = responder.get();
    if (initiator) p.initiator.emplace(std::move(*initiator));
    if (r) p.responder.emplace(std::move(*r));
    return p;
}

TEST(Channel, HandshakeAuthenticatesBothStaticKeys) {
    Pair p = open_pair();
    ASSERT_TRUE(p.initiator && p.responder);
    EXPECT_EQ(p.initiator->peer_device_id(), p.b.device_id());
    EXPECT_EQ(p.responder->peer_device_id(), p.a.device_id());
    ASSERT_TRUE(secure::write_message(*p.initiator, "hello"));
    auto got = secure::read_message(*p.responder);
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, "hello");
}

TEST(Channel, PskVariantAndMismatch) {
    Key k1{};
    k1.fill(7);
    Key k2{};
    k2.fill(8);
    Pair same = open_pair(k1, k1);
    ASSERT_TRUE(same.initiator && same.responder);
    ASSERT_TRUE(secure::write_message(*same.responder, "paired"));
    EXPECT_EQ(*secure::read_message(*same.initiator), "paired");

    // The initiator learns of a wrong key only from its next read.
    Pair differ = open_pair(k1, k2);
    EXPECT_TRUE(differ.initiator);
    EXPECT_FALSE(differ.responder);
    auto after = secure::read_message(*differ.initiator);
    ASSERT_FALSE(after);
    // Io and not Handshake: the read fails for want of a frame, not because a frame failed to
    // decrypt, as in FlippedBitFailsAuthentication.
    EXPECT_EQ(after.error().kind(), Error::Kind::Io);
}

TEST(Channel, EmptyFrameDuringHandshakeIsRefused) {
    auto [s1, s2] = stream_pair();
    Identity b = make_identity();
    // The frame waits in the socket buffer until the responder reads it as its first handshake
    // message, so no second thread is needed.
    ASSERT_TRUE(secure::write_frame(s1, ""));
    auto r = channel::open(std::move(s2), b.private_key, std::nullopt, Role::Responder);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind(), Error::Kind::Handshake);
}

// The frame lengths a message becomes, read raw on the other side.
std::vector<std::size_t> frames_of(std::size_t size) {
    Pair p = open_pair();
    const std::string message(size, 'm');
    // A large message may not fit in the socket buffer, so the writer would block if the frames
    // were not read at the same time.
    auto writer = std::async(std::launch::async, [&] { return secure::write_message(*p.initiator, message); });
    std::vector<std::size_t> lengths;
    std::size_t plain = 0;
    bool header = true;
    // The header flag makes the loop run at least once, so that an empty message still has its one
    // header frame counted.
    while (header || plain < size) {
        auto frame = secure::read_frame(p.responder->stream());
        if (!frame) break;
        lengths.push_back(frame->size());
        // Each encrypted frame carries a 16-byte authentication tag beyond its plaintext. The
        // header frame is not counted, as its plaintext is the length and not message data.
        if (!header) plain += frame->size() - 16;
        header = false;
    }
    EXPECT_TRUE(writer.get());
    return lengths;
}

// A peer that sends nothing within the time-out is reported as such, not as
// a call to try again.
TEST(Channel, ASilentPeerTimesOut) {
    auto [a, b] = sync_test::stream_pair();
    // The other end stays open until the test returns, so the read meets silence and not a closed
    // stream.
    ASSERT_TRUE(a.set_timeouts(std::chrono::milliseconds(50), std::chrono::milliseconds(50)));
    char byte = 0;
    const auto read = a.read_exact(&byte, 1);
    ASSERT_FALSE(read);
    EXPECT_NE(read.error().to_string().find("timed out"), std::string::npos) << read.error().to_string();
}

TEST(Channel, Framing) {
    struct Case {
        std::size_t size;
        std::vector<std::size_t> frames;
    };
    // The first frame is the 4-byte length plus the 16-byte tag, 20 in all. A chunk holds at most
    // 65519 bytes, which with its tag makes a frame of 65535; one byte more spills into a further
    // frame of 1 + 16 = 17.
    const Case cases[] = {
        {0, {20}},
        {1, {20, 17}},
        {65519, {20, 65535}},
        {65520, {20, 65535, 17}},
    };
    for (const Case& c : cases) EXPECT_EQ(frames_of(c.size), c.frames) << c.size;
}

TEST(Channel, LargestMessageTravelsAndOneMoreIsRefused) {
    Pair p = open_pair();
    std::string big(channel::max_message_size, 'x');
    // If all bytes were the same, chunks joined in the wrong order would still compare equal; this
    // one shows whether its chunk has moved.
    big[12345] = 'y';
    // Both counters are written on the reader's thread and read here only after reader.get(),
    // which orders the accesses, so they need not be atomic.
    std::uint64_t calls = 0;
    std::uint64_t last = 0;
    auto reader = std::async(std::launch::async, [&] {
        return secure::read_message(*p.responder, [&](std::uint64_t got, std::uint64_t total) {
            ++calls;
            last = got;
            EXPECT_EQ(total, channel::max_message_size);
        });
    });
    ASSERT_TRUE(secure::write_message(*p.initiator, big));
    auto got = reader.get();
    ASSERT_TRUE(got);
    // Compared inside EXPECT_TRUE so that a failure does not print both huge strings.
    EXPECT_TRUE(*got == big);
    EXPECT_EQ(last, channel::max_message_size);
    // Progress is reported once for each chunk, and the division rounds up: 5 bytes in chunks of 2
    // would give (5 + 2 - 1) / 2 = 3 calls.
    EXPECT_EQ(calls, (channel::max_message_size + channel::max_chunk - 1) / channel::max_chunk);

    big.push_back('z');
    auto refused = secure::write_message(*p.initiator, big);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().to_string(), "protocol violation: message too large");
    // Nothing was sent: the next message is the next thing the peer reads.
    ASSERT_TRUE(secure::write_message(*p.initiator, "after"));
    // Reading this also shows that the refused message left the cipher state alone: had the
    // sender's nonce moved on, the peer could not decrypt what came next.
    EXPECT_EQ(*secure::read_message(*p.responder), "after");
}

TEST(Channel, EmptyMessageCallsNoProgress) {
    Pair p = open_pair();
    ASSERT_TRUE(secure::write_message(*p.initiator, ""));
    bool called = false;
    // A message of length zero is a header with no chunks, so there is nothing to report progress
    // on.
    auto got = secure::read_message(*p.responder, [&](std::uint64_t, std::uint64_t) { called = true; });
    ASSERT_TRUE(got);
    EXPECT_TRUE(got->empty());
    EXPECT_FALSE(called);
}

// Sends raw plaintext chunks as the initiator's transport messages.
void send_plain(SecureChannel& ch, std::string_view plain) {
    std::string out;
    // Encrypting with the channel's own send state keeps the nonces in step, so the peer
    // authenticates the chunk and goes on to judge its contents.
    ASSERT_TRUE(ch.send_state().encrypt_with_ad(
        {}, {reinterpret_cast<const std::uint8_t*>(plain.data()), plain.size()}, out));
    ASSERT_TRUE(secure::write_frame(ch.stream(), out));
}

TEST(Channel, MalformedMessages) {
    struct Case {
        std::vector<std::string> chunks;
        std::string error;
    };
    // The explicit length is needed because the literal holds zero bytes, at which a plain C
    // string would end. As a header it announces a message of 2 bytes.
    const std::string two("\0\0\0\2", 4);
    // A header must be exactly 4 bytes, so 3 and 5 are both refused. The third announces
    // 0x03000001, or 50331649 bytes, which is over the limit. The last two follow a header for 2
    // bytes with a chunk that is longer than what remains, and with an empty one that would bring
    // the message no nearer its end.
    const Case cases[] = {
        {{std::string("\0\0\0", 3)}, "protocol violation: bad message header"},
        {{std::string("\0\0\0\0\0", 5)}, "protocol violation: bad message header"},
        {{std::string("\x03\0\0\1", 4)}, "protocol violation: message too large"},
        {{two, "abc"}, "protocol violation: bad message chunk"},
        {{two, ""}, "protocol violation: bad message chunk"},
    };
    for (const Case& c : cases) {
        // A new pair for each case, so that neither frames nor cipher state carry over from the
        // one before.
        Pair p = open_pair();
        for (const auto& chunk : c.chunks) send_plain(*p.initiator, chunk);
        auto got = secure::read_message(*p.responder);
        ASSERT_FALSE(got);
        EXPECT_EQ(got.error().to_string(), c.error);
    }
    // Any split of the total is accepted.
    Pair p = open_pair();
    send_plain(*p.initiator, two);
    send_plain(*p.initiator, "a");
    send_plain(*p.initiator, "b");
    EXPECT_EQ(*secure::read_message(*p.responder), "ab");
}

TEST(Channel, FlippedBitFailsAuthentication) {
    Pair p = open_pair();
    std::string out;
    // A valid header for an empty message, so the changed bit below is the only reason for the
    // read to fail.
    const std::string_view plain("\0\0\0\0", 4);
    ASSERT_TRUE(p.initiator->send_state().encrypt_with_ad(
        {}, {reinterpret_cast<const std::uint8_t*>(plain.data()), plain.size()}, out));
    out[1] ^= 0x10;
    ASSERT_TRUE(secure::write_frame(p.initiator->stream(), out));
    auto got = secure::read_message(*p.responder);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().kind(), Error::Kind::Handshake);
}

TEST(Noise, Blake2sKnownAnswers) {
    // BLAKE2s-256 of "abc" (RFC 7693, appendix B).
    const std::string abc = "abc";
    auto h = noise::blake2s({reinterpret_cast<const std::uint8_t*>(abc.data()), abc.size()});
    EXPECT_EQ(hex_id(h), "508c5e8c327c14e2e1a72ba34eeb452f37458b209ed63a294d999b4c86675982");
}

// ---- against an independent implementation --------------------------------

class Listener {
public:
    Listener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The zeroed port asks the kernel for any free one, which getsockname then reports, so
        // tests running side by side do not collide.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        EXPECT_EQ(::listen(fd_, 1), 0);
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        // On Linux the receive time-out also applies to accept, so a peer that never starts fails
        // the test after 20 seconds instead of hanging it.
        timeval tv{20, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    }
    ~Listener() { ::close(fd_); }
    std::uint16_t port() const { return port_; }
    Stream accept() {
        Stream s(::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC));
        // When accept times out the descriptor is -1 and the stream is not open; the caller checks
        // is_open() itself.
        if (s.is_open()) (void)s.set_timeouts(std::chrono::seconds(20), std::chrono::seconds(20));
        return s;
    }

private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
};

struct Interop {
    bool our_initiator;
    bool psk;
};

class AgainstDissononce : public ::testing::TestWithParam<Interop> {};

TEST_P(AgainstDissononce, HandshakeAndMessages) {
    const Interop c = GetParam();
    Identity ours = make_identity();
    Identity theirs = make_identity();
    Key psk{};
    for (std::size_t i = 0; i < psk.size(); ++i) psk[i] = static_cast<std::uint8_t>(i * 3 + 1);
    // Already listening before the peer is started, so its connection cannot come too early.
    Listener listener;
    // The peer gets the opposite role and a private key made here, so its device id is known
    // beforehand.
    std::vector<std::string> args{"/usr/bin/python3", std::string(VELTRANA_TEST_DIR) + "/noise_peer.py",
                                  c.our_initiator ? "responder" : "initiator", std::to_string(listener.port()),
                                  hex_id(theirs.private_key)};
    if (c.psk) args.push_back(hex_id(psk));
    // The thread uses args by reference. A future from std::async waits in its destructor, and
    // this one is destroyed before args, so an ASSERT that returns early is covered too.
    auto peer = std::async(std::launch::async, [&] { return veltrana::testing::run_program(args, {.with_errors = true}); });
    Stream s = listener.accept();
    ASSERT_TRUE(s.is_open());
    auto ch = channel::open(std::move(s), ours.private_key, c.psk ? std::optional<Key>(psk) : std::nullopt,
                            c.our_initiator ? Role::Initiator : Role::Responder);
    ASSERT_TRUE(ch) << ch.error().to_string();
    EXPECT_EQ(ch->peer_device_id(), theirs.device_id());
    // 131043 bytes: two full chunks of 65519 and a last one of 5.
    std::string big(65520 * 2 + 3, '\0');
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
    for (const std::string& m : {std::string("hello"), big, std::string()}) {
        ASSERT_TRUE(secure::write_message(*ch, m));
        auto back = secure::read_message(*ch);
        ASSERT_TRUE(back) << back.error().to_string();
        // The peer answers with the bytes reversed, which it can only do after decrypting the
        // whole message; a plain echo would prove less.
        EXPECT_EQ(*back, std::string(m.rbegin(), m.rend()));
    }
    auto out = peer.get();
    EXPECT_EQ(out.status, 0) << out.text;
    // The peer saw the key we derive from our private half.
    EXPECT_EQ(out.text.substr(0, 64), ours.device_id()) << out.text;
}

INSTANTIATE_TEST_SUITE_P(BothRoles, AgainstDissononce,
                         ::testing::Values(Interop{true, false}, Interop{false, false}, Interop{true, true},
                                           Interop{false, true}));

}  // namespace
