#pragma once
// The about page's "Check now": one release check on a thread of its own
// with the release checker, reported as one line under "update".

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "settings/jobs.hpp"
#include "veltrana-platform/config/update.hpp"
#include "veltrana-update/checker.hpp"

namespace veltrana::settings::jobs::update_check {

// update.json in the local cache folder; none without user folders.
std::optional<std::filesystem::path> state_path();

// The newer release the state file offers to this version under these
// settings; none for a missing or unreadable file or nothing newer.
std::optional<UpdateOffer> stored_offer(const platform::config::UpdateConfig& config, std::string_view version,
                                        const std::optional<std::filesystem::path>& state_file = state_path());

// The notice text when no check starts: a development build is never
// checked, and without user folders there is nowhere to keep the result.
// Starts nothing while a check runs. `env` replaces the network in tests.
std::optional<std::string> start(const std::shared_ptr<TextJob>& job, const platform::config::UpdateConfig& config,
                                 Waker waker, std::string_view version,
                                 std::optional<std::filesystem::path> state_file = state_path(),
                                 update::checker::Environment env = {});

}  // namespace veltrana::settings::jobs::update_check
