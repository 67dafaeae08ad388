#pragma once
// Shared set-up of the log tests: a manual clock at a fixed instant, every
// level enabled, no secrets, and the lines caught instead of printed.

#include "veltrana-base/clock/clock.hpp"
#include "veltrana-base/log/capture.hpp"
#include "veltrana-base/log/log.hpp"
#include "veltrana-base/log/secrets.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace veltrana::base::log::testing {

using namespace std::chrono_literals;
namespace clock = veltrana::base::clock;
namespace log = veltrana::base::log;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;

// 2026-12-21T20:31:00.123456Z
inline const clock::WallTime test_instant =
    std::chrono::sys_days{std::chrono::year{2026} / 12 / 21} + 20h + 31min + 123456us;
inline constexpr std::string_view test_stamp = "2026-12-21T20:31:00.123456Z";

class LogTest : public ::testing::Test {
protected:
    LogTest() {
        set_filter(Filter(Level::Trace));
        clear_secrets();
    }
    ~LogTest() override {
        set_filter(Filter());
        clear_secrets();
    }

    clock::ManualClock clock{test_instant};
    clock::ScopedOverride use_clock{clock};
    ScopedCapture capture{ScopedCapture::Others::Mute};
};

}  // namespace veltrana::base::log::testing
