/*
 * Places the update check's state file in the user's cache folder and turns the [update] section
 * into the checker's settings, where each channel but Beta becomes Stable.
 */
#include "dispatch/update.hpp"

namespace veltrana::server::dispatch::update {

std::filesystem::path state_file_path(const platform::UserDirs& dirs) { return dirs.cache_dir() / "update.json"; }

veltrana::update::Settings settings_of(const platform::config::UpdateConfig& config) {
    return veltrana::update::Settings{
        config.check,
        config.channel == platform::config::UpdateChannel::Beta ? veltrana::update::Channel::Beta
                                                                : veltrana::update::Channel::Stable};
}

}  // namespace veltrana::server::dispatch::update
