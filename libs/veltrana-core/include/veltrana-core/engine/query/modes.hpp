#pragma once
// The uuid and ts expression modes. Their candidates must not change while
// the user keeps typing the same input, so they are computed once per mode
// key (word ";" rest) and then served from the engine's one-entry cache.

#include "veltrana-core/candidate/candidate.hpp"
#include "veltrana-core/shortcut/calendar.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veltrana::core::engine {
class Engine;
}

namespace veltrana::core::engine::query::modes {

// How many identifiers the uuid mode offers.
inline constexpr std::size_t uuid_count = 4;

// Fresh random version-4 UUIDs from the system's random source, lower-case
// 8-4-4-4-12 texts, new at every call; none (logged) when that source is
// unavailable.
std::vector<std::string> uuid_candidates();

// The Shortcut candidates of mode `word` ("uuid" or "ts") with `rest`; the
// same texts as the last call while the key stays the same.
std::vector<Candidate> query(const Engine& engine, std::string_view word, std::string_view rest);

// The engine's mode cache: the key and the texts computed for it.
struct ModeCacheEntry {
    std::string key;
    std::vector<std::string> texts;
};

namespace detail {

// The texts of a mode computed anew (no cache): timestamps of `rest` (or of
// `now` when it is empty), identifiers, or nothing for any other word.
std::vector<std::string> compute_texts(std::string_view word, std::string_view rest,
                                       const shortcut::calendar::LocalDateTime& now);
// The cached texts when `cache` holds the key of (word, rest), else the
// computed ones, which then replace the entry.
std::vector<std::string> serve(std::optional<ModeCacheEntry>& cache, std::string_view word, std::string_view rest);

}  // namespace detail

}  // namespace veltrana::core::engine::query::modes
