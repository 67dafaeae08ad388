/*
 * Runs a release check on a detached thread and turns its outcome into one line of text, and reads
 * a stored offer back from the state file. start and stored_offer share the state path and the
 * mapping of the configuration to checker settings, so both judge an offer by the same channel.
 * The worker reaches the window only through the job's result slot and the waker.
 */
#include "jobs/update_check.hpp"

#include <system_error>
#include <thread>
#include <variant>

#include "settings/text.hpp"
#include "veltrana-base/log/log.hpp"
#include "veltrana-platform/user_dirs/user_dirs.hpp"
#include "veltrana-update/version.hpp"

#define LOG_TARGET "veltrana_settings::jobs::update_check"

namespace veltrana::settings::jobs::update_check {

namespace {

namespace fs = std::filesystem;
namespace log = base::log;

// Any channel other than Beta is checked as Stable.
update::Settings settings_of(const platform::config::UpdateConfig& config) {
    return {config.check,
            config.channel == platform::config::UpdateChannel::Beta ? update::Channel::Beta : update::Channel::Stable};
}

std::string outcome_text(const update::checker::CheckOutcome& outcome, std::string_view version,
                         const update::Settings& settings) {
    if (const auto* failed = std::get_if<update::IndexError>(&outcome)) {
        const std::string error = failed->to_string();
        VLOG_WARN(LOG_TARGET, "检查更新失败", log::field("error", error));
        return text("update.failed", {{"error", error}});
    }
    if (const auto* state = std::get_if<update::UpdateState>(&outcome)) {
        // A successful check does not by itself mean there is an update: the state is compared
        // with the running version and the settings, and without an offer the text says this
        // version is the latest.
        if (auto offer = update::checker::available_from_state(*state, version, settings)) {
            return text("update.available", {{"version", offer->version}});
        }
        return text("update.latest");
    }
    // What remains is neither an error nor a state and gets the development build text, the same
    // one start returns for such a build.
    return text("update.dev");
}

}  // namespace

std::optional<fs::path> state_path() {
    auto dirs = platform::UserDirs::locate();
    if (!dirs) return std::nullopt;
    return dirs->cache_dir() / "update.json";
}

std::optional<UpdateOffer> stored_offer(const platform::config::UpdateConfig& config, std::string_view version,
                                        const std::optional<fs::path>& state_file) {
    if (!state_file) return std::nullopt;
    const update::UpdateState state = update::parse_state_file(*state_file);
    auto offer = update::checker::available_from_state(state, version, settings_of(config));
    if (!offer) return std::nullopt;
    return UpdateOffer{offer->version, offer->notes};
}

std::optional<std::string> start(const std::shared_ptr<TextJob>& job, const platform::config::UpdateConfig& config,
                                 Waker waker, std::string_view version, std::optional<fs::path> state_file,
                                 update::checker::Environment env) {
    // Tested first, so a second call during a check returns no text, just like a successful start.
    if (job->running) return std::nullopt;
    if (update::version::is_dev_build(version)) return text("update.dev");
    if (!state_file) return text("common.no_data_dir");
    // Set before the thread exists, so that a further call cannot start a second check; the catch
    // below takes it back when no thread could be created.
    job->running = true;
    try {
        // The thread is detached and may outlive this call, so it owns all it uses: the version is
        // copied out of its view, the settings are built beforehand, and the shared pointer keeps
        // the job alive.
        std::thread([job, waker = std::move(waker), path = std::move(*state_file), version = std::string(version),
                     settings = settings_of(config), env = std::move(env)] {
            const auto outcome = update::checker::check_now(path, version, settings, env);
            // The result is stored before the waker runs, so the woken window finds it in the
            // slot.
            job->result.put(outcome_text(outcome, version, settings));
            if (waker) waker();
        }).detach();
    } catch (const std::system_error& e) {
        job->running = false;
        return text("update.failed", {{"error", e.what()}});
    }
    return std::nullopt;
}

}  // namespace veltrana::settings::jobs::update_check
