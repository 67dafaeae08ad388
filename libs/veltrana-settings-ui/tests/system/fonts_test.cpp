#include <gtest/gtest.h>

#include <chrono>

#include "veltrana-settings-ui/linux_system.hpp"
#include "veltrana-settings-ui/system.hpp"

namespace veltrana::settings_ui {
namespace {

TEST(FontFamilies, MenuListIsSortedByBytesOnceEachWithoutHiddenFaces) {
    EXPECT_EQ(menu_family_names({"abc", "Noto Sans", ".SF NS", "Zapfino", "Noto Sans", "", "宋体", "DejaVu Sans"}),
              (std::vector<std::string>{"DejaVu Sans", "Noto Sans", "Zapfino", "abc", "宋体"}));
}

TEST(FontFamilies, TheSystemListIsAMenuList) {
    LinuxSystem system;
    const std::vector<std::string> names = system.font_families();
    EXPECT_EQ(menu_family_names(names), names);
}

TEST(Clock, DateTextNeverEndsTheProgram) {
    using clock = std::chrono::system_clock;
    EXPECT_EQ(date_text(clock::time_point{}).size(), 10u);
    // A time no calendar of the system can hold still gives a date.
    EXPECT_EQ(date_text(clock::time_point::max()).size(), 10u);
    EXPECT_EQ(date_text(clock::time_point::min()).size(), 10u);
}

// Only absolute paths and https pages reach xdg-open; a refused target is
// the library's own failure text, never a started program.
TEST(LinuxSystem, OpensOnlyPagesAndAbsolutePaths) {
    struct Case {
        std::string_view target;
        bool openable;
    };
    for (const Case& c : {Case{"https://veltrana.org/docs", true}, Case{"/home/u/logs", true},
                          Case{"http://example.com", false}, Case{"logs", false}, Case{"--help", false},
                          Case{"file:///etc/passwd", false}, Case{"", false}}) {
        EXPECT_EQ(openable_target(c.target), c.openable) << c.target;
    }
    const auto refused = LinuxSystem().open("--help");
    ASSERT_TRUE(refused);
    EXPECT_NE(refused->find("xdg-open"), std::string::npos) << *refused;
    EXPECT_NE(refused->find("--help"), std::string::npos) << *refused;
}

}  // namespace
}  // namespace veltrana::settings_ui
