#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fixture.hpp"
#include "panel/log_file.hpp"
#include "veltrana-platform/config/file.hpp"

namespace veltrana::panel::log_file {
namespace {

using ::testing::HasSubstr;

TEST(LogFile, LineLayout) {
    const LocalTime t{2025, 3, 7, 14, 5, 9, 42};
    EXPECT_EQ(format_line(t, "WARN", 4242, "保存 [general] page_size 失败: x"),
              "2025-03-07 14:05:09.042 WARN [pid 4242] 保存 [general] page_size 失败: x\n");
    EXPECT_EQ(format_line(LocalTime{2025, 3, 7, 0, 0, 1, 0}, "ERROR", 1, "m"), "2025-03-07 00:00:01.000 ERROR [pid 1] m\n");
    EXPECT_EQ(file_name(t), "settings.2025-03-07.log");
}

TEST(LogFile, LineBreaksCannotForgeLines) {
    const std::string line = format_line(LocalTime{}, "WARN", 1, "a\nb\r\n2025-01-01 00:00:00.000 ERROR [pid 9] fake\xE2\x80\xA8z");
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1);
    EXPECT_THAT(line, HasSubstr("a\\nb\\r\\n2025-01-01"));
    EXPECT_THAT(line, HasSubstr("fake\\u2028z"));
}

TEST(LogFile, RegisteredSecretsAreMasked) {
    platform::config::register_redacted_secret("sk-secret-log-test-99");
    EXPECT_THAT(format_line(LocalTime{}, "WARN", 1, "key sk-secret-log-test-99 refused"), HasSubstr("key *** refused"));
}

TEST(LogFile, DatesOfNames) {
    struct Case {
        const char* name;
        std::optional<std::uint32_t> day;
    };
    const std::uint32_t jan5 = day_number(2025, 1, 5);
    for (const Case& c : {Case{"settings.2025-01-05.log", jan5}, Case{"settings.2025-1-5.log", jan5},
                          Case{"settings.+2025-+1-+5.log", jan5}, Case{"settings.log", std::nullopt},
                          Case{"settings.2025-01-05.txt", std::nullopt}, Case{"settings.2025-01.log", std::nullopt},
                          Case{"settings.2025-13-01.log", std::nullopt}, Case{"settings.2025-01-00.log", std::nullopt},
                          Case{"settings-2025-01-05.log", std::nullopt}, Case{"server.2025-01-05.log", std::nullopt},
                          Case{"settings.2025-01-05-1.log", std::nullopt}, Case{"settings.-2025-01-05.log", day_number(-2025, 1, 5)},
                          Case{"settings.+-2025-01-05.log", std::nullopt}, Case{"settings.2025-01-32.log", std::nullopt},
                          Case{"settings.99999999999999999999-01-05.log", std::nullopt}}) {
        EXPECT_EQ(date_of_name(c.name, "settings"), c.day) << c.name;
    }
    EXPECT_EQ(day_number(1970, 1, 1), 0u);
    EXPECT_EQ(day_number(2000, 3, 1), 11017u);
}

TEST(LogFile, PruneKeepsTheLastSevenDaysAndForeignFiles) {
    veltrana::testing::ScratchDir dir;
    const std::uint32_t today = day_number(2025, 1, 12);
    const char* names[] = {"settings.2025-01-12.log", "settings.2025-01-06.log", "settings.2025-01-05.log",
                           "settings.2025-1-5.log",   "settings.2025-13-01.log", "settings.2026-01-01.log",
                           "server.2024-01-01.log",   "settings.log",            "settings.1969-12-31.log"};
    for (const char* n : names) veltrana::testing::write_text(dir / n, "x\n");
    prune(dir.path(), "settings", today, 7);
    for (const char* kept : {"settings.2025-01-12.log", "settings.2025-01-06.log", "settings.2025-13-01.log",
                             "settings.2026-01-01.log", "server.2024-01-01.log", "settings.log",
                             "settings.1969-12-31.log"}) {
        EXPECT_TRUE(std::filesystem::exists(dir / kept)) << kept;
    }
    for (const char* gone : {"settings.2025-01-05.log", "settings.2025-1-5.log"}) {
        EXPECT_FALSE(std::filesystem::exists(dir / gone)) << gone;
    }
}

TEST(LogFile, WritesIntoTheLocalLogFolder) {
    testing::Rig rig;
    warn("one\ntwo");
    error("三");
    const std::string log = rig.log();
    EXPECT_THAT(log, HasSubstr(" WARN [pid " + std::to_string(::getpid()) + "] one\\ntwo\n"));
    EXPECT_THAT(log, HasSubstr(" ERROR [pid "));
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(rig.log_folder(), ec)) {
        EXPECT_TRUE(e.path().filename().string().starts_with("settings.")) << e.path();
    }
}

TEST(LogFile, FolderDeletedDuringTheDayIsMadeAgain) {
    testing::Rig rig;
    warn("first");
    std::filesystem::remove_all(rig.log_folder());
    warn("second");
    EXPECT_THAT(rig.log(), HasSubstr("] second\n"));
}

TEST(LogFile, NoLocalFolderWritesNothing) {
    veltrana::testing::ScratchDir dir;
    veltrana::testing::ScopedEnv env;
    env.set("HOME", (dir / "home").string());
    for (const char* name : {"LOCALAPPDATA", "XDG_STATE_HOME"}) env.set(name, std::nullopt);
    env.set("HOME", std::nullopt);
    warn("nowhere");
    EXPECT_FALSE(std::filesystem::exists(dir / "home"));
}

}  // namespace
}  // namespace veltrana::panel::log_file
