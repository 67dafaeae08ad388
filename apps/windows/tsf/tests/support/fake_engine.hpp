#pragma once
// An engine that answers in memory: every message the text service writes is
// decoded and kept, and the test's responder says what to send back. The
// exchanges are strictly request and reply, so no thread is needed.

#include <chrono>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pipe/pipe.hpp"

namespace veltrana::tsf::testing {

namespace protocol = platform::pipe::protocol;

struct FakeEngine {
    // The reply to a message, or none for messages that get none.
    std::function<std::optional<protocol::ServerMessage>(const protocol::ClientMessage&)> respond;
    std::vector<protocol::ClientMessage> received;
    // Closes every channel: the next read is the end of the stream.
    bool closed = false;
    // Makes writes fail (a broken pipe).
    bool broken = false;
    // Raw bytes to answer the next read with instead of a reply.
    std::optional<std::string> raw_reply;
    // A stopped engine: it takes what it is sent and answers nothing, so
    // every read waits its deadline out; once it runs again it answers
    // what it took meanwhile.
    bool stalled = false;
    // Deadlines the text service waited out on a stalled engine.
    std::size_t deadlines_missed = 0;

    template <class M>
    std::vector<M> received_of() const {
        std::vector<M> out;
        for (const auto& m : received) {
            if (auto* p = std::get_if<M>(&m.value)) out.push_back(*p);
        }
        return out;
    }
};

class FakeChannel final : public pipe::Channel {
public:
    explicit FakeChannel(std::shared_ptr<FakeEngine> engine) : engine_(std::move(engine)) {}

    void set_deadline(std::optional<base::clock::SteadyTime>) override {}

    bool wait_readable(std::chrono::milliseconds wait) override {
        if (engine_->stalled && !engine_->closed) {
            if (wait > std::chrono::milliseconds::zero()) ++engine_->deadlines_missed;
            return false;
        }
        answer_taken();
        return true;
    }

    base::Result<std::size_t, platform::IoError> read(std::span<char> buffer) override {
        if (engine_->stalled && !engine_->closed) {
            ++engine_->deadlines_missed;
            return base::err(platform::IoError::other(std::string(pipe::timed_out)));
        }
        answer_taken();
        if (out_.empty() && engine_->raw_reply) {
            out_.append(*engine_->raw_reply);
            engine_->raw_reply.reset();
        }
        if (out_.empty() || engine_->closed) return std::size_t{0};
        const std::size_t n = std::min(buffer.size(), out_.size());
        std::memcpy(buffer.data(), out_.data(), n);
        out_.erase(0, n);
        return n;
    }

    base::Result<std::size_t, platform::IoError> write(std::span<const char> bytes) override {
        if (engine_->broken || engine_->closed) return base::err(platform::IoError::from_errno(EPIPE));
        in_.append(bytes.data(), bytes.size());
        while (in_.size() >= 4) {
            const std::uint32_t length = static_cast<std::uint8_t>(in_[0]) |
                                         static_cast<std::uint32_t>(static_cast<std::uint8_t>(in_[1])) << 8 |
                                         static_cast<std::uint32_t>(static_cast<std::uint8_t>(in_[2])) << 16 |
                                         static_cast<std::uint32_t>(static_cast<std::uint8_t>(in_[3])) << 24;
            if (in_.size() < 4 + length) break;
            auto message = protocol::decode_client_message(std::string_view(in_).substr(4, length));
            in_.erase(0, 4 + length);
            if (!message) continue;
            engine_->received.push_back(*message);
            if (engine_->stalled) {
                taken_.push_back(std::move(*message));
            } else {
                answer(*message);
            }
        }
        return bytes.size();
    }

private:
    void answer(const protocol::ClientMessage& message) {
        if (!engine_->respond) return;
        if (auto reply = engine_->respond(message)) {
            std::string body;
            platform::pipe::MessageCodec<protocol::ServerMessage>::encode(*reply, body);
            const auto size = static_cast<std::uint32_t>(body.size());
            out_.push_back(static_cast<char>(size & 0xFF));
            out_.push_back(static_cast<char>((size >> 8) & 0xFF));
            out_.push_back(static_cast<char>((size >> 16) & 0xFF));
            out_.push_back(static_cast<char>((size >> 24) & 0xFF));
            out_.append(body);
        }
    }
    // What a stalled engine took, answered now that it runs.
    void answer_taken() {
        for (const auto& message : taken_) answer(message);
        taken_.clear();
    }

