/*
 * Tests the checker with a clock set by hand, a prepared fetch answer and a queue in place of
 * threads, but with a real state file in a scratch folder. Tests of the background path call
 * maybe_check, then look at the queue or run it with run_threads, so they control what happens
 * between the start and the end of a check. A stored state has to be written before the
 * UpdateChecker is built, because the file is read only in its constructor. The CheckNow tests
 * take the direct path and compare the outcome with the file.
 */
#include "veltrana-update/checker.hpp"

#include "veltrana-base/log/capture.hpp"
#include "veltrana-testing/scratch.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace veltrana::update {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// Far enough from 0 that a last_attempt of 0 lies well past the retry gap and that t0 - 100000
// does not wrap.
constexpr std::uint64_t t0 = 1'800'000'000;

Index index_with(std::string version, std::string channel = "stable") {
    // The asset has to equal update_platform and update_cpu, or newest_release would find nothing
    // to offer.
    return Index{1, {Release{std::move(version), "d", std::move(channel), {"n"}, {{"windows", "x86_64"}}}}};
}

// A clock the test moves, a fetch it answers, and threads started only
// when the test runs them.
struct Rig {
    testing::ScratchDir dir;
    // The "cache" folder is not created here, so the first write has to make it.
    fs::path path = dir / "cache" / "update.json";
    std::uint64_t now = t0;
    int fetches = 0;
    base::Result<Index, IndexError> answer = index_with("0.3.6");
    std::vector<std::function<void()>> threads;
    bool spawn_fails = false;
    testing::ScopedEnv env;

    // Cleared so that a value inherited from the surrounding environment cannot replace the
    // version a test passes in.
    Rig() { env.set("VELTRANA_UPDATE_VERSION", std::nullopt); }

    // The functions hold `this`, so the Rig must stay where it is and outlive every checker and
    // queued body made from it. It also means that changes to now, answer or spawn_fails reach
    // checkers already built.
    checker::Environment environment() {
        return checker::Environment{
            [this] { return now; },
            [this](std::string_view) {
                ++fetches;
                return answer;
            },
            [this](std::function<void()> body) {
                // Reports failure as start_detached does; the body is dropped without running.
                if (spawn_fails) return false;
                threads.push_back(std::move(body));
                return true;
            },
        };
    }

    void run_threads() {
        // Takes the queue out first, so a body that queued another would not change the list being
        // walked; the new one would wait for the next call.
        auto pending = std::move(threads);
        threads.clear();
        for (auto& body : pending) body();
    }

    // A failed ASSERT_TRUE leaves only store(), so the test goes on but is marked as failed.
    void store(UpdateState state) { ASSERT_TRUE(state::write(state, path)); }
};

const Settings stable{true, Channel::Stable};
const Settings beta{true, Channel::Beta};

TEST(UpdateChecker, FirstCallChecksAtOnceAndStoresTheResult) {
    Rig rig;
    UpdateChecker checker(rig.path, "0.3.5", rig.environment());
    checker.maybe_check(stable);
    ASSERT_EQ(rig.threads.size(), 1u);
    EXPECT_TRUE(checker.running());
    // While it runs, nothing else starts, even an hour on.
    rig.now += 7200;
    // Two hours is past the retry gap and nothing is stored yet, so only the running flag can hold
    // this call back.
    checker.maybe_check(stable);
    EXPECT_EQ(rig.threads.size(), 1u);
    // Moved between start and finish: the expected checked_at is t0 + 10, the time of the fetch,
    // not t0, when the check was queued.
    rig.now = t0 + 10;
    rig.run_threads();
    EXPECT_FALSE(checker.running());
    EXPECT_EQ(rig.fetches, 1);
    const UpdateState expected{t0 + 10, Channel::Stable, Available{"0.3.6", "stable", "d", {"n"}}};
    EXPECT_EQ(checker.state(), expected);
    EXPECT_EQ(parse_state_file(rig.path), expected);
    EXPECT_EQ(checker.available(stable)->version, "0.3.6");
}

