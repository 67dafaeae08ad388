#pragma once
// The text box of the side panel's translation view: the draft text with its
// cursor and selection, and the bookkeeping of the translation requests made
// for it (the last finished translation, the last failure, the request in
// flight). The draft decides when a request is due; sending it and taking
// the reply are the engine's.
//
// Positions are character indexes; every edit turns them into byte offsets
// of the UTF-8 text.

#include "veltrana-core/language/labels.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace veltrana::core::engine::panel {

using Instant = std::chrono::steady_clock::time_point;

// Typing pauses shorter than this do not start a request.
inline constexpr std::chrono::milliseconds request_pause{800};
// A failed text is tried once more on its own, this long after the failure.
inline constexpr std::chrono::seconds retry_after{2};

// A text to translate and the language to translate it into.
struct DraftRequest {
    std::string text;
    Language target = Language::English;

    friend bool operator==(const DraftRequest&, const DraftRequest&) = default;
};

struct CompletedTranslation {
    std::string source;
    Language language = Language::English;
    std::string translation;
};

struct FailedRequest {
    std::string source;
    Language language = Language::English;
    Instant at{};
    bool retried = false;
};

struct InFlightRequest {
    std::uint64_t id = 0;
    std::string source;
    Language language = Language::English;
};

// What a reply to the request in flight gave.
struct TakenResult {
    std::string source;
    Language target = Language::English;
    // None when the reply had no usable text.
    std::optional<std::string> translation;

    friend bool operator==(const TakenResult&, const TakenResult&) = default;
};

enum class DraftStatus : std::uint8_t { Idle = 0, Waiting = 1, Ready = 2, Failed = 3 };

// The text box as the panel shows it.
struct TextBoxView {
    std::string text;
    std::size_t cursor = 0;
    // (start, end) in characters when something is selected.
    std::optional<std::pair<std::size_t, std::size_t>> selection;

    friend bool operator==(const TextBoxView&, const TextBoxView&) = default;
};

struct Draft {
    std::optional<std::size_t> anchor;
    std::string text;
    std::optional<CompletedTranslation> completed;
    std::optional<FailedRequest> failed;
    std::optional<InFlightRequest> in_flight;
    std::optional<Instant> edited_at;
    std::size_t cursor = 0;
    // A request record changed; the engine reads and clears it after each
    // request attempt to know whether to repaint.
    bool changed = false;
    // A request the user called off: not sent until the text changes.
    std::optional<DraftRequest> held_back;

    // ---- Editing ----

    std::size_t char_count() const;
    bool delete_selection(Instant now);
    // Replaces the selection; nothing for an empty text.
    void insert_text(std::string_view inserted, Instant now);
    bool backspace(Instant now);
    bool delete_forward(Instant now);
    std::optional<std::pair<std::size_t, std::size_t>> selection_range() const;
    // The cursor to `position` (clamped to the text); with `extend` the
    // selection grows from where it started. Whether anything changed.
    bool move_to(std::size_t position, bool extend);
    // Relative move. A plain move with a selection collapses it to the edge
    // in the direction of the move.
    bool move_by(std::int64_t delta, bool extend);
    bool select_all();
    TextBoxView view() const;

    // ---- Requests ----

    // The trimmed text (2 characters or more) with its target: Chinese for
    // foreign text, else `language` (English for Chinese or English).
    std::optional<DraftRequest> request_text(Language language) const;
    // The request that is due now, if any.
    std::optional<DraftRequest> next_request(Instant now, Language language) const;
    void record_sent(std::uint64_t id, const DraftRequest& request);
    void record_failure(const DraftRequest& request, Instant now);
    // The reply to request `id`: none unless that request is in flight.
    std::optional<TakenResult> take_result(std::uint64_t id, std::optional<std::string> translation, Instant now);
    void record_completed(const DraftRequest& request, std::string translation);
    DraftStatus status(Language language) const;

    // Forgets the edit time and the request in flight, and holds the current
    // text back until it is edited.
    void clear_pending(Language language);
};

}  // namespace veltrana::core::engine::panel
