// The IBus engine under a real IBus: each case runs a private session bus
// with its own IBus daemon, whose component path holds this build's
// component and nothing else, and a client written with IBus's own library
// (client.py beside this file) that types and reports what the engine
// showed and committed. The engine process is the real one, on private
// folders, started by the test.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "../../../windows/tsf/tests/support/engine_process.hpp"
#include "veltrana-testing/process.hpp"

namespace veltrana::ibus_host {
namespace {

namespace fs = std::filesystem;
using tsf::testing::EngineHome;
using tsf::testing::EngineProcess;

struct Report {
    int status = -1;
    std::vector<std::string> lines;
    std::string text;

    // The lines of one kind ("commit", "preedit", ...), without the kind.
    std::vector<std::string> of(std::string_view kind) const {
        std::vector<std::string> out;
        const std::string prefix = std::string(kind) + " ";
        for (const auto& line : lines) {
            if (line.starts_with(prefix)) out.push_back(line.substr(prefix.size()));
            if (line == kind) out.emplace_back();
        }
        return out;
    }
    // The lines after `mark <name>`.
    Report after(std::string_view mark) const {
        Report rest;
        rest.status = status;
        const auto at = std::find(lines.begin(), lines.end(), "mark " + std::string(mark));
        if (at != lines.end()) rest.lines.assign(at + 1, lines.end());
        return rest;
    }
    // The lines before `mark <name>`.
    Report before(std::string_view mark) const {
        Report head;
        head.status = status;
        const auto at = std::find(lines.begin(), lines.end(), "mark " + std::string(mark));
        head.lines.assign(lines.begin(), at);
        return head;
    }
    bool has(std::string_view line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }
};

class IbusSession : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        home_ = new EngineHome();
        engine_ = new EngineProcess();
        ASSERT_TRUE(engine_->wait_ready());
    }
    static void TearDownTestSuite() {
        delete engine_;
        engine_ = nullptr;
        delete home_;
        home_ = nullptr;
    }

    // Runs one scenario of the client in a session of its own; the whole
    // run is bounded by `timeout`.
    static Report run(std::string_view scenario, std::string_view more_components = {}) {
        return run_script("client.py", {std::string(scenario)}, more_components);
    }

    // Runs a script beside this file in a session bus of its own.
    // `more_components`: further component folders beside this build's.
    static Report run_script(std::string_view script, const std::vector<std::string>& script_args,
                             std::string_view more_components = {}) {
        std::vector<std::string> args = {"/usr/bin/timeout", "--kill-after=5", "150",
                                         "/usr/bin/dbus-run-session", "--", "/usr/bin/python3",
                                         std::string(VELTRANA_TEST_DIR) + "/" + std::string(script)};
        args.insert(args.end(), script_args.begin(), script_args.end());
        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string_view entry(*e);
            // No display and no bus of the user's session may be reached.
            if (entry.starts_with("DISPLAY=") || entry.starts_with("WAYLAND_DISPLAY=") ||
                entry.starts_with("DBUS_SESSION_BUS_ADDRESS=") || entry.starts_with("IBUS_")) {
                continue;
            }
            env.emplace_back(entry);
        }
        std::string components = VELTRANA_IBUS_COMPONENTS;
        if (!more_components.empty()) components += ":" + std::string(more_components);
        env.push_back("IBUS_COMPONENT_PATH=" + components);
        env.push_back("VELTRANA_ENGINE_PID=" + std::to_string(engine_->pid()));

        const auto run = testing::run_program(args, {.environment = std::move(env)});
        Report report;
        report.status = run.status;
        report.text = run.text;
        std::string_view rest(report.text);
        while (!rest.empty()) {
            const auto end = rest.find('\n');
            report.lines.emplace_back(rest.substr(0, end));
            if (end == std::string_view::npos) break;
            rest.remove_prefix(end + 1);
        }
        return report;
    }

    static EngineHome* home_;
    static EngineProcess* engine_;
};

EngineHome* IbusSession::home_ = nullptr;
EngineProcess* IbusSession::engine_ = nullptr;

TEST_F(IbusSession, TheHarnessSeesAPlainKeyboardEngineLetKeysThrough) {
    // IBus's own keyboard engines come with the system's components.
    const Report report = run("control", "/usr/share/ibus/component");
    ASSERT_EQ(report.status, 0) << report.text;
    EXPECT_TRUE(report.of("commit").empty()) << report.text;
    EXPECT_TRUE(report.has("handled a 0")) << report.text;
}

TEST_F(IbusSession, PinyinShowsItsPreeditAndSpaceCommitsTheSentence) {
    const Report report = run("type");
    ASSERT_EQ(report.status, 0) << report.text;
    // Every letter is the engine's, and the preedit follows them, underlined
    // and with the caret as IBus shows it.
    for (const char* letter : {"n", "i", "h", "a", "o"}) {
        EXPECT_TRUE(report.has(std::string("handled ") + letter + " 1")) << letter << "\n" << report.text;
    }
    const auto before_space = report.before("space").of("preedit");
    ASSERT_FALSE(before_space.empty()) << report.text;
    EXPECT_NE(before_space.back(), "") << report.text;
    EXPECT_EQ(report.after("space").of("commit"), std::vector<std::string>{"你好"}) << report.text;
    // The composition is gone once committed.
    const auto after = report.after("space").of("preedit");
    ASSERT_FALSE(after.empty()) << report.text;
    EXPECT_EQ(after.back(), "") << report.text;
}

