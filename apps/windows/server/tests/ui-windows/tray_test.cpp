// The engine's tray icon: its two pictures, the icon file replaced only
// when it differs, and no tray (once logged) where nothing takes it.

#include "ui/tray/engine_tray.hpp"

#include "veltrana-testing/scratch.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace veltrana::server::ui::tray {
namespace {

TEST(EngineTray, TheIconFollowsThePanelAndIsReplacedOnlyWhenItDiffers) {
    EXPECT_NE(icon_png(true), icon_png(false));
    testing::ScratchDir dir;
    const auto folder = dir / "icons";
    ASSERT_TRUE(write_icon(folder, true));
    const auto file = folder / "veltrana-on-dark.png";
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(testing::read_text(file), icon_png(true));
    const auto written = std::filesystem::last_write_time(file);
    // Moving the file's time back an hour makes a rewrite visible: a second write would stamp it
    // with the current time, while two writes in quick succession could otherwise carry equal
    // times.
    std::filesystem::last_write_time(file, written - std::chrono::hours(1));
    ASSERT_TRUE(write_icon(folder, true));
    EXPECT_EQ(std::filesystem::last_write_time(file), written - std::chrono::hours(1)) << "the same bytes stay";
    // The other picture goes under its own name, so a change of panel means a different file as
    // well as different bytes.
    ASSERT_TRUE(write_icon(folder, false));
    EXPECT_EQ(testing::read_text(folder / "veltrana-on-light.png"), icon_png(false));
}

TEST(EngineTray, WithoutAWatcherThereIsNoTray) {
    int starts = 0;
    tessaline::TraySpec seen;
    // The last argument stands in for the real tray start. It copies out the spec before failing,
    // so the name and menu can be checked although no tray comes up. The error ends as a null
    // pointer, and the count of 1 shows that start does not try again.
    auto tray = EngineTray::start(std::nullopt, false, {},
                                  [&](tessaline::TraySpec spec, tessaline::TrayEvents)
                                      -> base::Result<std::unique_ptr<tessaline::Tray>, std::string> {
                                      ++starts;
                                      seen = std::move(spec);
                                      return base::err(std::string("no tray watcher on the session bus"));
                                  });
    EXPECT_EQ(tray, nullptr);
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(seen.icon_name, "veltrana-on-light");
    // An assertion that stops the test, since the lines below index into the menu.
    ASSERT_EQ(seen.menu.size(), 4u);
    EXPECT_EQ(seen.menu[0].label, "设置");
    EXPECT_TRUE(seen.menu[2].separator);
}

}  // namespace
}  // namespace veltrana::server::ui::tray