    std::shared_ptr<FakeEngine> engine_;
    std::string in_;
    std::string out_;
    std::vector<protocol::ClientMessage> taken_;
};

// A reply with the frame of a composition: the preedit as one typed segment
// and the candidates' texts.
inline protocol::Frame frame_of(std::string preedit, std::vector<std::string> candidates = {}) {
    protocol::Frame frame;
    if (!preedit.empty()) frame.preedit.push_back({std::move(preedit), protocol::SegmentKind::Typed});
    for (auto& text : candidates) {
        protocol::Candidate c;
        c.text = std::move(text);
        frame.candidates.items.push_back(std::move(c));
    }
    return frame;
}

inline protocol::ServerMessage key_result(std::uint64_t session, protocol::KeyOutcome outcome,
                                          protocol::Frame frame = {}, std::optional<std::string> commit = {},
                                          std::optional<protocol::CaretMove> caret = {}) {
    protocol::KeyResult r;
    r.session = session;
    r.outcome = outcome;
    r.frame = std::move(frame);
    r.commit = std::move(commit);
    r.caret = caret;
    return {r};
}

// The usual answers: SessionOpened with the default settings, ModeSync with
// the engine in Chinese mode, Committed with nothing, Update with an empty
// frame; keys are passed through. `on_key` overrides the key answers.
inline std::function<std::optional<protocol::ServerMessage>(const protocol::ClientMessage&)> standard_responder(
    std::function<std::optional<protocol::ServerMessage>(const protocol::Key&)> on_key = {}) {
    return [on_key](const protocol::ClientMessage& m) -> std::optional<protocol::ServerMessage> {
        const std::uint64_t s = m.session();
        if (std::holds_alternative<protocol::OpenSession>(m.value)) {
            return protocol::ServerMessage{protocol::SessionOpened{s, protocol::default_input_settings()}};
        }
        if (auto* key = std::get_if<protocol::Key>(&m.value)) {
            if (on_key) return on_key(*key);
            return key_result(s, protocol::KeyOutcome::Passthrough);
        }
        if (std::holds_alternative<protocol::SyncMode>(m.value)) {
            protocol::ModeSync sync;
            sync.session = s;
            sync.english = false;
            sync.input = protocol::default_input_settings();
            return protocol::ServerMessage{sync};
        }
        if (std::holds_alternative<protocol::Commit>(m.value)) return protocol::ServerMessage{protocol::Committed{s, {}}};
        if (std::holds_alternative<protocol::Poll>(m.value)) return protocol::ServerMessage{protocol::Update{s, {}, {}}};
        if (std::holds_alternative<protocol::Selection>(m.value)) {
            return key_result(s, protocol::KeyOutcome::Consumed);
        }
        return std::nullopt;
    };
}

// The usual answers with `settings` as the session's key settings, in
// SessionOpened and in every ModeSync.
inline std::function<std::optional<protocol::ServerMessage>(const protocol::ClientMessage&)> settings_responder(
    protocol::InputSettings settings) {
    return [base = standard_responder(), settings](const protocol::ClientMessage& m) {
        if (std::holds_alternative<protocol::OpenSession>(m.value)) {
            return std::optional(protocol::ServerMessage{protocol::SessionOpened{m.session(), settings}});
        }
        auto reply = base(m);
        if (reply) {
            if (auto* sync = std::get_if<protocol::ModeSync>(&reply->value)) sync->input = settings;
        }
        return reply;
    };
}

}  // namespace veltrana::tsf::testing
