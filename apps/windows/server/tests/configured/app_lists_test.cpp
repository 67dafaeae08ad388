// The per-application lists of [apps] name Windows programs ("code.exe");
// the same entries hold for the program as other systems name it ("code").
// Seen as the text service sees it: the settings a new session is opened
// with, and English candidates while typing in English mode.

#include "desk.hpp"

#include <gtest/gtest.h>

namespace veltrana::server {
namespace {

using namespace test_support;

struct AppCase {
    std::string_view app;
    std::string_view lists;  // the [apps] section, or empty for the defaults
    bool english;
};

// The defaults list "firefox.exe", "notepad.exe", "WINWORD.EXE", ...
const AppCase app_cases[] = {
    {"firefox", "", true},
    {"firefox.exe", "", true},
    {"FireFox", "", true},
    {"winword", "", true},
    {"firefox.exe.bak", "", false},
    {"firefo", "", false},
    {"vim", "", false},
    {"code", "english_candidates_on = [\"*\"]\nenglish_candidates_off = [\"code.exe\"]\n", false},
    {"code.exe", "english_candidates_on = [\"*\"]\nenglish_candidates_off = [\"code\"]\n", false},
    {"code", "english_candidates_on = [\"Code.EXE\"]\n", true},
    {"codex", "english_candidates_on = [\"code.exe\"]\n", false},
    {"code", "english_candidates_on = [\"code.*\"]\n", false},
};

TEST(AppLists, AnEntryMatchesTheProgramWithOrWithoutItsExeSuffix) {
    for (const AppCase& c : app_cases) {
        SCOPED_TRACE(std::string(c.app) + " with " + std::string(c.lists));
        Home home;
        std::string config = "[general]\nenglish_candidates = true\n";
        if (!c.lists.empty()) config += "[apps]\n" + std::string(c.lists);
        testing::write_text(home.config(), config);
        Server server(home);
        Client client(connect_when_ready(server, home.socket()));
        const auto opened = variant(client.ask(ClientMessage{protocol::OpenSession{1, std::string(c.app), 9}}),
                                    "SessionOpened");
        ASSERT_TRUE(opened.is_object());
        EXPECT_EQ(opened["input"]["english_candidates"], c.english) << opened.dump();
        EXPECT_EQ(server.stop(), 0);
    }
}

TEST(AppLists, EnglishModeOffersEnglishWordsInAProgramNamedWithoutExe) {
    Desk desk;
    if (!desk.install_generated_data()) GTEST_SKIP() << "this checkout has no generated data";
    testing::write_text(desk.home.config(), "[general]\nenglish_candidates = true\n");
    desk.server.emplace(desk.home);
    const int fd = connect_when_ready(*desk.server, desk.home.socket());
    ASSERT_GE(fd, 0);
    desk.client.emplace(fd);
    ASSERT_TRUE(variant(desk.client->ask(ClientMessage{protocol::OpenSession{1, std::string("firefox"), 9}}),
                        "SessionOpened")
                    .is_object());
    const Screen shown = type_in_english_mode(desk, "hello");
    ASSERT_TRUE(shown.answered);
    EXPECT_FALSE(shown.candidates.empty()) << "no English candidates for hello";
    EXPECT_EQ(desk.server->stop(), 0);
}

}  // namespace
}  // namespace veltrana::server
