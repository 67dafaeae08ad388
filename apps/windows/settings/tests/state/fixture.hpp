#pragma once
// A legacy settings state over a config.toml in a scratch folder. The user
// folders live there too; programs are recorded, not started; background
// jobs run at once and their answers wait in `answers` for the test.

#include <deque>
#include <memory>

#include "panel/state.hpp"
#include "veltrana-testing/scratch.hpp"

namespace veltrana::panel::testing {

class FakeSystem : public System {
public:
    std::optional<ToggleHotkey> hotkey;
    bool hotkey_settable = true;
    std::vector<std::string> started;
    std::deque<SettingsMessage> answers;
    std::size_t jobs = 0;

    std::optional<ToggleHotkey> read_toggle_hotkey() override { return hotkey; }
    bool set_toggle_hotkey(const ToggleHotkey& key) override {
        if (!hotkey_settable) return false;
        hotkey = key;
        return true;
    }
    std::optional<std::string> start_program(const std::string& program,
                                             const std::vector<std::string>& arguments) override {
        std::string line = program;
        for (const std::string& a : arguments) line += " " + a;
        started.push_back(line);
        return std::nullopt;
    }
    void run_job(std::function<SettingsMessage()> work) override {
        ++jobs;
        answers.push_back(work());
    }
};

struct Rig {
    veltrana::testing::ScratchDir dir;
    veltrana::testing::ScopedEnv env;
    std::shared_ptr<FakeSystem> system = std::make_shared<FakeSystem>();
    Settings state;

    explicit Rig(std::optional<std::string> text = std::nullopt) {
        env.set("HOME", (dir / "home").string());
        env.set("APPDATA", (dir / "roaming").string());
        env.set("LOCALAPPDATA", (dir / "local").string());
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME",
                                 "XDG_DESKTOP_DIR", "VELTRANA_API_KEY", "VELTRANA_UPDATE_VERSION"}) {
            env.set(name, std::nullopt);
        }
        if (text) veltrana::testing::write_text(path(), *text);
        state = load_state(system, path());
    }
    std::filesystem::path path() const { return dir / "roaming" / "Veltrana" / "config.toml"; }
    std::filesystem::path log_folder() const { return dir / "local" / "Veltrana" / "logs"; }
    std::string read() const { return veltrana::testing::read_text(path()); }
    // Everything the app logged today.
    std::string log() const {
        std::string all;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(log_folder(), ec)) {
            all += veltrana::testing::read_text(e.path());
        }
        return all;
    }
};

}  // namespace veltrana::panel::testing