TEST(UpdateChecker, FreshForADayAndAttemptsAnHourApart) {
    Rig rig;
    rig.store(UpdateState{t0, Channel::Stable, std::nullopt});
    UpdateChecker checker(rig.path, "0.3.5", rig.environment());
    // One second short of a day is still fresh; at exactly 86400 the `<` in maybe_check no longer
    // holds.
    rig.now = t0 + 86399;
    checker.maybe_check(stable);
    EXPECT_TRUE(rig.threads.empty());
    rig.now = t0 + 86400;
    checker.maybe_check(stable);
    ASSERT_EQ(rig.threads.size(), 1u);

    // Set after the check was queued but before it runs, so the queued body gets this error.
    rig.answer = base::err(IndexError::untrusted_signature());
    base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
    rig.run_threads();
    EXPECT_THAT(capture.text(), HasSubstr("检查更新失败"));
    // The failure keeps the old time, so the result stays stale and only last_attempt, now t0 +
    // 86400, delays the next try.
    EXPECT_EQ(checker.state().checked_at, t0);
    // 3599 seconds after the failed attempt is too soon, 3600 is enough.
    rig.now = t0 + 86400 + 3599;
    checker.maybe_check(stable);
    EXPECT_TRUE(rig.threads.empty());
    rig.now = t0 + 86400 + 3600;
    checker.maybe_check(stable);
    EXPECT_EQ(rig.threads.size(), 1u);
}

TEST(UpdateChecker, AnotherChannelMakesTheResultStale) {
    Rig rig;
    rig.store(UpdateState{t0, Channel::Beta, Available{"0.4.0-beta.1", "beta", "", {}}});
    UpdateChecker checker(rig.path, "0.3.5", rig.environment());
    // 0.4.0-beta.1 is newer than 0.3.5, so it is the label alone that hides it from the stable
    // channel.
    EXPECT_FALSE(checker.available(stable));
    EXPECT_EQ(checker.available(beta)->version, "0.4.0-beta.1");
    checker.maybe_check(beta);
    EXPECT_TRUE(rig.threads.empty());
    // The stored time is just as recent as for the beta call above; the differing channel is what
    // makes a check due.
    checker.maybe_check(stable);
    EXPECT_EQ(rig.threads.size(), 1u);
}

TEST(UpdateChecker, AClockSetBackKeepsTheResultFresh) {
    Rig rig;
    rig.store(UpdateState{t0, Channel::Stable, std::nullopt});
    UpdateChecker checker(rig.path, "0.3.5", rig.environment());
    // The stored time now lies 100000 seconds ahead. Its age counts as 0; a wrapped difference
    // would have started a check.
    rig.now = t0 - 100000;
    checker.maybe_check(stable);
    EXPECT_TRUE(rig.threads.empty());
}

TEST(UpdateChecker, OfferRules) {
    Rig rig;
    rig.store(UpdateState{t0, Channel::Stable, Available{"0.3.6", "stable", "", {}}});
    UpdateChecker checker(rig.path, "0.3.5", rig.environment());
    EXPECT_EQ(checker.available(stable)->version, "0.3.6");
    EXPECT_EQ(checker.available(beta)->version, "0.3.6");
    // Turning checks off hides an offer that is already stored, as well as stopping new checks.
    EXPECT_FALSE(checker.available(Settings{false, Channel::Stable}));
    checker.maybe_check(Settings{false, Channel::Stable});
    EXPECT_TRUE(rig.threads.empty());

    const Version current = *Version::parse("0.3.5");
    // The state an installed update leaves behind: the offer equals the running version and must
    // disappear.
    EXPECT_FALSE(checker::applicable_offer(UpdateState{0, {}, Available{"0.3.5", "stable", "", {}}}, current, true,
                                           Channel::Stable));
    EXPECT_FALSE(checker::applicable_offer(UpdateState{0, {}, Available{"junk", "stable", "", {}}}, current, true,
                                           Channel::Beta));
    const UpdateState beta_offer{0, {}, Available{"0.4.0", "beta", "", {}}};
    // One state judged under both channels, so the results differ only through the setting.
    EXPECT_FALSE(checker::applicable_offer(beta_offer, current, true, Channel::Stable));
    EXPECT_TRUE(checker::applicable_offer(beta_offer, current, true, Channel::Beta));
}

