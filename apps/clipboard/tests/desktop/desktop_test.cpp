#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "clipboard_app/system/autostart.hpp"
#include "clipboard_app/system/tray.hpp"
#include "tessaline-i18n/catalog.hpp"
#include "veltrana-base/file/read.hpp"
#include "veltrana-testing/scratch.hpp"

namespace veltrana::clipboard_app::system {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> labels(const tray::MenuFlags& flags) {
    std::vector<std::string> out;
    for (const auto& item : tray::menu(flags)) out.push_back(item.separator ? "-" : item.label);
    return out;
}

TEST(TrayMenu, EntriesFollowTheFlags) {
    tessaline::i18n::catalog::set_locale("zh-Hans");
    EXPECT_EQ(labels({false, true, false, false}),
              (std::vector<std::string>{"打开面板", "暂停记录", "设置", "开机启动", "-", "退出"}));
    // Managed: no autostart; paused and autostart carry their marks.
    EXPECT_EQ(labels({true, false, true, true}), (std::vector<std::string>{"打开面板", "✓ 暂停记录", "-", "退出"}));
    EXPECT_EQ(labels({false, false, false, true})[2], "✓ 开机启动");
    tessaline::i18n::catalog::set_locale("en");
    EXPECT_EQ(labels({false, false, false, false})[0], "Open panel");

    EXPECT_EQ(tray::choice(2), tray::Choice::Pause);
    EXPECT_EQ(tray::choice(5), tray::Choice::Quit);
    EXPECT_EQ(tray::choice(100), tray::Choice::None);
    EXPECT_EQ(tray::choice(0), tray::Choice::None);
}

TEST(TrayMenu, SettingsProgramOnlyWhenItIsAFileBeside) {
    testing::ScratchDir dir;
    const fs::path running = dir.path() / "veltrana-clipboard";
    EXPECT_FALSE(tray::settings_program(running));
    fs::create_directory(dir.path() / "veltrana-settings");
    EXPECT_FALSE(tray::settings_program(running));
    fs::remove(dir.path() / "veltrana-settings");
    std::ofstream(dir.path() / "veltrana-settings") << "#!/bin/sh\n";
    EXPECT_EQ(tray::settings_program(running), dir.path() / "veltrana-settings");
}

TEST(Autostart, EntryQuotesThePathAsDesktopEntriesWant) {
    const std::string plain = autostart::entry_text("/usr/bin/veltrana-clipboard");
    EXPECT_NE(plain.find("\nExec=\"/usr/bin/veltrana-clipboard\"\n"), std::string::npos) << plain;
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
    ASSERT_TRUE(autostart::set(folder, true, "/usr/bin/veltrana-clipboard"));
    EXPECT_TRUE(autostart::is_on(folder));
    auto text = base::file::read_regular(folder / "veltrana-clipboard.desktop", 1 << 16);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, autostart::entry_text("/usr/bin/veltrana-clipboard"));
    // Written again in place of the old one, nothing left beside it.
    ASSERT_TRUE(autostart::set(folder, true, "/opt/v/veltrana-clipboard"));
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
    env.set("XDG_CONFIG_HOME", "relative");
    EXPECT_EQ(autostart::folder(), fs::path("/home/u/.config/autostart"));
    env.set("XDG_CONFIG_HOME", std::nullopt).set("HOME", std::nullopt);
    EXPECT_FALSE(autostart::folder());
}

}  // namespace
}  // namespace veltrana::clipboard_app::system
