#pragma once
// One info record per finished composition: the application, how long it
// lasted, how many keys went into it (and how many of them were Backspace),
// how many characters it committed and what ended it. The dispatcher owns one
// CompositionLog, classifies each message with end_reason before handling
// it, and calls track after handling it.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "veltrana-platform/pipe/messages.hpp"

namespace veltrana::platform::logs::composition {

enum class KeyMark : std::uint8_t { NotKey, Key, Backspace };

struct EndReason {
    KeyMark mark = KeyMark::NotKey;
    // "backspace", "tab", "enter", "esc", "space", "digit", "letter",
    // "punct", "focus-out", "click" or "other".
    std::string_view reason = "other";

    friend bool operator==(const EndReason&, const EndReason&) = default;
};

EndReason end_reason(const pipe::ClientMessageView& message);

// The fields of one "composition ended" record, in their order.
struct Record {
    std::string app;  // "-" when unknown
    bool preedit = false;
    std::uint32_t keys = 0;
    std::uint32_t backspaces = 0;
    std::uint64_t inserted = 0;
    std::string end;
    bool consumed = true;
    std::uint64_t ms = 0;

    friend bool operator==(const Record&, const Record&) = default;
};

class CompositionLog {
public:
    using Clock = std::chrono::steady_clock;

    // `was_open` and `is_open` tell whether a composition was open before and
    // after the message; `reply` is what was sent back, if anything. Gives
    // the record of a composition that this message finished.
    std::optional<Record> track(bool was_open, bool is_open, const EndReason& reason,
                                const std::optional<pipe::ReplyView>& reply, std::optional<std::string_view> app,
                                bool preedit, Clock::time_point now = Clock::now());

    // Writes the record of the tracked composition and stops tracking it;
    // nothing when none is tracked. Gives the record when it was made.
    std::optional<Record> finish(std::optional<std::string_view> app, bool preedit, std::string_view reason,
                                 bool consumed, Clock::time_point now = Clock::now());

    bool tracking() const { return start_.has_value(); }
    std::uint32_t keys() const { return keys_; }
    std::uint32_t backspaces() const { return backspaces_; }
    std::uint64_t inserted() const { return inserted_; }

private:
    void start(Clock::time_point now);
    void count(const EndReason& reason);

    std::optional<Clock::time_point> start_;
    std::uint64_t inserted_ = 0;
    std::uint32_t keys_ = 0;
    std::uint32_t backspaces_ = 0;
};

}  // namespace veltrana::platform::logs::composition
