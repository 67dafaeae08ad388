#pragma once
// The input log "input-log.jsonl": one compact JSON object per line for
// every commit, retraction, re-typing, direct text, cloud prediction,
// session start and session break, kept on the user's computer for offline
// evaluation of the ranking. Every line starts with "t" (local time with
// its offset) and "event" (the kind), then the kind's members in a fixed
// order; members that are absent are left out.
//
// Lines collect in an 8 KiB buffer and reach the file every 20 lines, when
// the buffer fills, on flush and when the log goes. The first failed write
// closes the log for the rest of the process.
//
// The log holds every committed text, so it does not grow without bound:
// once it reaches its size bound it becomes the one previous file
// (previous_path, replacing the one before) and a new log begins. Another
// engine of the same user may append to the same file; when it rotated the
// file away, this log follows to the new one at its next write.
//
// Owned by the engine on its worker thread; nothing is locked.

#include "veltrana-core/engine/learning.hpp"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace veltrana::learning::input_log {

// Where a committed word came from; written as its lower-case name
// (core::engine::word_source_name).
using core::engine::WordSource;

struct ChoiceRecord {
    std::uint64_t from = 0;
    std::uint64_t ctx = 0;
    bool app = false;
    std::uint64_t ms = 0;
};

struct CommitEvent {
    std::uint64_t id = 0;
    std::string scope;
    std::string keys;
    std::string pinyin;
    bool corrected = false;
    std::string text;
    WordSource source = WordSource::Word;
    // Position in the full shown list; null when it was not in it.
    std::optional<std::uint64_t> index;
    // At most the first 9 are written.
    std::vector<std::string> top;
    std::string scheme;
    bool english = false;
    bool rescored = false;
    std::optional<ChoiceRecord> choice;
    std::optional<std::string> app;
    std::uint32_t pages = 0;
    std::uint64_t ms = 0;
};

struct RetractEvent {
    std::uint64_t of = 0;
    std::string text;
    std::string chosen;
};

struct SessionEvent {
    std::uint32_t v = 1;
    std::string version;
    std::string platform;
    bool model = false;
    std::string scheme;
};

struct RetypeEvent {
    std::string before;
    std::string after;
    std::uint64_t of = 0;
};

struct PassthroughEvent {
    std::string text;
};

struct PredictionEvent {
    std::string scope;
    std::vector<std::string> words;
    std::optional<std::string> sentence;
};

struct BreakEvent {
    std::optional<std::string> app;
};

using InputLogEvent =
    std::variant<CommitEvent, RetractEvent, SessionEvent, RetypeEvent, PassthroughEvent, PredictionEvent, BreakEvent>;

// The one previous file the log rotates to: "input-log.jsonl" becomes
// "input-log.1.jsonl".
std::filesystem::path previous_path(const std::filesystem::path& path);

// "commit", "retract", "session", "retype", "passthrough", "prediction",
// "break".
std::string_view event_name(const InputLogEvent& event);

// The current local time as "%Y-%m-%dT%H:%M:%S%:z" (2024-05-01T09:03:07+08:00).
std::string local_timestamp();

// The line of an event without its LF, stamped with `time`.
std::string event_json(const InputLogEvent& event, std::string_view time);
// The same for an event given as its kind and a JSON object of members:
// the members a kind is known to have come first, in the kind's order, then
// any others in the object's order. Fails (none) when `members` is not an
// object or nests deeper than the foundation's JSON depth limit.
std::optional<std::string> members_json(std::string_view kind, const nlohmann::json& members,
                                        std::string_view time);

class InputLog {
public:
    static constexpr std::size_t buffer_size = 8192;
    static constexpr std::size_t lines_per_flush = 20;
    // Some hundred thousand commits; the previous file keeps as many more.
    static constexpr std::uint64_t default_max_bytes = std::uint64_t{32} << 20;

    // A closed log that writes nothing.
    InputLog() = default;
    // Creates the folder and opens the file for appending (a plain file
    // only, made private); a file that cannot be opened is logged and gives
    // a closed log. A file already at `max_bytes` is rotated first.
    static InputLog open(const std::filesystem::path& path, std::uint64_t max_bytes = default_max_bytes);

    InputLog(InputLog&& other) noexcept;
    InputLog& operator=(InputLog&& other) noexcept;
    InputLog(const InputLog&) = delete;
    InputLog& operator=(const InputLog&) = delete;
    // Writes out what is buffered (errors ignored).
    ~InputLog();

    void append(const InputLogEvent& event);
    // One line from a kind and its members (see members_json).
    void append_members(std::string_view kind, const nlohmann::json& members);
    void flush();
    bool enabled() const { return fd_ >= 0; }

    const std::filesystem::path& path() const { return path_; }
    std::size_t pending() const { return pending_; }
    // Whether records wait in the buffer for the file.
    bool unwritten() const { return !buffer_.empty(); }

private:
    void append_line(std::string_view json);
    // Opens the file at path_ for appending; the warning's text when it
    // cannot be.
    std::optional<std::string> reopen();
    // Follows another engine's rotation; rotates when the bound is reached.
    // Leaves the log closed when the new file cannot be opened.
    void keep_bounded();
    // Moves the buffer to the file; what could not be written stays.
    bool write_buffer(std::string& error);
    void close_after_failure(const std::string& error);
    void close_quietly();

    std::filesystem::path path_;
    int fd_ = -1;
    std::uint64_t max_bytes_ = default_max_bytes;
    // Bytes the open file holds, as far as this log knows.
    std::uint64_t size_ = 0;
    std::string buffer_;
    std::size_t pending_ = 0;
};

}  // namespace veltrana::learning::input_log
