#pragma once
// The update state the engine process keeps about newer releases: the file
// "update.json" in the local cache folder, and the checker that reads it and
// tells whether a newer release applies to the user's [update] settings.
//
// The checker has no client for the release index yet: it never fetches
// anything and only answers from the state file it found at start-up (or
// that a test or another tool wrote there).

#include "veltrana-base/result.hpp"
#include "veltrana-platform/config/update.hpp"
#include "veltrana-platform/config/values.hpp"
#include "veltrana-platform/io_error.hpp"
#include "veltrana-platform/user_dirs/user_dirs.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace veltrana::server::dispatch::update {

using platform::config::UpdateChannel;
using platform::config::UpdateConfig;

// The version this program announces unless VELTRANA_UPDATE_VERSION says
// otherwise.
inline constexpr std::string_view built_in_version = "0.3.5";

// A state file larger than this is not ours; it reads as the empty state.
inline constexpr std::uintmax_t max_state_file_bytes = 1 << 20;

struct Release {
    std::string version;
    // None counts as stable.
    std::optional<UpdateChannel> channel;
    std::string date;
    std::string notes;
    friend bool operator==(const Release&, const Release&) = default;
};

// The empty state: never checked, nothing available.
struct UpdateState {
    // Seconds since the Unix epoch; 0 when never checked.
    std::uint64_t checked_at = 0;
    std::optional<UpdateChannel> channel;
    std::optional<Release> available;
    friend bool operator==(const UpdateState&, const UpdateState&) = default;
};

// <local>/cache/update.json.
std::filesystem::path state_file_path(const platform::UserDirs& dirs);

// Never fails: a file that is missing, unreadable, too large, not JSON or not
// a state gives the empty state.
UpdateState parse_state_file(const std::filesystem::path& path);

// The state as JSON text, members in declared order.
std::string state_to_json(const UpdateState& state);

// Replaces the file atomically: a reader sees the old state or the new one.
base::Result<void, platform::IoError> write_state_file(const std::filesystem::path& path, const UpdateState& state);

// Whether `candidate` is a later version than `current` ("1.2.10" after
// "1.2.9", "0.4.0" after "0.4.0-beta.2"; a leading "v" is ignored). A text
// that is no version is never later.
bool is_newer_version(std::string_view candidate, std::string_view current);

class UpdateChecker {
public:
    // Reads the state file; VELTRANA_UPDATE_VERSION, when set and not empty,
    // replaces `version`.
    UpdateChecker(std::filesystem::path state_path, std::string_view version);

    // Starts a background check when checks are on and one is due. Without a
    // release-index client there is nothing to start.
    void maybe_check(const UpdateConfig& settings);

    // The stored release when it is newer than this program and belongs to
    // the configured channel (beta also takes stable releases); none
    // otherwise.
    std::optional<Release> available(const UpdateConfig& settings) const;

    const UpdateState& state() const { return state_; }
    const std::string& version() const { return version_; }
    const std::filesystem::path& state_path() const { return state_path_; }

private:
    std::filesystem::path state_path_;
    std::string version_;
    UpdateState state_;
};

}  // namespace veltrana::server::dispatch::update
