/*
 * Checks how font family names are filtered and ordered for the menu, and that the Linux system's
 * own list already has that form.
 */
#include <gtest/gtest.h>

#include "settings/linux_system.hpp"
#include "settings/system.hpp"

namespace veltrana::settings {
namespace {

TEST(FontFamilies, MenuListIsSortedByBytesOnceEachWithoutHiddenFaces) {
    // Byte order puts capitals before small letters, so Zapfino precedes abc, and Chinese comes
    // last. The empty name is dropped.
    EXPECT_EQ(menu_family_names({"abc", "Noto Sans", ".SF NS", "Zapfino", "Noto Sans", "", "宋体", "DejaVu Sans"}),
              (std::vector<std::string>{"DejaVu Sans", "Noto Sans", "Zapfino", "abc", "宋体"}));
}

TEST(FontFamilies, TheSystemListIsAMenuList) {
    LinuxSystem system;
    const std::vector<std::string> names = system.font_families();
    EXPECT_EQ(menu_family_names(names), names);
}

}  // namespace
}  // namespace veltrana::settings
