#pragma once
// The two per-user folders and every place inside them. The roaming folder
// holds what the user made or learned (configuration, own themes, tables and
// dictionaries, learning files, records); the local folder holds what can be
// fetched or rebuilt again (downloads, caches, logs).
//
// On Windows roaming is %APPDATA%\Veltrana and local %LOCALAPPDATA%\Veltrana;
// without APPDATA there are no user folders, without LOCALAPPDATA local is a
// copy of roaming and there is no log folder. On Linux the same variables are
// honoured first (a Windows profile mounted under Wine or set up for a test),
// and where they are unset $XDG_CONFIG_HOME (else ~/.config) stands for APPDATA
// and $XDG_STATE_HOME (else ~/.local/state) for LOCALAPPDATA. An empty variable
// counts as unset: it would put the user's data in whatever the current
// folder happens to be.

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veltrana::platform {

// The input log's file name.
inline constexpr std::string_view input_log_name = "input-log.jsonl";

struct UserDirs {
    std::filesystem::path roaming;
    std::filesystem::path local;

    // Computed from the environment; creates nothing.
    static std::optional<UserDirs> locate();

    std::filesystem::path custom_dir() const;        // roaming/custom
    std::filesystem::path custom_codes_dir() const;  // roaming/custom/codes
    // roaming/custom/dicts (imported), local/downloads/dicts (downloaded).
    std::array<std::filesystem::path, 2> dictionary_dirs() const;
    std::filesystem::path downloaded_dicts_dir() const;  // local/downloads/dicts
    std::filesystem::path models_dir() const;            // local/downloads/models
    std::filesystem::path downloads_dir() const;         // local/downloads
    std::filesystem::path cache_dir() const;             // local/cache
    std::filesystem::path learning_dir() const;          // roaming/learning
    std::filesystem::path records_dir() const;           // roaming/records
    // Every committed text: kept on this computer, in the local folder.
    std::filesystem::path local_records_dir() const;     // local/records
    std::filesystem::path input_log_path() const;        // local/records/input-log.jsonl

    // Creates the folders of the current layout (private to the user),
    // takes group and other access from what the two folders already hold
    // (tighten_permissions), moves an older layout into it (migrate_layout),
    // removes what interrupted saves left behind (remove_stale_temp_files)
    // and, for a roaming folder that was new, writes an empty restore list
    // local/downloads/restore.txt. Failures are logged and the start goes on.
    void ensure_created() const;

    // Removes group and other access from the two folders and everything in
    // them, links not followed (what a link points at is not ours to
    // change). Walks at most max_tightened entries and max_depth levels.
    void tighten_permissions() const;
    static constexpr std::size_t max_tightened = 100'000;
    static constexpr int max_depth = 16;

    // Removes the temporary files of interrupted saves (fs_util::temp_path
    // and the container writer's names) from the folders the engine writes
    // in, unless the process that named them still runs: it may be writing
    // them right now.
    void remove_stale_temp_files() const;

    // Moves the files of an older layout, kept directly in the roaming
    // folder, to their places now, after a one-time backup. Every failure is
    // logged and the next item goes on.
    void migrate_layout() const;

    friend bool operator==(const UserDirs&, const UserDirs&) = default;
};

namespace user_dirs {

// This process's environment with every variable that places our files
// replaced, so that a program started with it keeps all it writes under
// `home` (home/roaming, home/local, and home/run for the engine's socket) and
// reads its installation from `resources`: an engine of its own for a test,
// a benchmark or an evaluation, which must neither see nor change the user's
// folders or reach the user's engine. Creates home/run with mode 0700.
std::vector<std::string> private_environment(const std::filesystem::path& home,
                                             const std::filesystem::path& resources);

// The base folders the two user folders live in, as locate() takes them from
// the environment.
std::optional<std::filesystem::path> roaming_base();
std::optional<std::filesystem::path> local_base();

// The roaming folder; none without a base for it.
std::optional<std::filesystem::path> roaming_dir();
// roaming/custom/themes.
std::optional<std::filesystem::path> custom_themes_dir();
// local/logs; none when there is no local base (no fall-back to roaming).
std::optional<std::filesystem::path> log_dir();

}  // namespace user_dirs

namespace config {

// roaming/config.toml.
std::optional<std::filesystem::path> config_path();

}  // namespace config

}  // namespace veltrana::platform
