/*
 * Follows one composition at a time across pipe messages and logs a single record when it ends.
 * The caller turns each message into an EndReason and passes it to track with the open state
 * before and after; track starts, counts or finishes accordingly. The record holds counts, a class
 * of key and the app, not the typed characters.
 */
#include "veltrana-platform/logs/composition.hpp"

#include <algorithm>

#include "veltrana-base/log/log.hpp"
#include "veltrana-base/text/utf8.hpp"

namespace veltrana::platform::logs::composition {

namespace log = base::log;

namespace {

constexpr std::uint32_t vk_back = 8;

void write_record(const Record& r) {
    VLOG_INFO("veltrana_platform::logs::composition", "composition ended", log::field("app", r.app),
              log::field("preedit", r.preedit), log::field("keys", r.keys), log::field("backspaces", r.backspaces),
              log::field("inserted", r.inserted), log::field("end", r.end), log::field("consumed", r.consumed),
              log::field("ms", r.ms));
}

// Virtual keys are tested before characters, so Enter or Space gets its own name whatever
// character comes with it. Otherwise '7' gives "digit", '%' (37) gives "punct", and anything
// outside ASCII gives "other".
std::string_view key_reason(const pipe::KeyView& key) {
    switch (key.virtual_key) {
        case vk_back:
            return "backspace";
        case 9:
            return "tab";
        case 13:
            return "enter";
        case 27:
            return "esc";
        case 32:
            return "space";
        default:
            break;
    }
    if (!key.character) return "other";
    char32_t c = *key.character;
    if (c >= '0' && c <= '9') return "digit";
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return "letter";
    if ((c >= 33 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 96) || (c >= 123 && c <= 126)) return "punct";
    return "other";
}

// Counts Unicode scalars rather than bytes: a commit of "你好" adds 2, not 6. Replies of other kinds
// add nothing even if they carry a commit.
std::uint64_t reply_characters(const std::optional<pipe::ReplyView>& reply) {
    if (!reply || !reply->commit) return 0;
    switch (reply->kind) {
        case pipe::ServerMessageKind::KeyResult:
        case pipe::ServerMessageKind::Committed:
        case pipe::ServerMessageKind::Update:
            return base::text::count_scalars(*reply->commit);
        default:
            return 0;
    }
}

// Only a key result marked passthrough is unconsumed; a missing reply counts as consumed.
bool reply_consumed(const std::optional<pipe::ReplyView>& reply) {
    return !(reply && reply->kind == pipe::ServerMessageKind::KeyResult && reply->passthrough);
}

}  // namespace

EndReason end_reason(const pipe::ClientMessageView& message) {
    switch (message.kind) {
        case pipe::ClientMessageKind::Key:
            return {message.key.virtual_key == vk_back ? KeyMark::Backspace : KeyMark::Key, key_reason(message.key)};
        case pipe::ClientMessageKind::Commit:
        case pipe::ClientMessageKind::HideCandidates:
        case pipe::ClientMessageKind::CloseSession:
            return {KeyMark::NotKey, "focus-out"};
        case pipe::ClientMessageKind::Poll:
            return {KeyMark::NotKey, "click"};
        default:
            return {KeyMark::NotKey, "other"};
    }
}

void CompositionLog::start(Clock::time_point now) {
    start_ = now;
    inserted_ = 0;
    keys_ = 0;
    backspaces_ = 0;
}

// A backspace goes into both counters: two letters and a backspace give 3 keys and 1 backspace.
void CompositionLog::count(const EndReason& reason) {
    if (reason.mark == KeyMark::NotKey) return;
    ++keys_;
    if (reason.mark == KeyMark::Backspace) ++backspaces_;
}

std::optional<Record> CompositionLog::track(bool was_open, bool is_open, const EndReason& reason,
                                            const std::optional<pipe::ReplyView>& reply,
                                            std::optional<std::string_view> app, bool preedit, Clock::time_point now) {
    std::uint64_t characters = reply_characters(reply);
    if (was_open) {
        // A composition already open when first seen is tracked from this message on, so its
        // earlier keys are not in the record.
        if (!tracking()) start(now);
        // Counted before the test for the end, so the key that closes the composition is part of
        // its record.
        count(reason);
        inserted_ += characters;
        if (is_open) return std::nullopt;
        return finish(app, preedit, reason.reason, reply_consumed(reply), now);
    }
    if (!tracking()) {
        if (!is_open) return std::nullopt;
        start(now);
        count(reason);
        inserted_ += characters;
        return std::nullopt;
    }
    // The tracked composition ended without this dispatcher seeing it end:
    // what this message committed still belongs to it.
    inserted_ += characters;
    // Must run before start(), which zeroes the counters that the record copies. The current key
    // is not counted for the old composition; if a new one is open, it becomes that one's first
    // key.
    auto record = finish(app, preedit, "elsewhere", true, now);
    if (is_open) {
        start(now);
        count(reason);
    }
    return record;
}

std::optional<Record> CompositionLog::finish(std::optional<std::string_view> app, bool preedit, std::string_view reason,
                                             bool consumed, Clock::time_point now) {
    // Clearing start_ below makes a second call return nothing, so a composition is logged once.
    if (!start_) return std::nullopt;
    auto elapsed = now - *start_;
    start_.reset();
    // The time is cut to whole milliseconds and held at zero or more, since a negative value would
    // wrap to a huge number in the unsigned field.
    Record record{app ? std::string(*app) : std::string("-"),
                  preedit,
                  keys_,
                  backspaces_,
                  inserted_,
                  std::string(reason),
                  consumed,
                  static_cast<std::uint64_t>(std::max<std::int64_t>(
                      0, std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()))};
    write_record(record);
    return record;
}

}  // namespace veltrana::platform::logs::composition
