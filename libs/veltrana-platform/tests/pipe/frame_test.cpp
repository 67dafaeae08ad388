/*
 * Drives the frame reader and writer over an in-memory stream that can split, shorten or fail each
 * transfer, and once over a real socket pair. A frame is a four-byte little-endian length followed
 * by a JSON body. Expected bytes are built by hand with prefix() and framed(), so the writer is
 * not checked against itself. Reads have three outcomes that callers must keep apart: a message,
 * an empty optional for a clean end between frames, and an error. The read-ahead tests also count
 * inner reads, because saving those calls is part of the contract.
 */
#include "veltrana-platform/pipe/client_message.hpp"
#include "veltrana-platform/pipe/frame.hpp"
#include "veltrana-platform/pipe/server_message.hpp"

#include <array>
#include <cerrno>
#include <deque>
#include <string>
#include <vector>

#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace vpipe = veltrana::platform::pipe;
namespace proto = veltrana::platform::pipe::protocol;
using veltrana::platform::IoError;

namespace {

// A stream that hands out its input in the given pieces (never more than
// asked for) and records what is written, optionally failing on cue.
class ScriptedStream final : public vpipe::ByteStream {
public:
    // Pieces must not be empty strings: read() would return 0 for one, which the caller takes for
    // the end of the stream.
    explicit ScriptedStream(std::vector<std::string> pieces = {}) : pieces_(pieces.begin(), pieces.end()) {}

    veltrana::base::Result<std::size_t, IoError> read(std::span<char> buffer) override {
        ++reads;
        if (pieces_.empty()) {
            if (fail_read_at_end) return veltrana::base::err(IoError::from_errno(EIO));
            return std::size_t{0};
        }
        std::string& front = pieces_.front();
        // One call never joins two pieces, so the boundaries between pieces are exactly where
        // short reads happen.
        const std::size_t n = std::min(buffer.size(), front.size());
        front.copy(buffer.data(), n);
        front.erase(0, n);
        if (front.empty()) pieces_.pop_front();
        return n;
    }

    veltrana::base::Result<std::size_t, IoError> write(std::span<const char> bytes) override {
        // Counted before the failure checks, so a refused write still shows in the counter.
        ++writes;
        if (fail_write) return veltrana::base::err(IoError::from_errno(EPIPE));
        if (accept_zero) return std::size_t{0};
        const std::size_t n = std::min(bytes.size(), max_per_write);
        written.append(bytes.data(), n);
        return n;
    }

    std::string unread() const {
        std::string out;
        for (const auto& p : pieces_) out += p;
        return out;
    }

    std::string written;
    // The largest size_t means no cap, so by default a write takes everything it is offered.
    std::size_t max_per_write = static_cast<std::size_t>(-1);
    bool fail_write = false;
    bool accept_zero = false;
    bool fail_read_at_end = false;
    int reads = 0;
    int writes = 0;

private:
    std::deque<std::string> pieces_;
};

// Lowest byte first: 300 is 0x12C and gives 2C 01 00 00. The braces build the string from four
// chars, so zero bytes are kept instead of ending it.
std::string prefix(std::uint32_t n) {
    return std::string{static_cast<char>(n & 0xFF), static_cast<char>((n >> 8) & 0xFF),
                       static_cast<char>((n >> 16) & 0xFF), static_cast<char>((n >> 24) & 0xFF)};
}

std::string framed(const std::string& body) { return prefix(static_cast<std::uint32_t>(body.size())) + body; }

const std::string shift_a_body =
    R"({"Key":{"session":7,"event":{"virtual_key":65,"character":"A","modifiers":{"ctrl":false,"shift":true,)"
    R"("alt":false,"win":false,"caps":false,"english_mode":false,"vietnamese_mode":false}}}})";

// The other modifiers are left at their defaults, which have to be false for the result to match
// shift_a_body.
proto::ClientMessage shift_a() {
    proto::Key key;
    key.session = 7;
    key.event.virtual_key = 65;
    key.event.character = U'A';
    key.event.modifiers.shift = true;
    return proto::ClientMessage{key};
}

proto::ClientMessage poll(std::uint64_t session) { return proto::ClientMessage{proto::Poll{session}}; }

auto read_client(vpipe::ByteStream& s) { return vpipe::read_frame<proto::ClientMessage>(s); }

// Call this on a failed result only. Streaming it after ASSERT_TRUE(read) is fine, because gtest
// evaluates the streamed part only when the assertion fails.
std::string error_text(const auto& result) { return result.error().to_string(); }

}  // namespace

