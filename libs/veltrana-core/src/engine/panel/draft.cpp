/*
 * Holds the text being translated: its editing, with cursor and selection, and the bookkeeping
 * that decides when it is sent for translation. Cursor and anchor count characters while the text
 * is UTF-8 bytes, so each edit converts its positions through byte_at(). A change to the text
 * stamps edited_at and lifts held_back; next_request() then offers a request once the pause has
 * passed. The caller reports what became of it through record_sent(), record_completed(),
 * record_failure() or take_result(), and status() is worked out from those records.
 */
#include "veltrana-core/engine/panel/draft.hpp"

#include "veltrana-core/language/translation_target.hpp"

#include "veltrana-base/text/trim.hpp"
#include "veltrana-base/text/utf8.hpp"

#include <algorithm>

namespace veltrana::core::engine::panel {

namespace {

// The byte offset of character `index`; the text's length past its end.
std::size_t byte_at(std::string_view text, std::size_t index) {
    // Offsets are found by walking from the start: in "a中b" character 2 begins at byte 4, as 中
    // takes three bytes.
    std::size_t seen = 0;
    for (auto [offset, length, c] : base::text::scalar_indices(text)) {
        (void)length;
        (void)c;
        if (seen == index) return offset;
        ++seen;
    }
    return text.size();
}

bool same_request(std::string_view text, Language language, const DraftRequest& request) {
    return text == request.text && language == request.target;
}

}  // namespace

std::size_t Draft::char_count() const { return base::text::count_scalars(text); }

bool Draft::delete_selection(Instant now) {
    // The range has to be read before the anchor is dropped. An anchor sitting on the cursor
    // selects nothing; it is cleared all the same and the call returns false.
    auto range = selection_range();
    anchor.reset();
    if (!range) return false;
    // Both offsets are taken before erasing, while the character positions still fit the text.
    const std::size_t from = byte_at(text, range->first);
    const std::size_t to = byte_at(text, range->second);
    text.erase(from, to - from);
    cursor = range->first;
    edited_at = now;
    held_back.reset();
    return true;
}

void Draft::insert_text(std::string_view inserted, Instant now) {
    if (inserted.empty()) return;
    // Typing replaces the selection and leaves the cursor at its start, which is where the new
    // text goes. Empty input has returned earlier and keeps the selection.
    delete_selection(now);
    text.insert(byte_at(text, cursor), inserted);
    cursor += base::text::count_scalars(inserted);
    edited_at = now;
    held_back.reset();
}

bool Draft::backspace(Instant now) {
    // With a selection, only the selection goes; the character before it stays.
    if (delete_selection(now)) return true;
    if (cursor == 0) return false;
    const std::size_t from = byte_at(text, cursor - 1);
    const std::size_t to = byte_at(text, cursor);
    text.erase(from, to - from);
    --cursor;
    edited_at = now;
    held_back.reset();
    return true;
}

bool Draft::delete_forward(Instant now) {
    if (delete_selection(now)) return true;
    if (cursor >= char_count()) return false;
    const std::size_t from = byte_at(text, cursor);
    // At the last character cursor + 1 is past the end, and byte_at() then gives the text's
    // length, so the erase runs to the end.
    const std::size_t to = byte_at(text, cursor + 1);
    text.erase(from, to - from);
    edited_at = now;
    held_back.reset();
    return true;
}

std::optional<std::pair<std::size_t, std::size_t>> Draft::selection_range() const {
    if (!anchor || *anchor == cursor) return std::nullopt;
    return std::pair{std::min(*anchor, cursor), std::max(*anchor, cursor)};
}

bool Draft::move_to(std::size_t position, bool extend) {
    position = std::min(position, char_count());
    // The result covers the selection as well as the cursor: dropping a selection without moving
    // the cursor still counts as a change.
    const auto before_selection = selection_range();
    const std::size_t before_cursor = cursor;
    if (extend) {
        // The anchor takes the old cursor position, so it must be set before the cursor moves. An
        // existing anchor stays, and further extending moves only the cursor's end.
        if (!anchor) anchor = cursor;
    } else {
        anchor.reset();
    }
    cursor = position;
    return cursor != before_cursor || selection_range() != before_selection;
}

bool Draft::move_by(std::int64_t delta, bool extend) {
    if (!extend) {
        if (auto range = selection_range()) {
            // A plain step out of a selection lands on its edge, whatever the step's size: with 2
            // to 5 selected, -1 goes to 2 and +1 goes to 5.
            if (delta != 0) return move_to(delta < 0 ? range->first : range->second, false);
        }
    }
    const std::int64_t target = static_cast<std::int64_t>(cursor) + delta;
    // Negative targets are cut to 0 before the cast, which would otherwise turn them into huge
    // positions; move_to() limits the upper end.
    return move_to(target < 0 ? 0 : static_cast<std::size_t>(target), extend);
}

bool Draft::select_all() {
    const std::size_t end = char_count();
    const bool changed_now = anchor != std::optional<std::size_t>(0) || cursor != end;
    anchor = 0;
    cursor = end;
    return changed_now;
}

TextBoxView Draft::view() const { return {text, cursor, selection_range()}; }

std::optional<DraftRequest> Draft::request_text(Language language) const {
    const std::string_view trimmed = base::text::trim(text);
    if (base::text::count_scalars(trimmed) < 2) return std::nullopt;
    // translation_target() has the last word on the target, so later comparisons use the request's
    // target and not the language passed in.
    return DraftRequest{std::string(trimmed), language::translation_target(trimmed, language)};
}

std::optional<DraftRequest> Draft::next_request(Instant now, Language language) const {
    // Without an edit time there is no pause to wait for.
    if (edited_at && now - *edited_at < request_pause) return std::nullopt;
    auto candidate = request_text(language);
    if (!candidate) return std::nullopt;
    if (completed && same_request(completed->source, completed->language, *candidate)) return std::nullopt;
    // Only a request for the same text and target blocks a new one; after an edit the newer
    // request takes the place of the older.
    if (in_flight && same_request(in_flight->source, in_flight->language, *candidate)) return std::nullopt;
    if (held_back && *held_back == *candidate) return std::nullopt;
    if (!failed || !same_request(failed->source, failed->language, *candidate)) return candidate;
    // A failed request becomes due again after retry_after, unless record_sent() has already
    // marked a retry for it.
    if (!failed->retried && now - failed->at >= retry_after) return candidate;
    return std::nullopt;
}

void Draft::record_sent(std::uint64_t id, const DraftRequest& request) {
    in_flight = InFlightRequest{id, request.text, request.target};
    if (failed && same_request(failed->source, failed->language, request)) failed->retried = true;
}

void Draft::record_failure(const DraftRequest& request, Instant now) {
    // Read before failed is overwritten, so a second failure of the same request keeps its retried
    // mark and next_request() stops offering it.
    const bool retried = failed && same_request(failed->source, failed->language, request) && failed->retried;
    failed = FailedRequest{request.text, request.target, now, retried};
    changed = true;
}

std::optional<TakenResult> Draft::take_result(std::uint64_t id, std::optional<std::string> translation, Instant now) {
    // An answer to a request that has since been replaced or dropped carries another id and leaves
    // the draft untouched.
    if (!in_flight || in_flight->id != id) return std::nullopt;
    DraftRequest source{std::move(in_flight->source), in_flight->language};
    in_flight.reset();
    // A translation of nothing but blanks counts as a failure.
    if (translation && !base::text::trim(*translation).empty()) {
        record_completed(source, *translation);
        return TakenResult{std::move(source.text), source.target, std::move(translation)};
    }
    record_failure(source, now);
    return TakenResult{std::move(source.text), source.target, std::nullopt};
}

void Draft::record_completed(const DraftRequest& request, std::string translation) {
    if (failed && same_request(failed->source, failed->language, request)) failed.reset();
    completed = CompletedTranslation{request.text, request.target, std::move(translation)};
    changed = true;
}

DraftStatus Draft::status(Language language) const {
    auto request = request_text(language);
    if (!request) return DraftStatus::Idle;
    // The order matters: a retry under way has both a failure and an in_flight record, and must
    // show as waiting.
    if (completed && same_request(completed->source, completed->language, *request)) return DraftStatus::Ready;
    if (in_flight && same_request(in_flight->source, in_flight->language, *request)) return DraftStatus::Waiting;
    if (failed && same_request(failed->source, failed->language, *request)) return DraftStatus::Failed;
    // Text that is not sent yet, for instance during the typing pause, also shows as waiting.
    return DraftStatus::Waiting;
}

void Draft::clear_pending(Language language) {
    edited_at.reset();
    in_flight.reset();
    // Holding the present text back keeps next_request() from sending it again at once; the next
    // edit clears this.
    held_back = request_text(language);
}

}  // namespace veltrana::core::engine::panel
