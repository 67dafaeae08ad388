/*
 * Tries the guard that lets one settings program run per folder, and the RaiseRequest that hands a
 * raise to a window loop. In the guard tests a second acquire on a private folder reaches the
 * first holder's listener, while a folder open to others gives no guard at all. The RaiseRequest
 * test uses no folder and counts wakes and takes separately.
 */
#include "veltrana-settings-ui/raise_request.hpp"
#include "veltrana-settings-ui/single_instance.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "veltrana-testing/scratch.hpp"

namespace veltrana::settings_ui {
namespace {

TEST(SingleInstance, SecondStartRaisesTheFirst) {
    veltrana::testing::ScratchDir dir;
    ::chmod(dir.path().c_str(), 0700);
    SingleInstance first = SingleInstance::acquire(dir.path());
    ASSERT_EQ(first.outcome(), SingleInstance::Outcome::First);
    // Atomic because this thread polls the count while the callback may add to it from another.
    std::atomic<int> raised{0};
    first.listen([&] { ++raised; });
    SingleInstance second = SingleInstance::acquire(dir.path());
    EXPECT_EQ(second.outcome(), SingleInstance::Outcome::Raised);
    EXPECT_FALSE(second.may_run());
    // Waits up to 100 rounds of 20 ms, about two seconds, and leaves at the first raise seen.
    for (int i = 0; i < 100 && raised.load() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(raised.load(), 1);
}

TEST(SingleInstance, AFolderOthersCanWriteIsNoGuard) {
    veltrana::testing::ScratchDir dir;
    ::chmod(dir.path().c_str(), 0777);
    SingleInstance s = SingleInstance::acquire(dir.path());
    EXPECT_EQ(s.outcome(), SingleInstance::Outcome::Unguarded);
    // Unguarded still permits running: the missing guard must not keep the program from starting.
    EXPECT_TRUE(s.may_run());
    ::chmod(dir.path().c_str(), 0700);
}

// A request becomes one Raise, asked for before or after the loop can be
// woken, and wakes the loop either way; a handle outliving its request is
// harmless.
TEST(RaiseRequest, OneRaisePerRequestAndAWakeEachTime) {
    auto request = std::make_unique<RaiseRequest>();
    const auto raise = request->handle();
    EXPECT_FALSE(request->take());
    raise();
    int wakes = 0;
    request->set_waker(std::make_shared<const std::function<void()>>([&] { ++wakes; }));
    // The raise made before any waker existed is still pending, so setting the waker calls it at
    // once.
    EXPECT_EQ(wakes, 1);
    const auto first = request->take();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->kind, tessaline::host::WindowRequest::Kind::Raise);
    EXPECT_FALSE(request->take());
    raise();
    raise();
    // One earlier wake plus two raises makes three, yet both raises merge into the single take
    // that follows.
    EXPECT_EQ(wakes, 3);
    EXPECT_TRUE(request->take());
    EXPECT_FALSE(request->take());
    request.reset();
    raise();
}

}  // namespace
}  // namespace veltrana::settings_ui