TEST(PipeFrames, ShiftAKeyFrameIsExactBytes) {
    ScriptedStream out;
    ASSERT_TRUE(vpipe::write_frame(out, shift_a()));
    ASSERT_EQ(shift_a_body.size(), 186u);
    // 186 is 0xBA. The explicit length 4 is needed because the literal holds zero bytes, at which
    // a plain C string would stop.
    EXPECT_EQ(out.written.substr(0, 4), std::string("\xBA\x00\x00\x00", 4));
    EXPECT_EQ(out.written.substr(4), shift_a_body);
    // Prefix and body go out in one write: the reader wakes once.
    EXPECT_EQ(out.writes, 1);

    ScriptedStream in({out.written});
    auto read = read_client(in);
    ASSERT_TRUE(read) << error_text(read);
    ASSERT_TRUE(read->has_value());
    EXPECT_EQ(**read, shift_a());

    // Written through a kept buffer, frame after frame, the bytes are the same.
    ScriptedStream again;
    // Starting with stale text proves that write_frame replaces the buffer's content instead of
    // appending to it.
    std::string buffer = "left over from an earlier frame";
    ASSERT_TRUE(vpipe::write_frame(again, shift_a(), buffer));
    ASSERT_TRUE(vpipe::write_frame(again, shift_a(), buffer));
    EXPECT_EQ(again.written, out.written + out.written);
    // The buffer ends up holding the last frame alone, prefix included.
    EXPECT_EQ(buffer, framed(shift_a_body));
}

TEST(PipeFrames, PrefixIsLittleEndian) {
    ScriptedStream out;
    // write_frame_body takes the body as raw bytes, so 300 spaces pass although they are no
    // message.
    ASSERT_TRUE(vpipe::write_frame_body(out, std::string(300, ' ')));
    EXPECT_EQ(out.written.substr(0, 4), std::string("\x2C\x01\x00\x00", 4));
    EXPECT_EQ(out.written.size(), 304u);
}

TEST(PipeFrames, SizeLimitIsInclusive) {
    // One byte over: refused before any body byte is taken.
    ScriptedStream over({prefix(16777217), "body"});
    auto refused = read_client(over);
    ASSERT_FALSE(refused);
    ASSERT_TRUE(std::holds_alternative<vpipe::FrameError::TooLarge>(refused.error().value()));
    EXPECT_EQ(std::get<vpipe::FrameError::TooLarge>(refused.error().value()).size, 16777217u);
    EXPECT_EQ(error_text(refused), "frame too large: 16777217 bytes");
    // The refusal rests on the prefix alone. The body is neither read nor skipped, so the stream
    // no longer stands at the start of a frame afterwards.
    EXPECT_EQ(over.unread(), "body");

    // Exactly the limit: read and decoded, trailing white space allowed.
    std::string body = R"({"Poll":{"session":3}})";
    // Padding with spaces makes a body of exactly max_frame_size bytes that still holds one short
    // message, so only the size is put to the test.
    body.resize(vpipe::max_frame_size, ' ');
    body.back() = '\n';
    ScriptedStream at({framed(body)});
    auto accepted = read_client(at);
    ASSERT_TRUE(accepted) << error_text(accepted);
    EXPECT_EQ(**accepted, poll(3));
}

