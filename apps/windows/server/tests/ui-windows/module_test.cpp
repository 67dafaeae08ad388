/*
 * Looks up the windows module linked into the test program and checks its error when no display is
 * named.
 */
#include "ui/module/windows_module.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

using veltrana::server::ui::EventSinks;
namespace module = veltrana::server::ui::module;

// A program linked with the windows finds them without a module file.
TEST(WindowsModule, AProgramLinkedWithTheWindowsUsesThem) {
    auto windows = module::windows_module();
    ASSERT_TRUE(windows) << windows.error();
    EXPECT_NE((*windows)->x11_windows, nullptr);
    EXPECT_NE((*windows)->run_theme_preview, nullptr);
}

TEST(WindowsModule, WithoutADisplayTheFactoryFailsAsTheDisplayWould) {
    const char* was = std::getenv("DISPLAY");
    // The value is copied because unsetenv may invalidate the pointer from getenv.
    const std::optional<std::string> saved = was != nullptr ? std::optional<std::string>(was) : std::nullopt;
    ::unsetenv("DISPLAY");
    auto made = module::x11_windows()(EventSinks{});
    // Restored before the assertions, since a failing ASSERT leaves the test at once.
    if (saved) ::setenv("DISPLAY", saved->c_str(), 1);
    ASSERT_FALSE(made);
    EXPECT_EQ(made.error(), "DISPLAY is not set");
}

}  // namespace
