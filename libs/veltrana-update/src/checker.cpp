/*
 * Decides when an update check runs, carries it out and turns the stored result into an offer. A
 * check fetches the index, picks the newest fitting release, writes the state file and returns the
 * state; check_now does this on the caller's thread, while UpdateChecker hands it to env_.spawn.
 * The checker and its background body share one block with the last state, guarded by a mutex, and
 * the running and last_attempt values, used without it. Offers are filtered anew on each request,
 * so changed settings count without another fetch.
 */
#include "veltrana-update/checker.hpp"

#include "veltrana-base/log/log.hpp"

#include <chrono>
#include <thread>

#define LOG_TARGET "veltrana_update::checker"

namespace veltrana::update {

namespace fs = std::filesystem;
namespace log = base::log;

namespace checker {

std::uint64_t now_seconds() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since).count();
    // A clock set before 1970 gives a negative count, which the cast would turn into a huge time.
    return seconds > 0 ? static_cast<std::uint64_t>(seconds) : 0;
}

namespace {

// Stops at 0 instead of wrapping: with now 100 and then 250, plain subtraction would give nearly
// 2^64, and a result stamped in the future would look stale.
std::uint64_t age(std::uint64_t now, std::uint64_t then) { return now > then ? now - then : 0; }

bool start_detached(std::function<void()> body) {
    try {
        // Nobody joins this thread, so the body must own whatever it uses. A thread that cannot
        // start throws system_error, reported as false so spawn_check can release its flag.
        std::thread(std::move(body)).detach();
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

}  // namespace

base::Result<UpdateState, IndexError> check(const fs::path& state_path, std::string_view version_text,
                                            const Version& current, std::string_view platform, std::string_view cpu,
                                            Channel channel, const Environment& env) {
    auto fetched = env.fetch(version_text);
    if (!fetched) return base::err(std::move(fetched).error());
    UpdateState state;
    // Read after the fetch returned, so the age does not include the download. A failed fetch has
    // already left and touches no file.
    state.checked_at = env.now();
    state.channel = channel;
    state.available = index::newest_release(*fetched, current, platform, cpu, channel);
    if (state.available) {
        VLOG_INFO(LOG_TARGET, "检查更新完成", log::field("channel", std::string(channel_name(channel))),
                  log::field("available", state.available->version));
    } else {
        VLOG_INFO(LOG_TARGET, "检查更新完成", log::field("channel", std::string(channel_name(channel))));
    }
    // A failed write loses only the stored copy; the caller still gets the state and can offer the
    // release.
    if (auto written = state::write(state, state_path); !written) {
        VLOG_WARN(LOG_TARGET, "检查更新的结果没写进文件", log::field("error", written.error()));
    }
    return state;
}

std::optional<Available> applicable_offer(const UpdateState& state, const Version& current, bool check,
                                          Channel channel) {
    // The state may date from other settings or from before an upgrade, so every condition is
    // tested again here. With 0.3.6 stored and 0.3.6 now running, the `<=` below drops the offer.
    if (!check || !state.available) return std::nullopt;
    if (channel == Channel::Stable && state.available->channel != "stable") return std::nullopt;
    auto version = Version::parse(state.available->version);
    if (!version || *version <= current) return std::nullopt;
    return state.available;
}

CheckOutcome check_now(const fs::path& state_path, std::string_view built_in, const Settings& settings,
                       const Environment& env) {
    const std::string text = version::current(built_in);
    auto current = version::checkable(text);
    // Leaves before the fetch, so a development build causes no request and no file.
    if (!current) return NotApplicable{};
    auto checked = check(state_path, text, *current, update_platform, update_cpu, settings.channel, env);
    if (!checked) return std::move(checked).error();
    return std::move(*checked);
}

std::optional<Available> available_from_state(const UpdateState& state, std::string_view built_in,
                                              const Settings& settings) {
    auto current = version::checkable(version::current(built_in));
    if (!current) return std::nullopt;
    return applicable_offer(state, *current, settings.check, settings.channel);
}

}  // namespace checker

// Members are initialised in the order the class declares them, so version_text_ must be declared
// before current_, which is parsed from it.
UpdateChecker::UpdateChecker(fs::path state_path, std::string_view built_in_version, checker::Environment env)
    : state_path_(std::move(state_path)),
      version_text_(version::current(built_in_version)),
      current_(version::checkable(version_text_)),
      env_(std::move(env)),
      shared_(std::make_shared<Shared>()) {
    if (!env_.now) env_.now = checker::now_seconds;
    if (!env_.fetch) env_.fetch = index::fetch_index;
    if (!env_.spawn) env_.spawn = checker::start_detached;
    shared_->state = parse_state_file(state_path_);
}

void UpdateChecker::maybe_check(const Settings& settings) {
    if (!settings.check) return;
    const std::uint64_t now = env_.now();
    {
        std::lock_guard lock(shared_->mutex);
        const UpdateState& s = shared_->state;
        // The default state has no channel, so it never counts as fresh and a first call goes on.
        if (s.channel && *s.channel == settings.channel && checker::age(now, s.checked_at) < fresh_seconds) return;
    }
    // Counts failed attempts too; without it, each call during an outage would start another
    // request.
    if (checker::age(now, shared_->last_attempt.load()) < retry_seconds) return;
    spawn_check(settings);
}

void UpdateChecker::spawn_check(const Settings& settings) {
    if (!current_) return;
    // Reads and sets the flag in one step, so of two callers at once only one goes on.
    if (shared_->running.exchange(true)) return;
    shared_->last_attempt.store(env_.now());
    // Everything is captured by value, including the shared block, so the body can finish after
    // the checker is destroyed.
    auto body = [shared = shared_, path = state_path_, text = version_text_, current = *current_,
                 channel = settings.channel, env = env_] {
        auto checked = checker::check(path, text, current, update_platform, update_cpu, channel, env);
        if (!checked) {
            VLOG_WARN(LOG_TARGET, "检查更新失败", log::field("error", checked.error().to_string()));
        } else {
            // Locked only for the move, so available() and state() do not wait for the network. A
            // failed check leaves the previous state in place.
            std::lock_guard lock(shared->mutex);
            shared->state = std::move(*checked);
        }
        // Cleared after the result is stored, so no second check starts in between.
        shared->running.store(false);
    };
    // A thread that never started would leave the flag set for good and no
    // check would ever run again.
    if (!env_.spawn(std::move(body))) shared_->running.store(false);
}

std::optional<Available> UpdateChecker::available(const Settings& settings) const {
    if (!current_) return std::nullopt;
    std::lock_guard lock(shared_->mutex);
    return checker::applicable_offer(shared_->state, *current_, settings.check, settings.channel);
}

UpdateState UpdateChecker::state() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->state;
}

}  // namespace veltrana::update