TEST(PipeFrames, OversizedMessageIsNotWritten) {
    proto::KeyResult reply;
    // The text alone fills the limit, and the JSON around it pushes the body over. The reported
    // size therefore depends on the encoding, and the test asks only that it exceeds the limit.
    reply.commit = std::string(vpipe::max_frame_size, 'a');
    ScriptedStream out;
    auto written = vpipe::write_frame(out, proto::ServerMessage{reply});
    ASSERT_FALSE(written);
    ASSERT_TRUE(std::holds_alternative<vpipe::FrameError::TooLarge>(written.error().value()));
    EXPECT_GT(std::get<vpipe::FrameError::TooLarge>(written.error().value()).size, vpipe::max_frame_size);
    // The size is checked before the first write, so the peer never receives a prefix without its
    // body.
    EXPECT_EQ(out.writes, 0);
    EXPECT_TRUE(out.written.empty());
}

TEST(PipeFrames, EndOfStream) {
    // Nothing at all: a clean end, not an error.
    ScriptedStream empty;
    auto none = read_client(empty);
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->has_value());

    // A whole frame, then the end on the next call.
    ScriptedStream one({framed(R"({"Poll":{"session":1}})")});
    auto first = read_client(one);
    ASSERT_TRUE(first && first->has_value());
    auto second = read_client(one);
    ASSERT_TRUE(second);
    EXPECT_FALSE(second->has_value());

    // Two bytes of a prefix.
    ScriptedStream half({std::string("\x05\x00", 2)});
    // The stream ends after two of the four prefix bytes. Once any byte of a frame has arrived,
    // the end is an error and no longer an empty optional.
    auto mid_prefix = read_client(half);
    ASSERT_FALSE(mid_prefix);
    ASSERT_TRUE(std::holds_alternative<vpipe::FrameError::Io>(mid_prefix.error().value()));
    EXPECT_EQ(error_text(mid_prefix), "io: connection closed mid-frame");

    // Inside the body: the stream layer's short-read failure.
    ScriptedStream cut({prefix(20) + R"({"Poll")"});
    auto mid_body = read_client(cut);
    ASSERT_FALSE(mid_body);
    ASSERT_TRUE(std::holds_alternative<vpipe::FrameError::Io>(mid_body.error().value()));
    EXPECT_EQ(error_text(mid_body), "io: unexpected end of file");
}

TEST(PipeFrames, ReadFailuresArePassedUp) {
    // One prefix byte arrives and then the read fails with EIO. The cause must survive and not
    // turn into the "connection closed" text that a plain end gives here.
    ScriptedStream in_prefix({std::string("\x05", 1)});
    in_prefix.fail_read_at_end = true;
    auto a = read_client(in_prefix);
    ASSERT_FALSE(a);
    EXPECT_EQ(error_text(a), "io: Input/output error (os error 5)");

    // The same failure inside the body: 1 of the 9 announced bytes has arrived.
    ScriptedStream in_body({prefix(9) + "{"});
    in_body.fail_read_at_end = true;
    auto b = read_client(in_body);
    ASSERT_FALSE(b);
    EXPECT_EQ(error_text(b), "io: Input/output error (os error 5)");
}

TEST(PipeFrames, PiecesAreAssembled) {
    const std::string frame = framed(shift_a_body);
    std::vector<std::string> pieces;
    // Cuts the 190-byte frame into four single prefix bytes and then body pieces of 10, 100 and 76
    // bytes, so both the prefix and the body need several reads.
    for (std::size_t i = 0; i < 4; ++i) pieces.push_back(frame.substr(i, 1));
    pieces.push_back(frame.substr(4, 10));
    pieces.push_back(frame.substr(14, 100));
    pieces.push_back(frame.substr(114));
    ScriptedStream in(pieces);
    auto read = read_client(in);
    ASSERT_TRUE(read) << error_text(read);
    EXPECT_EQ(**read, shift_a());

    // A stream that takes one byte per write still gets the whole frame.
    ScriptedStream out;
    // The writer has to loop and advance by the count returned; here that takes one call for each
    // byte of the frame.
    out.max_per_write = 1;
    ASSERT_TRUE(vpipe::write_frame(out, shift_a()));
    EXPECT_EQ(out.written, frame);
}

