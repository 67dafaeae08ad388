#pragma once
// The one shared copy of the dictionary index: taken from the cache file
// dict-index.json at load, refreshed by a background fetch at start-up and on
// the Refresh button, read by the download shelf as a snapshot on every
// build. The cache holds the exact bytes of the last accepted index.

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "jobs/dict_index/index.hpp"
#include "jobs/waker.hpp"

namespace veltrana::settings::jobs::dict_index {

struct IndexStatus {
    enum class State : std::uint8_t { Idle, Running, Done, Failed };
    State state = State::Idle;
    // Failed only: the text of the last fetch, in the user's language.
    std::string error;

    friend bool operator==(const IndexStatus&, const IndexStatus&) = default;
};

struct DictIndexState {
    std::vector<DictEntry> entries;
    IndexStatus status;
    // The cache file's modification time at load, later the last fetch's time.
    std::optional<std::chrono::system_clock::time_point> fetched_at;
};


struct DictIndexJob {
    std::mutex mutex;
    DictIndexState state;
    // Set by the job thread when a fetch has ended; swapped back by the poll.
    std::atomic<bool> ended{false};
};

// The job with the cached list (or none), Idle.
std::shared_ptr<DictIndexJob> load_cached();

// Starts a fetch on a thread of its own unless one runs; the waker is
// called when it has ended.
void start(const std::shared_ptr<DictIndexJob>& job, Waker waker);

// The fetch itself, as start's thread runs it.
void run(const std::shared_ptr<DictIndexJob>& job, const Waker& waker);

DictIndexState current_state(DictIndexJob& job);
// The first entry whose id is byte for byte this one.
std::optional<DictEntry> find_entry(DictIndexJob& job, std::string_view id);

// cache/dict-index.json; none without user folders.
std::optional<std::filesystem::path> cache_path();
// Replaces the cache file (a temporary "dict-index.json.part", then a
// rename); failures are only logged.
void save_cache(std::string_view bytes);

}  // namespace veltrana::settings::jobs::dict_index
