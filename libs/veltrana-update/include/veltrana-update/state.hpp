#pragma once
// The result of the last successful update check, kept in "update.json" in
// the local cache folder, which the engine and the settings application
// both read and write.

#include "veltrana-base/result.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veltrana::update {

enum class Channel : std::uint8_t { Stable, Beta };

// "stable", "beta".
std::string_view channel_name(Channel channel);

// The `[update]` settings a check needs.
struct Settings {
    bool check = true;
    Channel channel = Channel::Stable;
};

// The offered release, copied from the index unchanged.
struct Available {
    std::string version;
    // The index's label, any text.
    std::string channel;
    std::string date;
    std::vector<std::string> notes;

    friend bool operator==(const Available&, const Available&) = default;
};

// The default is a check that never ran.
struct UpdateState {
    // Seconds since 1970 at which the index had been fetched and verified.
    std::uint64_t checked_at = 0;
    std::optional<Channel> channel;
    std::optional<Available> available;

    friend bool operator==(const UpdateState&, const UpdateState&) = default;
};

// A state file larger than this is not ours and reads as the default.
inline constexpr std::size_t max_state_file_bytes = std::size_t{1} << 20;

namespace state {

// Pretty JSON, two-space indent, no line end after the final brace.
std::string to_json(const UpdateState& state);

// None for text that breaks the reading rules.
std::optional<UpdateState> from_json(std::string_view text);

// Creates the missing folders, writes a temporary file carrying this
// process's id beside the target, flushes it and renames it over the
// target, so the engine and the settings application never write through
// one temporary file and a reader sees the old or the new state. The error
// is the system's description.
base::Result<void, std::string> write(const UpdateState& state, const std::filesystem::path& path);

}  // namespace state

// Never fails: a file that is missing, unreadable, too large or breaks a
// reading rule gives the default state.
UpdateState parse_state_file(const std::filesystem::path& path);

}  // namespace veltrana::update