TEST_F(IbusSession, AShiftTapSwitchesToEnglishAndBack) {
    const Report report = run("shift");
    ASSERT_EQ(report.status, 0) << report.text;
    const Report english = report.after("english");
    // English: the letters go to the application as they are.
    EXPECT_TRUE(english.has("handled a 0")) << report.text;
    EXPECT_TRUE(english.has("handled b 0")) << report.text;
    const Report chinese = report.after("chinese");
    EXPECT_TRUE(chinese.has("handled n 1")) << report.text;
    EXPECT_EQ(chinese.of("commit"), std::vector<std::string>{"你好"}) << report.text;
}

TEST_F(IbusSession, ADigitPicksThatRowOfTheLookupTable) {
    const Report report = run("digit");
    ASSERT_EQ(report.status, 0) << report.text;
    const auto before = report.before("digit").of("table");
    ASSERT_FALSE(before.empty()) << report.text;
    const std::string& shown = before.back();
    const auto bar = shown.find('|');
    ASSERT_NE(bar, std::string::npos) << report.text;
    const auto next = shown.find('|', bar + 1);
    const std::string second = shown.substr(bar + 1, next == std::string::npos ? std::string::npos : next - bar - 1);
    const Report picked = report.after("digit").before("space");
    EXPECT_TRUE(picked.has("handled 2 1")) << report.text;
    // The row picked stands first in the composition, in the preedit and
    // then in the commit.
    const auto preedits = picked.of("preedit");
    ASSERT_FALSE(preedits.empty()) << report.text;
    EXPECT_TRUE(preedits.back().starts_with(second)) << report.text;
    const auto commits = report.after("space").of("commit");
    ASSERT_EQ(commits.size(), 1u) << report.text;
    EXPECT_TRUE(commits.front().starts_with(second)) << report.text;
    EXPECT_TRUE(report.of("commit").size() == 1) << report.text;
}

TEST_F(IbusSession, AKeyPassesThroughWhileTheEngineHangsAndTypingResumesAfter) {
    const Report report = run("stall");
    ASSERT_EQ(report.status, 0) << report.text;
    // The key the hung engine could not answer reached the application.
    const Report stalled = report.after("stalled");
    EXPECT_TRUE(stalled.has("handled n 0")) << report.text;
    EXPECT_TRUE(report.after("resumed").has("handled n 1")) << report.text;
    EXPECT_EQ(report.after("resumed").of("commit").back(), "你好") << report.text;
}

TEST_F(IbusSession, IbusStartsTheProgramWhileTheEngineHangsAndTypingWorksOnceItAnswers) {
    const Report report = run("hung_start");
    ASSERT_EQ(report.status, 0) << report.text;
    EXPECT_TRUE(report.has("mark engine set")) << report.text;
    // The key typed meanwhile was answered (held for the engine or passed
    // through), and the next sentence is the engine's again.
    const Report meanwhile = report.after("engine set").before("resumed");
    EXPECT_EQ(meanwhile.of("handled").size(), 2u) << report.text;
    std::string committed;
    for (const auto& c : report.after("resumed").of("commit")) committed += c;
    EXPECT_NE(committed.find("你好"), std::string::npos) << report.text;
}

TEST_F(IbusSession, APasswordFieldKeepsItsKeysFromTheEngine) {
    const Report report = run("password");
    ASSERT_EQ(report.status, 0) << report.text;
    const Report password = report.after("password").before("free");
    EXPECT_TRUE(password.has("handled a 0")) << report.text;
    EXPECT_TRUE(password.has("handled b 0")) << report.text;
    EXPECT_TRUE(password.of("preedit").empty() || password.of("preedit").back().empty()) << report.text;
    EXPECT_TRUE(report.after("free").has("handled a 1")) << report.text;
}

// A real application: a GTK 3 entry on a virtual display, with GTK's own
// IBus input module, typed into with xdotool's key events.
TEST_F(IbusSession, AGtkEntryTypedIntoWithXdotoolHoldsTheCommittedText) {
    const Report report = run_script("desktop.py", {"n", "i", "h", "a", "o", "space", "--until", "你好"});
    ASSERT_EQ(report.status, 0) << report.text;
    const auto texts = report.of("text");
    ASSERT_FALSE(texts.empty()) << report.text;
    EXPECT_EQ(texts.back(), "你好") << report.text;
    // GTK shows the preedit inside the entry while it is composed; none of
    // it is left behind.
    EXPECT_TRUE(report.has("mark done")) << report.text;
}

}  // namespace
}  // namespace veltrana::ibus_host
