#pragma once
// What the legacy settings window needs of the system outside its own
// process: the system's Ctrl+Space input-method toggle, starting programs
// without waiting for them, and running background work whose answer comes
// back as one message. The window uses LinuxSystem; tests put a recording
// or synchronous one in its place.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "panel/message.hpp"
#include "veltrana-settings-ui/linux_system.hpp"

namespace veltrana::panel {

// The toggle hot key: virtual key, modifier bits, whether it names a
// keyboard layout.
struct ToggleHotkey {
    std::uint32_t virtual_key = 0;
    std::uint32_t modifiers = 0;
    bool has_layout = false;
    friend bool operator==(const ToggleHotkey&, const ToggleHotkey&) = default;
};

// Ctrl+Space alone, on either side, with no layout attached.
bool is_ctrl_space(const std::optional<ToggleHotkey>& key);

class System {
public:
    virtual ~System() = default;
    // Hot key 0x10 of the input-method manager; none when it cannot be read.
    virtual std::optional<ToggleHotkey> read_toggle_hotkey() = 0;
    virtual bool set_toggle_hotkey(const ToggleHotkey& key) = 0;
    // Starts a program with these arguments and does not wait for it; the
    // error text when it cannot be started.
    virtual std::optional<std::string> start_program(const std::string& program,
                                                     const std::vector<std::string>& arguments) = 0;
    // Runs `work` off the window's thread; its message is handed back
    // through the window's queue.
    virtual void run_job(std::function<SettingsMessage()> work) = 0;
    // A file-open dialog that may return several files, in the dialog's
    // order; empty when cancelled or when there is no dialog.
    virtual std::vector<std::filesystem::path> open_files(const settings_ui::OpenDialog& dialog) {
        (void)dialog;
        return {};
    }
};

// This desktop: there is no system-wide Ctrl+Space input-method toggle (it
// cannot be read or set), programs are spawned detached (notepad and
// explorer are mapped to the desktop's opener), and jobs run on a thread of
// their own, posting their answer to `post`.
class LinuxSystem : public System {
public:
    explicit LinuxSystem(std::function<void(SettingsMessage)> post = {}) : post_(std::move(post)) {}
    void set_post(std::function<void(SettingsMessage)> post) { post_ = std::move(post); }

    std::optional<ToggleHotkey> read_toggle_hotkey() override { return std::nullopt; }
    bool set_toggle_hotkey(const ToggleHotkey&) override { return false; }
    std::optional<std::string> start_program(const std::string& program,
                                             const std::vector<std::string>& arguments) override;
    void run_job(std::function<SettingsMessage()> work) override;
    // zenity, as the main settings program asks.
    std::vector<std::filesystem::path> open_files(const settings_ui::OpenDialog& dialog) override {
        return settings_ui::LinuxSystem().open_files(dialog);
    }

private:
    std::function<void(SettingsMessage)> post_;
};

}  // namespace veltrana::panel
