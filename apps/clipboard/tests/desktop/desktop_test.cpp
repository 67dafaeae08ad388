/*
 * Checks what ties the clipboard program to the desktop: picking a monitor and its scale, the tray
 * icons and menu, the lookup of the settings program, and the autostart entry. Tests that touch
 * files work below a scratch folder, most of them naming subfolders that don't exist yet, so the
 * code has to create them. The menu texts follow a locale set through a free function, so a test
 * has to set it before it asks for labels.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "clipboard_app/system/autostart.hpp"
#include "clipboard_app/system/tray.hpp"
#include "tessaline-i18n/catalog.hpp"
#include "tessaline/host/screen_scale.hpp"
#include "veltrana-platform/screen/work_area.hpp"
#include "veltrana-base/file/read.hpp"
#include "veltrana-testing/scratch.hpp"

namespace veltrana::clipboard_app::system {
namespace {

namespace fs = std::filesystem;

// Flattens the menu to strings with "-" for a separator, so an index into the result is the
// position in the menu.
std::vector<std::string> labels(const tray::MenuFlags& flags) {
    std::vector<std::string> out;
    for (const auto& item : tray::menu(flags)) out.push_back(item.separator ? "-" : item.label);
    return out;
}

TEST(PanelPlacement, TheScaleOfTheMonitorUnderThePointer) {
    // A 1920 px monitor 508 mm wide is 96 DPI; a 3840 px one as wide 192.
    const std::vector<veltrana::platform::screen::ScreenRect> two{{0, 0, 1920, 1080}, {1920, 0, 5760, 2160}};
    // The rectangles are left, top, right, bottom: the second monitor starts at x = 1920 and is
    // 5760 - 1920 = 3840 pixels wide.
    EXPECT_EQ(platform::screen::monitor_at(two, 100, 100), 0u);
    EXPECT_EQ(platform::screen::monitor_at(two, 4000, 100), 1u);
    // A point on no monitor still gets one, here the second, which is the nearer.
    EXPECT_EQ(platform::screen::monitor_at(two, 9000, 9000), 1u);
    // A rectangle without area does not count as a monitor, so this equals having none.
    EXPECT_EQ(platform::screen::monitor_at({{0, 0, 0, 0}}, 0, 0), std::nullopt);
    EXPECT_EQ(platform::screen::monitor_at({}, 0, 0), std::nullopt);
    struct Case {
        std::string_view resources;
        std::int32_t pixels, millimetres;
        float scale;
    };
    // Without a desktop setting the DPI is pixels x 25.4 / millimetres: 2560 x 25.4 / 508 = 128,
    // and 128 / 96 = 1.333. With Xft.dpi the monitor's size is not needed, so 0 mm still gives 2.
    // The last row comes to about 24 DPI, a scale of 0.25, and is raised to 1.
    const Case cases[] = {
        {"", 1920, 508, 1.0f},
        {"", 3840, 508, 2.0f},
        {"", 2560, 508, 1.3333334f},
        // The desktop's setting holds for every monitor.
        {"Xft.antialias:\t1\nXft.dpi:\t144\n", 1920, 508, 1.5f},
        {"Xft.dpi:\t192\n", 3840, 0, 2.0f},
        // Never below 1; a monitor of unknown size is 1.
        {"Xft.dpi:\t72\n", 1920, 508, 1.0f},
        {"", 1920, 0, 1.0f},
        {"", 1920, 2000, 1.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(tessaline::host::scale_of_dpi(tessaline::host::dpi_from(c.resources, c.pixels, c.millimetres)), c.scale) << c.resources << c.pixels;
}

TEST(TrayIcon, ALightAndADarkPictureWrittenWhole) {
    EXPECT_EQ(tray::icon_name(false), "veltrana-clipboard-on-light");
    EXPECT_EQ(tray::icon_name(true), "veltrana-clipboard-on-dark");
    const std::string light = tray::icon_png(false), dark = tray::icon_png(true);
    ASSERT_FALSE(light.empty());
    EXPECT_NE(light, dark);
    veltrana::testing::ScratchDir dir;
    // Neither "cache" nor "tray-icons" exists, so write_icons has to make both.
    const fs::path folder = dir.path() / "cache" / "tray-icons";
    ASSERT_TRUE(tray::write_icons(folder));
    // The file must match the bytes in memory exactly. The second argument caps the read at 1 MiB.
    EXPECT_EQ(base::file::read_regular(folder / "veltrana-clipboard-on-light.png", 1 << 20).value(), light);
    EXPECT_EQ(base::file::read_regular(folder / "veltrana-clipboard-on-dark.png", 1 << 20).value(), dark);
    // Nothing is left beside them.
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++files;
    // Two icons and nothing more, so a temporary file left by the writing would show up here.
    EXPECT_EQ(files, 2u);
}

TEST(TrayMenu, EntriesFollowTheFlags) {
    tessaline::i18n::catalog::set_locale("zh-Hans");
    // The flags are, in order: managed, settings program found, paused, autostart on. Without the
    // second one the settings entry is left out.
    EXPECT_EQ(labels({false, true, false, false}),
              (std::vector<std::string>{"打开面板", "暂停记录", "设置", "开机启动", "-", "退出"}));
    // Managed: no autostart; paused and autostart carry their marks.
    EXPECT_EQ(labels({true, false, true, true}), (std::vector<std::string>{"打开面板", "✓ 暂停记录", "-", "退出"}));
    // No settings entry here, so autostart moves up to index 2, after the panel and pause entries.
    EXPECT_EQ(labels({false, false, false, true})[2], "✓ 开机启动");
    tessaline::i18n::catalog::set_locale("en");
    EXPECT_EQ(labels({false, false, false, false})[0], "Open panel");

    // Choices go by a fixed id and not by position: Quit is the sixth line of the full menu above,
    // separator included, yet its id is 5. Ids that belong to no entry, 0 among them, give None.
    EXPECT_EQ(tray::choice(2), tray::Choice::Pause);
    EXPECT_EQ(tray::choice(5), tray::Choice::Quit);
    EXPECT_EQ(tray::choice(100), tray::Choice::None);
    EXPECT_EQ(tray::choice(0), tray::Choice::None);
}

TEST(TrayMenu, SettingsProgramOnlyWhenItIsAFileBeside) {
    testing::ScratchDir dir;
    // This file is never created; the lookup needs the path just for its folder.
    const fs::path running = dir.path() / "veltrana-clipboard";
    EXPECT_FALSE(tray::settings_program(running));
    // A folder of the right name must not be taken for the program.
    fs::create_directory(dir.path() / "veltrana-settings");
    EXPECT_FALSE(tray::settings_program(running));
    // The folder has to go first, or the file of the same name could not be created.
    fs::remove(dir.path() / "veltrana-settings");
    std::ofstream(dir.path() / "veltrana-settings") << "#!/bin/sh\n";
    EXPECT_EQ(tray::settings_program(running), dir.path() / "veltrana-settings");
}

TEST(Autostart, EntryQuotesThePathAsDesktopEntriesWant) {
    const std::string plain = autostart::entry_text("/usr/bin/veltrana-clipboard");
    // The leading line feed in the pattern makes sure that Exec starts a line of its own.
    EXPECT_NE(plain.find("\nExec=\"/usr/bin/veltrana-clipboard\"\n"), std::string::npos) << plain;
    // Searching backwards from position 0 can match only at the very start, so this tests the
    // beginning of the text.
    EXPECT_EQ(plain.rfind("[Desktop Entry]\nType=Application\n", 0), 0u);
    // A quote, a dollar and a backslash in the path: escaped inside the
    // quotes, and the backslash doubled once more for the string value.
    const std::string odd = autostart::entry_text("/opt/my \"x\" $HOME\\bin/v");
    EXPECT_NE(odd.find("Exec=\"/opt/my \\\\\"x\\\\\" \\\\$HOME\\\\\\\\bin/v\"\n"), std::string::npos) << odd;
}

TEST(Autostart, OnWritesTheEntryOffRemovesIt) {
    testing::ScratchDir dir;
    const fs::path folder = dir.path() / "config" / "autostart";
    EXPECT_FALSE(autostart::is_on(folder));
    // Switching on creates the missing folders as well as the entry.
    ASSERT_TRUE(autostart::set(folder, true, "/usr/bin/veltrana-clipboard"));
    EXPECT_TRUE(autostart::is_on(folder));
    auto text = base::file::read_regular(folder / "veltrana-clipboard.desktop", 1 << 16);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, autostart::entry_text("/usr/bin/veltrana-clipboard"));
    // Written again in place of the old one, nothing left beside it.
    ASSERT_TRUE(autostart::set(folder, true, "/opt/v/veltrana-clipboard"));
    // Counts the folder's entries: a second file would mean that the old entry was kept or a
    // temporary one left.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    ASSERT_TRUE(autostart::set(folder, false, ""));
    EXPECT_FALSE(autostart::is_on(folder));
    // Switching off what is off is no failure.
    EXPECT_TRUE(autostart::set(folder, false, ""));
}

TEST(Autostart, FolderFollowsTheEnvironment) {
    testing::ScopedEnv env;
    env.set("XDG_CONFIG_HOME", "/home/u/conf").set("HOME", "/home/u");
    EXPECT_EQ(autostart::folder(), fs::path("/home/u/conf/autostart"));
    // The XDG base directory rules ask for absolute paths, so a relative value is ignored and
    // ".config" under HOME is used.
    env.set("XDG_CONFIG_HOME", "relative");
    EXPECT_EQ(autostart::folder(), fs::path("/home/u/.config/autostart"));
    // With neither variable there is nothing to derive a folder from, and the result is empty
    // instead of a guess.
    env.set("XDG_CONFIG_HOME", std::nullopt).set("HOME", std::nullopt);
    EXPECT_FALSE(autostart::folder());
}

}  // namespace
}  // namespace veltrana::clipboard_app::system
