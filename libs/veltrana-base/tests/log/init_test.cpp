/*
 * Starts logging with different options and checks the filter it ends up with and what happens
 * when its guards go away. The filter comes from an environment variable, or from the fallback in
 * the options if the variable gives nothing valid. Environment, filter and sinks are shared by the
 * process, so the fixture undoes what its tests change.
 */
#include "veltrana-base/log/init.hpp"

#include "support.hpp"

#include <cstdlib>

namespace {

using namespace veltrana::base::log::testing;

// A name used only here, so a variable set for real logging does not affect the tests.
constexpr const char* variable = "VELTRANA_LOG_INIT_TEST";

class InitTest : public ::testing::Test {
protected:
    ~InitTest() override {
        ::unsetenv(variable);
        // init replaced the process-wide filter, so the default one is put back for later tests.
        log::set_filter(log::Filter());
    }

    static log::Options options(std::string fallback = "info") {
        log::Options o;
        o.console = log::Console::None;
        o.filter_env = variable;
        o.default_filter = std::move(fallback);
        return o;
    }

    // Must stay above use_clock, which refers to it: members are destroyed in reverse, so the
    // override ends first.
    clock::ManualClock clock{test_instant};
    clock::ScopedOverride use_clock{clock};
};

TEST_F(InitTest, FilterFromTheEnvironment) {
    struct Case {
        const char* env;  // null: unset
        const char* fallback;
        log::Level core;
        log::Level other;
        std::size_t warnings;
    };
    // An empty variable counts as unset and gives no warning. One valid directive is enough to set
    // the fallback aside: "veltrana_core=loud,error" gives Error, not debug.
    const Case cases[] = {
        {nullptr, "info", log::Level::Info, log::Level::Info, 0},
        {nullptr, "debug", log::Level::Debug, log::Level::Debug, 0},
        {"", "debug", log::Level::Debug, log::Level::Debug, 0},
        {"warn,veltrana_core=trace", "debug", log::Level::Trace, log::Level::Warn, 0},
        {"veltrana_core=loud,error", "debug", log::Level::Error, log::Level::Error, 1},
        // Nothing valid in the variable: the fallback, and a warning.
        {"veltrana_core=loud", "debug", log::Level::Debug, log::Level::Debug, 1},
    };
    for (const Case& c : cases) {
        if (c.env != nullptr) {
            ::setenv(variable, c.env, 1);
        } else {
            ::unsetenv(variable);
        }
        // Has to exist before init, which logs the warnings about bad directives itself.
        log::ScopedCapture capture;
        auto guard = log::init(options(c.fallback));
        auto filter = log::current_filter();
        EXPECT_EQ(filter->level_for("veltrana_core::engine"), c.core) << (c.env ? c.env : "(unset)");
        EXPECT_EQ(filter->level_for("veltrana_platform"), c.other) << (c.env ? c.env : "(unset)");
        auto lines = capture.lines();
        EXPECT_EQ(lines.size(), c.warnings);
        for (const std::string& line : lines) {
            EXPECT_THAT(line, EndsWith("  WARN veltrana_base::log: ignoring an invalid log filter directive "
                                       "directive=\"veltrana_core=loud\" reason=unknown level"));
        }
    }
}

TEST_F(InitTest, LatestGuardRestoresTheDefaultSinks) {
    log::ScopedCapture capture(log::ScopedCapture::Others::Mute);
    auto first = log::init(options());
    auto second = log::init(options());
    { auto gone = std::move(first); }  // an older guard only flushes
    VLOG_INFO("t", "still here");
    // Replacing the latest guard with an empty one ends it here, and events must still be logged
    // afterwards.
    second = log::Guard();
    VLOG_INFO("t", "back on stderr");
    EXPECT_THAT(capture.lines(), ElementsAre(EndsWith("INFO t: still here"), EndsWith("INFO t: back on stderr")));
}

}  // namespace
