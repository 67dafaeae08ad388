#pragma once
// The text service's end of the engine's pipe: the verified channel, the
// session opened on it, and the six exchanges that expect a reply.
//
// Every exchange has a deadline: an engine that stops answering must never
// freeze the program the user types into. A timed-out or failed exchange is
// a Codec error; the caller closes the connection and the key passes through.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "veltrana-base/clock/clock.hpp"
#include "veltrana-base/result.hpp"
#include "veltrana-platform/pipe/client_message.hpp"
#include "veltrana-platform/pipe/frame.hpp"
#include "veltrana-platform/pipe/server_message.hpp"

namespace veltrana::tsf::pipe {

namespace protocol = platform::pipe::protocol;
using platform::pipe::FrameError;

// How long one exchange may take, from its write to the end of its reply.
inline constexpr std::chrono::milliseconds request_deadline{1000};

// The text of a read or write that ran past the exchange's deadline, the
// message of the IoError::other that every channel fails with then.
inline constexpr std::string_view timed_out = "timed out waiting for the engine";

// The text of a pipe whose owner or server process is not the user's engine.
inline constexpr std::string_view foreign_server = "the pipe server is not our veltrana-server";
// The text when the engine's own path is unknown.
inline constexpr std::string_view server_not_located = "cannot locate veltrana-server.exe next to the DLL";

// An open, verified connection to the engine. Reads and writes fail once
// the deadline set for the exchange has passed.
class Channel : public platform::pipe::ByteStream {
public:
    // The instant by which the current exchange must be done; none: no limit.
    virtual void set_deadline(std::optional<base::clock::SteadyTime> deadline) = 0;
    // Whether a read would find something (bytes, or the end of the
    // stream) within `wait`; 0 only looks. Channels that never wait are
    // always ready.
    virtual bool wait_readable(std::chrono::milliseconds wait) {
        (void)wait;
        return true;
    }
};

// The failure of one exchange.
class PipeError {
public:
    struct Codec {
        FrameError error;
    };
    struct Closed {};
    struct Unexpected {
        std::string expected;  // "expected key result", ...
    };

    PipeError() = default;
    PipeError(Codec e) : value_(std::move(e)) {}
    PipeError(Closed e) : value_(e) {}
    PipeError(Unexpected e) : value_(std::move(e)) {}

    const std::variant<Codec, Closed, Unexpected>& value() const { return value_; }

    // "codec: io: ...", "server closed the connection",
    // "unexpected server message: expected update for poll".
    std::string to_string() const;

    // Whether the exchange ran out of time: the engine is there but does
    // not answer (stopped, or stuck), and its late answer would put the
    // pipe out of step.
    bool missed_deadline() const;

private:
    std::variant<Codec, Closed, Unexpected> value_;
};

// The open channel with the session opened on it.
struct Pipe {
    std::unique_ptr<Channel> channel;
    std::uint64_t session = 0;
    // The last value sent in a Privacy message; none for a fresh session.
    std::optional<bool> last_privacy;
};

// What the engine answered to a key.
struct KeyReply {
    std::variant<protocol::KeyResult, std::uint64_t> value;  // the result, or a selection request's number
    bool is_selection_request() const { return value.index() == 1; }
};

// The system's pipe: the per-user socket, refused unless the socket file and
// the process serving it belong to this user and that process runs the
// engine next to the text service; the error text is the one logged.
base::Result<std::unique_ptr<Channel>, std::string> open_pipe();
// The same with the engine's expected executable given: the peer must run
// that program.
base::Result<std::unique_ptr<Channel>, std::string> open_pipe(const std::filesystem::path& expected_server);

// One message from the engine; none when it closed the pipe between frames.
base::Result<std::optional<protocol::ServerMessage>, FrameError> read_frame(Channel& channel);

// A message that gets no reply.
base::Result<void, PipeError> send(Pipe& pipe, const protocol::ClientMessage& message);

// OpenSession, answered by SessionOpened with the session's key settings.
// Any other answer is a failed session.
base::Result<protocol::InputSettings, PipeError> open_session(Channel& channel, std::uint64_t session,
                                                             std::optional<std::string> app);
// The same in two halves, so that the answer can be waited for without
// holding up the host: the request, and later, once the channel is
// readable, its answer.
base::Result<void, PipeError> begin_session(Channel& channel, std::uint64_t session, std::optional<std::string> app);
base::Result<protocol::InputSettings, PipeError> finish_session(Channel& channel);
base::Result<KeyReply, PipeError> send_key(Pipe& pipe, const protocol::KeyEvent& event);
base::Result<protocol::Update, PipeError> poll(Pipe& pipe);
base::Result<std::optional<std::string>, PipeError> commit(Pipe& pipe);
base::Result<protocol::KeyResult, PipeError> send_selection(Pipe& pipe, std::uint64_t request, std::string text,
                                                            protocol::ScreenRect rect);
base::Result<protocol::ModeSync, PipeError> sync_mode(Pipe& pipe);

// The cell that holds the open pipe, shared by everything of one text
// service on its thread. An exchange borrows it for its whole length, so two
// exchanges never interleave; a borrow attempted during another (a timer
// firing inside a nested message loop) gets nothing.
class PipeConnection {
public:
    class Borrow {
    public:
        Borrow() = default;
        explicit Borrow(PipeConnection* owner) : owner_(owner) {}
        Borrow(Borrow&& other) noexcept : owner_(std::exchange(other.owner_, nullptr)) {}
        Borrow& operator=(Borrow&& other) noexcept {
            release();
            owner_ = std::exchange(other.owner_, nullptr);
            return *this;
        }
        ~Borrow() { release(); }

        explicit operator bool() const { return owner_ != nullptr; }
        Pipe& operator*() const { return *owner_->pipe_; }
        Pipe* operator->() const { return &*owner_->pipe_; }

    private:
        void release() {
            if (owner_ != nullptr) owner_->busy_ = false;
            owner_ = nullptr;
        }
        PipeConnection* owner_ = nullptr;
    };

    bool connected() const { return pipe_.has_value(); }
    bool busy() const { return busy_; }
    // An exchange missed its deadline since the last session opened: the
    // engine is there but does not answer, so nothing waits for it again
    // until it does.
    bool stalled() const { return stalled_; }
    std::optional<std::uint64_t> session() const {
        return pipe_ ? std::optional<std::uint64_t>(pipe_->session) : std::nullopt;
    }

    // The pipe for one exchange; empty when disconnected or busy.
    Borrow borrow() {
        if (!pipe_ || busy_) return Borrow();
        busy_ = true;
        return Borrow(this);
    }

    // Replaces the pipe (closing one that was there); a session that opened
    // is an engine that answers.
    void put(Pipe pipe) {
        pipe_ = std::move(pipe);
        stalled_ = false;
    }
    // Takes the pipe out; the caller closes it by dropping it.
    std::optional<Pipe> take() { return std::exchange(pipe_, std::nullopt); }
    // Closes and empties.
    void close() { pipe_.reset(); }
    // Closes and empties after the failed exchange `why`; true when it
    // missed its deadline, which marks the engine stalled.
    bool drop(const PipeError& why) {
        pipe_.reset();
        if (!why.missed_deadline()) return false;
        stalled_ = true;
        return true;
    }
    // A connection attempt ran out of time as well.
    void mark_stalled() { stalled_ = true; }

private:
    std::optional<Pipe> pipe_;
    bool busy_ = false;
    bool stalled_ = false;
};

}  // namespace veltrana::tsf::pipe
