#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>

#include "panel/shell.hpp"
#include "panel/window.hpp"
#include "veltrana-settings-ui/single_instance.hpp"
#include "veltrana-testing/scratch.hpp"

namespace veltrana::panel {
namespace {

// A second start of the program finds the first one's lock in the session's
// folder and asks it for its window: the window hands the host one Raise,
// and wakes its loop for it.
TEST(SecondStart, RaisesTheFirstWindowOnce) {
    veltrana::testing::ScratchDir dir;
    ::chmod(dir.path().c_str(), 0700);
    veltrana::testing::ScopedEnv env;
    env.set("XDG_RUNTIME_DIR", dir.path().string());
    const std::filesystem::path folder = instance_folder();
    EXPECT_EQ(folder, dir.path() / "VeltranaSettingsLegacy");

    LegacyWindow window{Settings{}, std::make_shared<MessageQueue>()};
    std::atomic<int> wakes{0};
    window.set_waker(std::make_shared<const std::function<void()>>([&] { ++wakes; }));
    EXPECT_FALSE(window.take_window_request());

    settings_ui::SingleInstance first = settings_ui::SingleInstance::acquire(folder);
    ASSERT_EQ(first.outcome(), settings_ui::SingleInstance::Outcome::First);
    first.listen(window.raise_handle());
    settings_ui::SingleInstance second = settings_ui::SingleInstance::acquire(instance_folder());
    EXPECT_EQ(second.outcome(), settings_ui::SingleInstance::Outcome::Raised);
    EXPECT_FALSE(second.may_run());

    std::optional<tessaline::host::WindowRequest> request;
    for (int i = 0; i < 100 && !request; ++i) {
        request = window.take_window_request();
        if (!request) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(request);
    EXPECT_EQ(request->kind, tessaline::host::WindowRequest::Kind::Raise);
    EXPECT_FALSE(window.take_window_request());
    EXPECT_GE(wakes.load(), 1);
}

}  // namespace
}  // namespace veltrana::panel