TEST(UpdateChecker, DevelopmentBuildsNeverCheck) {
    // The empty text does not parse and is treated like a development build, although "0.3.5" is
    // passed in.
    for (std::optional<std::string> version : {std::optional<std::string>("0.3.5-dev.1"), std::optional<std::string>("")}) {
        Rig rig;
        rig.env.set("VELTRANA_UPDATE_VERSION", version);
        // Newer, labelled stable and from no known channel: a released version would both show
        // this offer and start a check, so the version alone explains the results below.
        rig.store(UpdateState{0, std::nullopt, Available{"9.0.0", "stable", "", {}}});
        UpdateChecker checker(rig.path, "0.3.5", rig.environment());
        checker.maybe_check(stable);
        EXPECT_TRUE(rig.threads.empty());
        // Still 0 because spawn_check leaves before it records an attempt.
        EXPECT_EQ(checker.last_attempt(), 0u);
        EXPECT_FALSE(checker.available(stable));
    }
    Rig rig;
    // A pre-release whose first identifier does not begin with "dev" checks like a release.
    rig.env.set("VELTRANA_UPDATE_VERSION", "0.3.5-rc.1");
    UpdateChecker checker(rig.path, "0.3.5", rig.environment());
    checker.maybe_check(stable);
    EXPECT_EQ(rig.threads.size(), 1u);
}

TEST(UpdateChecker, AThreadThatCannotStartLeavesTheCheckerFree) {
    Rig rig;
    rig.spawn_fails = true;
    UpdateChecker checker(rig.path, "0.3.5", rig.environment());
    checker.maybe_check(stable);
    EXPECT_FALSE(checker.running());
    // The attempt is recorded although no thread started, so the next try waits out the retry gap;
    // hence the 3600 seconds below.
    EXPECT_EQ(checker.last_attempt(), t0);
    rig.spawn_fails = false;
    rig.now += 3600;
    checker.maybe_check(stable);
    EXPECT_EQ(rig.threads.size(), 1u);
}

TEST(CheckNow, OutcomesAndTheFile) {
    Rig rig;
    auto outcome = checker::check_now(rig.path, "0.3.5-dev", stable, rig.environment());
    EXPECT_TRUE(std::holds_alternative<checker::NotApplicable>(outcome));
    // Neither a fetch nor a file shows that the version was judged before anything else happened.
    EXPECT_EQ(rig.fetches, 0);
    EXPECT_FALSE(fs::exists(rig.path));

    // The prepared release is labelled "stable", which the beta channel accepts too, so 0.3.6 is
    // offered below.
    outcome = checker::check_now(rig.path, "0.3.5", beta, rig.environment());
    ASSERT_TRUE(std::holds_alternative<UpdateState>(outcome));
    EXPECT_EQ(std::get<UpdateState>(outcome).channel, Channel::Beta);
    EXPECT_EQ(parse_state_file(rig.path), std::get<UpdateState>(outcome));
    EXPECT_EQ(checker::available_from_state(std::get<UpdateState>(outcome), "0.3.5", beta)->version, "0.3.6");

    // An error from the fetch comes back unchanged as the outcome.
    rig.answer = base::err(IndexError::unsupported_schema(2));
    outcome = checker::check_now(rig.path, "0.3.5", beta, rig.environment());
    ASSERT_TRUE(std::holds_alternative<IndexError>(outcome));
    EXPECT_EQ(std::get<IndexError>(outcome).to_string(), "index schema 2 is not supported");
}

TEST(CheckNow, AStateThatCannotBeWrittenIsStillReturned) {
    Rig rig;
    fs::create_directories(rig.path);  // a folder where the file should be
    base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
    auto outcome = checker::check_now(rig.path, "0.3.5", stable, rig.environment());
    // The failed write shows up only in the log; the outcome is still a state, not an error.
    ASSERT_TRUE(std::holds_alternative<UpdateState>(outcome));
    EXPECT_THAT(capture.text(), HasSubstr("检查更新的结果没写进文件"));
}

}  // namespace
}  // namespace veltrana::update
