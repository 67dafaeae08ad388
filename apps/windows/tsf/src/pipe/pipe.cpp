#include "pipe/pipe.hpp"

#include <chrono>


namespace veltrana::tsf::pipe {

std::string PipeError::to_string() const {
    struct Visitor {
        std::string operator()(const Codec& e) const { return "codec: " + e.error.to_string(); }
        std::string operator()(const Closed&) const { return "server closed the connection"; }
        std::string operator()(const Unexpected& e) const { return "unexpected server message: " + e.expected; }
    };
    return std::visit(Visitor{}, value_);
}

bool PipeError::missed_deadline() const {
    const auto* codec = std::get_if<Codec>(&value_);
    if (codec == nullptr) return false;
    const auto* io = std::get_if<FrameError::Io>(&codec->error.value());
    return io != nullptr && io->error.kind() == platform::IoError::Kind::Other && !io->error.code() &&
           io->error.to_string() == timed_out;
}

namespace {

// Bounds one exchange from before its write to the end of its read, on
// every path out of it.
class DeadlineScope {
public:
    explicit DeadlineScope(Channel& channel) : channel_(channel) {
        // The real clock: the wait happens in the kernel, which a manual
        // test clock cannot move.
        channel_.set_deadline(std::chrono::steady_clock::now() + request_deadline);
    }
    ~DeadlineScope() { channel_.set_deadline(std::nullopt); }
    DeadlineScope(const DeadlineScope&) = delete;
    DeadlineScope& operator=(const DeadlineScope&) = delete;

private:
    Channel& channel_;
};

base::Result<void, PipeError> write_message(Channel& channel, const protocol::ClientMessage& message) {
    if (auto written = platform::pipe::write_frame(channel, message); !written) {
        return base::err(PipeError(PipeError::Codec{std::move(written).error()}));
    }
    return {};
}

// The one reply to a request; the end of the stream before it is Closed.
base::Result<protocol::ServerMessage, PipeError> read_reply(Channel& channel) {
    auto reply = read_frame(channel);
    if (!reply) return base::err(PipeError(PipeError::Codec{std::move(reply).error()}));
    if (!*reply) return base::err(PipeError(PipeError::Closed{}));
    return std::move(**reply);
}

// Writes `message` and reads the one reply; a reply that is not `Reply`
// fails with `expected`.
template <class Reply>
base::Result<Reply, PipeError> request(Channel& channel, const protocol::ClientMessage& message, const char* expected) {
    DeadlineScope deadline(channel);
    if (auto written = write_message(channel, message); !written) return base::err(std::move(written).error());
    auto reply = read_reply(channel);
    if (!reply) return base::err(std::move(reply).error());
    auto* wanted = std::get_if<Reply>(&reply->value);
    if (wanted == nullptr) return base::err(PipeError(PipeError::Unexpected{expected}));
    return std::move(*wanted);
}

}  // namespace

base::Result<std::optional<protocol::ServerMessage>, FrameError> read_frame(Channel& channel) {
    return platform::pipe::read_frame<protocol::ServerMessage>(channel);
}

base::Result<void, PipeError> send(Pipe& pipe, const protocol::ClientMessage& message) {
    // Nothing is read back, but a write into an engine that stopped reading
    // would block once the socket is full; the deadline bounds it too.
    DeadlineScope deadline(*pipe.channel);
    return write_message(*pipe.channel, message);
}

base::Result<protocol::InputSettings, PipeError> open_session(Channel& channel, std::uint64_t session,
                                                             std::optional<std::string> app) {
    if (auto begun = begin_session(channel, session, std::move(app)); !begun) return base::err(std::move(begun).error());
    return finish_session(channel);
}

base::Result<void, PipeError> begin_session(Channel& channel, std::uint64_t session, std::optional<std::string> app) {
    const protocol::ClientMessage message{protocol::OpenSession{session, std::move(app), protocol::protocol_version}};
    DeadlineScope deadline(channel);
    return write_message(channel, message);
}

base::Result<protocol::InputSettings, PipeError> finish_session(Channel& channel) {
    // Only SessionOpened opens a session: an engine that answers with
    // anything else is out of step with us, and keys sent to it would go
    // to a session it never opened.
    DeadlineScope deadline(channel);
    auto reply = read_reply(channel);
    if (!reply) return base::err(std::move(reply).error());
    auto* opened = std::get_if<protocol::SessionOpened>(&reply->value);
    if (opened == nullptr) return base::err(PipeError(PipeError::Unexpected{"expected session opened"}));
    return std::move(opened->input);
}

base::Result<KeyReply, PipeError> send_key(Pipe& pipe, const protocol::KeyEvent& event) {
    const protocol::ClientMessage message{protocol::Key{pipe.session, event}};
    DeadlineScope deadline(*pipe.channel);
    if (auto written = write_message(*pipe.channel, message); !written) return base::err(std::move(written).error());
    auto reply = read_frame(*pipe.channel);
    if (!reply) return base::err(PipeError(PipeError::Codec{std::move(reply).error()}));
    if (!*reply) return base::err(PipeError(PipeError::Closed{}));
    auto& value = (*reply)->value;
    if (auto* result = std::get_if<protocol::KeyResult>(&value)) return KeyReply{std::move(*result)};
    if (auto* selection = std::get_if<protocol::RequestSelection>(&value)) return KeyReply{selection->request};
    return base::err(PipeError(PipeError::Unexpected{"expected key result"}));
}

base::Result<protocol::Update, PipeError> poll(Pipe& pipe) {
    return request<protocol::Update>(*pipe.channel, {protocol::Poll{pipe.session}}, "expected update for poll");
}

base::Result<std::optional<std::string>, PipeError> commit(Pipe& pipe) {
    auto reply =
        request<protocol::Committed>(*pipe.channel, {protocol::Commit{pipe.session}}, "expected committed for commit");
    if (!reply) return base::err(std::move(reply).error());
    return std::move(reply->text);
}

base::Result<protocol::KeyResult, PipeError> send_selection(Pipe& pipe, std::uint64_t request_number, std::string text,
                                                            protocol::ScreenRect rect) {
    const protocol::ClientMessage message{protocol::Selection{pipe.session, request_number, std::move(text), rect}};
    return request<protocol::KeyResult>(*pipe.channel, message, "expected key result for selection");
}

base::Result<protocol::ModeSync, PipeError> sync_mode(Pipe& pipe) {
    return request<protocol::ModeSync>(*pipe.channel, {protocol::SyncMode{pipe.session}}, "expected mode sync");
}

}  // namespace veltrana::tsf::pipe
