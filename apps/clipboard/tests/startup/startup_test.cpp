/*
 * Checks the way from the command line to a running clipboard: the parsing of arguments, the order
 * in which clipboard_main takes its decisions, and the polling of a settings file that changes.
 * Rig replaces the outside effects with hooks that count or record, and keeps the config and
 * database paths in a scratch folder, so a test can tell how far a start got. The reload test uses
 * a real file and sets its modification time by hand, because that time decides whether the file
 * is read.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "clipboard_app/command_line.hpp"
#include "clipboard_app/settings_reload.hpp"
#include "clipboard_app/startup.hpp"
#include "veltrana-testing/scratch.hpp"

namespace veltrana::clipboard_app {
namespace {

using clipboard::PanelEdge;
namespace fs = std::filesystem;

// Takes a vector so that tests can pass a braced list; the views point at string literals, which
// outlive the call.
base::Result<CommandLine, std::string> parse(std::vector<std::string_view> args) { return parse_command_line(args); }

TEST(CommandLine, OptionsAndTheirErrors) {
    struct Case {
        std::vector<std::string_view> args;
        std::string error;  // empty: accepted
    };
    // Values are matched exactly, so "Dark" is refused, and a missing value gives the same message
    // as a wrong one. Parsing ends at the first bad argument: "--bogus" is named although "--neon"
    // follows it.
    const std::vector<Case> cases = {
        {{}, ""},
        {{"--edge", "left"}, ""},
        {{"--edge", "middle"}, "--edge expects top, bottom, left or right"},
        {{"--edge"}, "--edge expects top, bottom, left or right"},
        {{"--theme", "Dark"}, "--theme expects light or dark"},
        {{"--theme"}, "--theme expects light or dark"},
        {{"--config"}, "--config expects a path"},
        {{"--data"}, "--data expects a path"},
        {{"--bogus", "--neon"}, "unknown argument: --bogus"},
        {{"--managed", "--clear"}, ""},
        {{"\xff"}, "argument is not valid UTF-8"},
    };
    for (const Case& c : cases) {
        auto line = parse(c.args);
        if (c.error.empty()) {
            // The first case has no arguments, so args[0] may not be read for it.
            EXPECT_TRUE(line) << (c.args.empty() ? "" : c.args[0]);
        } else {
            ASSERT_FALSE(line) << c.error;
            EXPECT_EQ(line.error(), c.error);
        }
    }
}

TEST(CommandLine, ValuesTakeTheNextArgumentAndRepeatsReplace) {
    auto line = parse({"--config", "--managed", "--edge", "top", "--edge", "right", "--theme", "dark"});
    ASSERT_TRUE(line);
    // "--config" takes whatever comes next, even something that looks like an option. That is why
    // managed stays false below.
    EXPECT_EQ(line->config, fs::path("--managed"));
    EXPECT_FALSE(line->managed);
    EXPECT_EQ(line->edge, PanelEdge::Right);
    EXPECT_EQ(line->theme, ThemeOverride::Dark);
}

TEST(CommandLine, NeonStopsTheReading) {
    struct Case {
        std::vector<std::string_view> args;
        bool success;
        bool clear;
    };
    // A missing or wrong value for "--neon" is no parse error; it gives success == false. In the
    // fourth row "--clear" is consumed as that value, so clear stays false. In the last row clear
    // was set before "--neon", and "--bogus" after it is never looked at.
    for (const Case& c : std::vector<Case>{{{"--neon", "ok"}, true, false},
                                           {{"--neon"}, false, false},
                                           {{"--neon", "OK"}, false, false},
                                           {{"--neon", "--clear"}, false, false},
                                           {{"--clear", "--neon", "ok", "--bogus"}, true, true}}) {
        auto line = parse(c.args);
        ASSERT_TRUE(line);
        EXPECT_EQ(line->neon_success, c.success);
        EXPECT_EQ(line->clear, c.clear);
    }
}

// Start-up with every outside effect recorded.
struct Rig {
    testing::ScratchDir dir;
    // Built from dir, so dir has to be declared first. Only paths are set here; the folders appear
    // when config() or the start-up creates them.
    StartupEnvironment environment{dir.path() / "roaming" / "config.toml", dir.path() / "local"};
    // Counts the calls of the instance check, so 0 proves that a start ended before reaching it.
    int acquired = 0;
    bool instance_free = true;
    int ran = 0;
    // Empty until the demo hook runs, which keeps "not run" apart from "run with false".
    std::optional<bool> neon;
    std::string errors;
    std::optional<RunInput> run_input;
    base::Result<void, std::string> run_result{};

    // The hooks capture this, so the rig must stay where it is for as long as they can be called.
    StartupHooks hooks() {
        StartupHooks h;
        h.neon_demo = [this](bool success) { neon = success; };
        h.acquire_instance = [this] {
            ++acquired;
            return instance_free;
        };
        // Does nothing, so a start here leaves the locale alone for the other tests of the
        // process.
        h.set_locale = [](const std::string&) {};
        h.run = [this](RunInput input) {
            ++ran;
            run_input.emplace(std::move(input));
            return run_result;
        };
        h.now_ms = [] { return std::int64_t{1'700'000'000'000}; };
        // Appends, so the comparisons below cover everything written since the rig was made.
        h.write_error = [this](std::string_view text) { errors += text; };
        return h;
    }
    int start(std::vector<std::string_view> args) { return clipboard_main(args, environment, hooks()); }
    void config(const std::string& text) {
        // An ofstream creates no folders, so the parent has to exist first. The temporary stream
        // closes at the end of its statement, and the text is on disk before start() reads it.
        fs::create_directories(environment.config_path->parent_path());
        std::ofstream(*environment.config_path) << text;
    }
    fs::path database() const { return default_database(*environment.local_dir); }
};

TEST(Startup, DefaultsRunWithTheDatabaseUnderTheLocalFolder) {
    Rig rig;
    EXPECT_EQ(rig.start({}), 0);
    EXPECT_EQ(rig.ran, 1);
    ASSERT_TRUE(rig.run_input);
    EXPECT_EQ(rig.run_input->database, rig.dir.path() / "local" / "clipboard" / "history.db");
    // The run hook only records its input, so the file must have been created before the hook was
    // called.
    EXPECT_TRUE(fs::exists(rig.run_input->database));
    EXPECT_EQ(rig.run_input->listener.settings, clipboard::ClipboardSettings::defaults());
    EXPECT_FALSE(rig.run_input->listener.managed);
}

TEST(Startup, DataFolderIsCreatedAndBrokenConfigGivesDefaults) {
    Rig rig;
    // The unclosed bracket makes the file invalid TOML. The start still succeeds, with the default
    // settings.
    rig.config("this is [not toml");
    const fs::path data = rig.dir.path() / "new" / "folder" / "h.db";
    EXPECT_EQ(rig.start({"--data", data.string()}), 0);
    EXPECT_TRUE(fs::exists(data));
    ASSERT_TRUE(rig.run_input);
    EXPECT_EQ(rig.run_input->listener.settings, clipboard::ClipboardSettings::defaults());
}

TEST(Startup, MissingLocalFolderFailsEvenWithData) {
    Rig rig;
    // The folder is required even when "--data" places the database elsewhere and nothing would be
    // stored in it.
    rig.environment.local_dir.reset();
    EXPECT_EQ(rig.start({"--data", (rig.dir.path() / "h.db").string()}), 1);
    EXPECT_EQ(rig.errors, "Error: \"LOCALAPPDATA is not set\"\n");
    EXPECT_EQ(rig.ran, 0);
}

TEST(Startup, BadArgumentsFailBeforeAnythingElse) {
    Rig rig;
    EXPECT_EQ(rig.start({"--bogus", "--neon"}), 1);
    EXPECT_EQ(rig.errors, "Error: \"unknown argument: --bogus\"\n");
    EXPECT_FALSE(rig.neon);
    EXPECT_EQ(rig.acquired, 0);
}

TEST(Startup, NeonRunsAloneAndConsumesItsValue) {
    Rig rig;
    EXPECT_EQ(rig.start({"--neon", "--clear"}), 0);
    // An empty optional is not equal to false, so this also proves that the demo ran.
    EXPECT_EQ(rig.neon, false);
    EXPECT_EQ(rig.acquired, 0);
    EXPECT_FALSE(fs::exists(rig.database()));
}

TEST(Startup, ClearForgetsEverythingEvenManagedAndWhileAnotherRuns) {
    Rig rig;
    {
        // The inner block closes this store before the start opens the same file.
        auto store = clipboard::store::Store::open(rig.database(), 1000);
        ASSERT_TRUE(store);
        ASSERT_TRUE(store->record(clipboard::ClipContent::from_text("secret", "", {}), 1));
        ASSERT_TRUE(store->record(clipboard::ClipContent::from_text("other", "", {}), 2));
    }
    // Clearing does not depend on the instance check: it works with the answer set to "taken", and
    // acquired stays 0.
    rig.instance_free = false;
    // With no config file "--managed" alone would leave at once, as a later test shows; "--clear"
    // is carried out before that decision.
    EXPECT_EQ(rig.start({"--managed", "--clear"}), 0);
    EXPECT_EQ(rig.acquired, 0);
    EXPECT_EQ(rig.ran, 0);
    auto store = clipboard::store::Store::open(rig.database(), 1000);
    ASSERT_TRUE(store);
    auto left = store->search("", clipboard::store::KindFilter::All, 200);
    ASSERT_TRUE(left);
    EXPECT_TRUE(left->empty());
}

TEST(Startup, ClearOfAnUnusableDatabaseFails) {
    Rig rig;
    fs::create_directories(rig.database().parent_path());
    std::ofstream(rig.database()) << "this is no database, only some text that SQLite will refuse to read";
    EXPECT_EQ(rig.start({"--clear"}), 1);
    // rfind with position 0 tests for a prefix; the rest of the message is left open.
    EXPECT_EQ(rig.errors.rfind("Error: Database(", 0), 0u) << rig.errors;
}

TEST(Startup, ManagedLeavesWhenSwitchedOffBeforeTheInstanceCheck) {
    Rig rig;
    // With no config file a managed start leaves with status 0, whereas the unmanaged start in the
    // first start-up test runs on the same defaults.
    EXPECT_EQ(rig.start({"--managed"}), 0);
    EXPECT_EQ(rig.acquired, 0);
    EXPECT_EQ(rig.ran, 0);

    rig.config("[clipboard]\nenabled = true\n");
    EXPECT_EQ(rig.start({"--managed"}), 0);
    EXPECT_EQ(rig.ran, 1);
    ASSERT_TRUE(rig.run_input);
    EXPECT_TRUE(rig.run_input->listener.managed);
    EXPECT_TRUE(rig.run_input->listener.settings.enabled);
}

TEST(Startup, SecondInstanceLeavesQuietlyAndRunFailureIsStatusOne) {
    Rig rig;
    rig.instance_free = false;
    // A taken instance is no error: status 0, no message and no run.
    EXPECT_EQ(rig.start({}), 0);
    EXPECT_EQ(rig.ran, 0);
    EXPECT_TRUE(rig.errors.empty());

    rig.instance_free = true;
    rig.run_result = base::err(std::string("event loop failed: no display"));
    EXPECT_EQ(rig.start({}), 1);
    EXPECT_EQ(rig.errors, "Error: \"event loop failed: no display\"\n");
}

TEST(SettingsReload, ChangesBlanksAndTheManagedSwitchOff) {
    testing::ScratchDir dir;
    const fs::path path = dir.path() / "config.toml";
    // Writes the file and then sets its time, in that order, since writing would move the time
    // again.
    const auto write = [&](const std::string& text, int second) {
        std::ofstream(path) << text;
        // Distinct times, whatever the file system's resolution.
        fs::last_write_time(path, fs::file_time_type(std::chrono::seconds(1'700'000'000 + second)));
    };
    write("[clipboard]\nenabled = true\n", 0);
    // The last field marks the listener as managed, which the switch-off at the end depends on.
    // The file as found here counts as known, so the first poll reports no change.
    SettingsReload reload(ListenerConfig{clipboard::ClipboardSettings::defaults(), path, true});
    EXPECT_TRUE(std::holds_alternative<SettingsReload::Unchanged>(reload.poll()));

    write("[clipboard]\nenabled = true\npaused = true\n", 1);
    auto changed = reload.poll();
    ASSERT_TRUE(std::holds_alternative<SettingsReload::Changed>(changed));
    EXPECT_TRUE(std::get<SettingsReload::Changed>(changed).settings.paused);
    EXPECT_TRUE(reload.settings().paused);
    // The same time again: not read.
    std::ofstream(path) << "[clipboard]\nenabled = true\n";
    fs::last_write_time(path, fs::file_time_type(std::chrono::seconds(1'700'000'001)));
    EXPECT_TRUE(std::holds_alternative<SettingsReload::Unchanged>(reload.poll()));

    // Blank and broken files keep the settings and are tried again.
    write("   \n", 2);
    EXPECT_TRUE(std::holds_alternative<SettingsReload::Unchanged>(reload.poll()));
    write("[clipboard\n", 3);
    EXPECT_TRUE(std::holds_alternative<SettingsReload::Unchanged>(reload.poll()));
    // Still the value from the write at second 1: neither the blank nor the broken file reset it.
    EXPECT_TRUE(reload.settings().paused);

    write("[clipboard]\nenabled = false\n", 4);
    // A managed listener gets its own answer for enabled = false instead of an ordinary change.
    EXPECT_TRUE(std::holds_alternative<SettingsReload::SwitchedOff>(reload.poll()));
}

}  // namespace
}  // namespace veltrana::clipboard_app
