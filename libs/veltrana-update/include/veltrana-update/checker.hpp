#pragma once
// When to look for a newer release, the check on a background thread, and
// whether a release is to be offered now. maybe_check runs about once a
// second on the engine's worker loop: one clock read, one short lock and a
// few comparisons; the network and the file are touched only by the check.

#include "veltrana-update/index.hpp"
#include "veltrana-update/state.hpp"
#include "veltrana-update/version.hpp"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace veltrana::update {

inline constexpr std::string_view update_platform = "windows";
inline constexpr std::string_view update_cpu = "x86_64";
inline constexpr std::uint64_t fresh_seconds = 86400;
inline constexpr std::uint64_t retry_seconds = 3600;

namespace checker {

// Seconds since 1970; 0 before it.
std::uint64_t now_seconds();

// What a check needs from outside: the clock, the index fetch and the way a
// thread is started. Tests give their own; the defaults are the system's.
struct Environment {
    std::function<std::uint64_t()> now = now_seconds;
    std::function<base::Result<Index, IndexError>(std::string_view version)> fetch = index::fetch_index;
    // False when no thread could be started.
    std::function<bool(std::function<void()>)> spawn;
};

// Fetches and verifies the index, picks the offer and writes the state
// file (a failed write is warned about; the new state is returned anyway).
base::Result<UpdateState, IndexError> check(const std::filesystem::path& state_path, std::string_view version_text,
                                            const Version& current, std::string_view platform, std::string_view cpu,
                                            Channel channel, const Environment& env = {});

// The state's offer when checks are on, its label suits the channel and it
// is newer than the running version.
std::optional<Available> applicable_offer(const UpdateState& state, const Version& current, bool check,
                                          Channel channel);

struct NotApplicable {};
using CheckOutcome = std::variant<UpdateState, IndexError, NotApplicable>;

// The settings application's check on request: no schedule, no running
// flag; not applicable for a development build.
CheckOutcome check_now(const std::filesystem::path& state_path, std::string_view built_in, const Settings& settings,
                       const Environment& env = {});

std::optional<Available> available_from_state(const UpdateState& state, std::string_view built_in,
                                              const Settings& settings);

}  // namespace checker

class UpdateChecker {
public:
    UpdateChecker(std::filesystem::path state_path, std::string_view built_in_version,
                  checker::Environment env = {});

    // Starts a background check unless one runs, the stored result for the
    // channel is less than a day old or the last attempt is less than an
    // hour old.
    void maybe_check(const Settings& settings);
    // The start step of maybe_check.
    void spawn_check(const Settings& settings);
    std::optional<Available> available(const Settings& settings) const;

    UpdateState state() const;
    bool running() const { return shared_->running.load(); }
    std::uint64_t last_attempt() const { return shared_->last_attempt.load(); }
    const std::string& version_text() const { return version_text_; }

private:
    struct Shared {
        mutable std::mutex mutex;
        UpdateState state;
        std::atomic<bool> running{false};
        std::atomic<std::uint64_t> last_attempt{0};
    };

    std::filesystem::path state_path_;
    std::string version_text_;
    std::optional<Version> current_;
    checker::Environment env_;
    // Shared with the check thread; a moved checker keeps it.
    std::shared_ptr<Shared> shared_;
};

}  // namespace veltrana::update
