/*
 * Gives a test a settings App that works without a window, real dialogs or the user's own files.
 * Rig::write stores the text and reloads at once, so app.config agrees with the file before an
 * edit runs, and read() then shows what the edit left on disk. Requests to the system end in
 * FakeSystem, which notes them and answers from a queue filled by the test.
 */
#pragma once
// A settings state over a config.toml in a scratch folder, with a system
// whose dialogs answer what the test says.

#include <deque>
#include <memory>

#include "settings/app.hpp"
#include "settings/config.hpp"
#include "veltrana-settings-ui/system.hpp"
#include "veltrana-render/theme/library.hpp"
#include "veltrana-testing/scratch.hpp"

namespace veltrana::settings::testing {

class FakeSystem : public settings_ui::System {
public:
    // Save and open dialogs draw from this one queue, so answers must be added in the order in
    // which the dialogs will appear.
    std::deque<std::optional<std::filesystem::path>> answers;
    std::vector<std::string> opened;
    std::vector<settings_ui::SaveDialog> saves;
    std::vector<settings_ui::OpenDialog> opens;

    std::optional<std::filesystem::path> save_file(const settings_ui::SaveDialog& d) override {
        saves.push_back(d);
        return next();
    }
    std::optional<std::filesystem::path> open_file(const settings_ui::OpenDialog& d) override {
        opens.push_back(d);
        return next();
    }
    std::optional<std::string> launch(std::string_view program, std::string_view argument) override {
        opened.push_back(std::string(program) + " " + std::string(argument));
        return std::nullopt;
    }
    std::optional<std::string> open(std::string_view target) override {
        opened.emplace_back(target);
        return std::nullopt;
    }
    // Starts no process and reports 0 with an empty second part.
    RunResult run(const std::filesystem::path&, const std::vector<std::string>&) override { return {0, {}}; }
    std::string local_date() override { return "2026-12-28"; }

private:
    // An empty queue gives the same answer as a queued nullopt: no path chosen.
    std::optional<std::filesystem::path> next() {
        if (answers.empty()) return std::nullopt;
        auto a = answers.front();
        answers.pop_front();
        return a;
    }
};

struct Rig {
    // Declared first, so it is built before env and app, which hold paths inside it, and destroyed
    // after them.
    veltrana::testing::ScratchDir dir;
    // The user folders live in the scratch folder: an action under test
    // never reaches the real ones.
    veltrana::testing::ScopedEnv env;
    // Shared with app.system, so a test can still queue answers and read the records while the app
    // uses it.
    std::shared_ptr<FakeSystem> system = std::make_shared<FakeSystem>();
    App app;

    Rig() {
        env.set("HOME", (dir / "home").string());
        for (const char* name : {"APPDATA", "LOCALAPPDATA", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME",
                                 "XDG_CACHE_HOME", "XDG_DESKTOP_DIR"}) {
            env.set(name, std::nullopt);
        }
        app.config_path = dir / "config.toml";
        app.user_themes = render::theme::library::scan_user_themes(std::nullopt);
        app.system = system;
    }
    std::filesystem::path path() const { return app.config_path; }
    void write(std::string_view text) {
        veltrana::testing::write_text(app.config_path, text);
        config::reload(app);
    }
    std::string read() const { return veltrana::testing::read_text(app.config_path); }
};

}  // namespace veltrana::settings::testing
