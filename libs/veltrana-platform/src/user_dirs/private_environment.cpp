/*
 * Copies the current environment, drops the variables that locate user folders or the
 * installation, and adds new ones pointing into the given home and resources. It also makes
 * home/run for the runtime folder; a failure there is not reported.
 */
#include "veltrana-platform/user_dirs/user_dirs.hpp"

#include <string_view>
#include <system_error>

extern char** environ;

namespace veltrana::platform::user_dirs {

namespace fs = std::filesystem;

std::vector<std::string> private_environment(const fs::path& home, const fs::path& resources) {
    const fs::path runtime = home / "run";
    std::error_code ec;
    fs::create_directories(runtime, ec);
    // Replace sets exactly owner-only access, also on a folder that already existed.
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace, ec);

    // Every variable the user folders, the runtime folder or the
    // installation are found by, ours (VELTRANA_...) included.
    static constexpr std::string_view replaced[] = {"APPDATA=",        "LOCALAPPDATA=",  "XDG_RUNTIME_DIR=",
                                                    "XDG_CONFIG_HOME=", "XDG_STATE_HOME=", "HOME=",
                                                    "VELTRANA_"};
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string_view entry(*e);
        bool keep = true;
        // The "=" makes "HOME=" match that variable alone, while "VELTRANA_" has none and drops
        // the whole family.
        for (const std::string_view name : replaced) keep = keep && !entry.starts_with(name);
        if (keep) env.emplace_back(entry);
    }
    // Added after the filter, so each name set here occurs once.
    env.push_back("APPDATA=" + (home / "roaming").string());
    env.push_back("LOCALAPPDATA=" + (home / "local").string());
    env.push_back("XDG_RUNTIME_DIR=" + runtime.string());
    env.push_back("VELTRANA_RESOURCES=" + resources.string());
    env.push_back("HOME=" + home.string());
    return env;
}

}  // namespace veltrana::platform::user_dirs