// Frames read through the read-ahead come out as they went in, however the
// bytes arrive, and the inner stream is asked once per batch of bytes.
TEST(PipeFrames, ReadAheadKeepsFramesWhole) {
    const std::string small = framed(R"({"Poll":{"session":1}})");
    // The body is 9029 bytes long. It goes through read_frame_body, which returns it undecoded, so
    // the extra "x" member does not matter.
    const std::string big = framed(std::string(R"({"Poll":{"session":2},"x":")") + std::string(9000, 'y') + "\"}");
    struct Case {
        const char* name;
        std::vector<std::string> pieces;
        std::vector<std::string> bodies;
        int reads;  // inner reads, the end of the stream included
    };
    // Each count includes one last read that returns 0. With the next prefix split, the first read
    // brings 26 + 3 bytes, the second the remaining 23, and the third finds the end: 3 reads.
    const std::vector<Case> cases = {
        {"one frame in one piece", {small}, {small.substr(4)}, 2},
        {"two frames in one piece", {small + small}, {small.substr(4), small.substr(4)}, 2},
        {"prefix split", {small.substr(0, 2), small.substr(2)}, {small.substr(4)}, 3},
        {"next frame's prefix at the end of a piece",
         {small + small.substr(0, 3), small.substr(3)},
         {small.substr(4), small.substr(4)},
         3},
        {"body larger than the buffer", {big}, {big.substr(4)}, 3},
        {"large body after a small frame", {small + big}, {small.substr(4), big.substr(4)}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedStream in(c.pieces);
        vpipe::ReadAhead ahead(in);
        for (const std::string& body : c.bodies) {
            auto read = vpipe::read_frame_body(ahead);
            ASSERT_TRUE(read) << error_text(read);
            ASSERT_TRUE(read->has_value());
            EXPECT_EQ(**read, body);
        }
        // Checked before the end is asked for: the frames must have used up all bytes that were
        // read ahead.
        EXPECT_EQ(ahead.buffered(), 0u);
        auto end = vpipe::read_frame_body(ahead);
        ASSERT_TRUE(end);
        EXPECT_FALSE(end->has_value());
        // An extra inner read would not change the bodies, so only this count reveals it.
        EXPECT_EQ(in.reads, c.reads);
    }
}

// What is kept from a read is reported, so that a caller waiting on the
// descriptor does not wait for bytes it already holds.
TEST(PipeFrames, ReadAheadReportsWhatItHolds) {
    const std::string a = framed(R"({"Poll":{"session":1}})");
    const std::string b = framed(R"({"Poll":{"session":22}})");
    ScriptedStream in({a + b});
    vpipe::ReadAhead ahead(in);
    EXPECT_EQ(ahead.buffered(), 0u);
    auto first = read_client(ahead);
    ASSERT_TRUE(first && first->has_value());
    EXPECT_EQ(**first, poll(1));
    // The single inner read brought both frames. The first is used up and the 27 bytes of the
    // second are still held, although the descriptor itself would have nothing more to report.
    EXPECT_EQ(ahead.buffered(), b.size());
    auto second = read_client(ahead);
    ASSERT_TRUE(second && second->has_value());
    EXPECT_EQ(**second, poll(22));
    EXPECT_EQ(ahead.buffered(), 0u);
    // The second frame came from the buffer alone.
    EXPECT_EQ(in.reads, 1);

    // The end and the failures of the inner stream come through unchanged.
    ScriptedStream cut({prefix(20) + R"({"Poll")"});
    vpipe::ReadAhead cut_ahead(cut);
    auto mid_body = read_client(cut_ahead);
    ASSERT_FALSE(mid_body);
    EXPECT_EQ(error_text(mid_body), "io: unexpected end of file");

    ScriptedStream failing({prefix(9) + "{"});
    failing.fail_read_at_end = true;
    vpipe::ReadAhead failing_ahead(failing);
    auto failed = read_client(failing_ahead);
    ASSERT_FALSE(failed);
    EXPECT_EQ(error_text(failed), "io: Input/output error (os error 5)");
}

// An inner stream that claims more bytes than it was given room for is not
// trusted: nothing is handed out past the buffer.
TEST(PipeFrames, ReadAheadRefusesAnOverlongRead) {
    class Overlong final : public vpipe::ByteStream {
    public:
        veltrana::base::Result<std::size_t, IoError> read(std::span<char> buffer) override {
            // One more than the room given, the smallest count that breaks the read contract.
            return buffer.size() + 1;
        }
        veltrana::base::Result<std::size_t, IoError> write(std::span<const char> bytes) override {
            return bytes.size();
        }
    } inner;
    vpipe::ReadAhead ahead(inner);
    std::array<char, 4> into{};
    auto n = ahead.read(into);
    ASSERT_FALSE(n);
    EXPECT_EQ(n.error().to_string(), "stream read past the requested length");
    // The false count must not be recorded either, or later reads would hand out bytes that never
    // arrived.
    EXPECT_EQ(ahead.buffered(), 0u);
}

TEST(PipeFrames, BodiesThatDoNotDecode) {
    struct Case {
        const char* name;
        std::string body;
    };
    const Case cases[] = {
        {"empty body", ""},
        {"not JSON", "{"},
        {"trailing byte", R"({"Poll":{"session":1}} x)"},
        {"unknown variant", R"({"Pull":{"session":1}})"},
    };
    for (const Case& c : cases) {
        // After a body that does not decode the stream stands at the next frame.
        ScriptedStream in({framed(c.body) + framed(R"({"Poll":{"session":2}})")});
        auto bad = read_client(in);
        ASSERT_FALSE(bad) << c.name;
        EXPECT_TRUE(std::holds_alternative<vpipe::FrameError::Json>(bad.error().value())) << c.name;
        // rfind with position 0 can match only at the start, so this is a prefix test; the rest of
        // the text is left open.
        EXPECT_EQ(error_text(bad).rfind("json: ", 0), 0u) << c.name;
        auto next = read_client(in);
        ASSERT_TRUE(next) << c.name;
        EXPECT_EQ(**next, poll(2)) << c.name;
    }
    // A zero length is a complete frame with an empty body. It fails in the decoder and must not
    // be confused with the clean end of the stream.
    ScriptedStream zero({prefix(0)});
    EXPECT_EQ(error_text(read_client(zero)), "json: EOF while parsing a value at line 1 column 0");

    // White space after the value is accepted, in contrast to the stray "x" in the cases above.
    ScriptedStream spaces({framed("{\"Poll\":{\"session\":4}} \r\n\t")});
    auto ok = read_client(spaces);
    ASSERT_TRUE(ok) << error_text(ok);
    EXPECT_EQ(**ok, poll(4));
}

TEST(PipeFrames, WriteFailures) {
    ScriptedStream broken;
    broken.fail_write = true;
    auto a = vpipe::write_frame(broken, poll(1));
    ASSERT_FALSE(a);
    EXPECT_EQ(error_text(a), "io: Broken pipe (os error 32)");

    ScriptedStream stuck;
    // A write that accepts nothing and reports no error must end in a failure; a loop that simply
    // tried again would never finish.
    stuck.accept_zero = true;
    auto b = vpipe::write_frame(stuck, poll(1));
    ASSERT_FALSE(b);
    EXPECT_TRUE(std::holds_alternative<vpipe::FrameError::Io>(b.error().value()));
}

TEST(PipeFrames, SocketStream) {
    int fds[2];
    // Both ends live in this process. The frame is small enough for the socket's buffer, so
    // writing before anyone reads does not block.
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    vpipe::FdStream client(fds[0]);
    vpipe::FdStream server(fds[1]);

    ASSERT_TRUE(vpipe::write_frame(client, shift_a()));
    auto read = read_client(server);
    ASSERT_TRUE(read) << error_text(read);
    EXPECT_EQ(**read, shift_a());

    // The client hangs up between frames: the end of the stream.
    ::close(fds[0]);
    auto end = read_client(server);
    ASSERT_TRUE(end);
    EXPECT_FALSE(end->has_value());

    // Writing to the closed peer fails instead of raising SIGPIPE.
    auto written = vpipe::write_frame(server, proto::ServerMessage{proto::Committed{1, std::nullopt}});
    ASSERT_FALSE(written);
    // The default action of SIGPIPE ends the process, so without suppression the test program
    // would die before this check.
    EXPECT_EQ(error_text(written), "io: Broken pipe (os error 32)");
    ::close(fds[1]);
}
