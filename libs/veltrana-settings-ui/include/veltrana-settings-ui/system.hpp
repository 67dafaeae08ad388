#pragma once
// What the settings window asks of the operating system, behind one
// interface: file dialogs, starting programs and opening pages or folders,
// the clock, the clipboard and the system switches. The program uses the
// Linux implementation (linux_system.hpp); tests put a fake in its place and
// answer the dialogs themselves.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veltrana::settings_ui {

struct FileType {
    std::string name;
    // "toml", or "*" for every file.
    std::string pattern;
};

struct SaveDialog {
    std::string title;
    std::string file_name;
    std::vector<FileType> types;
};

struct OpenDialog {
    std::string title;
    std::vector<FileType> types;
};

class System {
public:
    virtual ~System() = default;

    // The chosen path; none when the user cancelled.
    virtual std::optional<std::filesystem::path> save_file(const SaveDialog& dialog) = 0;
    virtual std::optional<std::filesystem::path> open_file(const OpenDialog& dialog) = 0;
    // Several files picked at once, in the dialog's order; empty when the
    // user cancelled. Without a dialog that can, one file is asked for.
    virtual std::vector<std::filesystem::path> open_files(const OpenDialog& dialog) {
        std::vector<std::filesystem::path> out;
        if (auto one = open_file(dialog)) out.push_back(std::move(*one));
        return out;
    }

    // Starts a program with one argument, without waiting; the failure text.
    virtual std::optional<std::string> launch(std::string_view program, std::string_view argument) = 0;
    // Opens a web page (https only), a folder or a file with the desktop's
    // handler; the failure text.
    virtual std::optional<std::string> open(std::string_view target) = 0;
    // Runs a program with arguments and waits: its exit code, or the text of
    // why it could not start.
    struct RunResult {
        std::optional<int> exit_code;
        std::string error;
    };
    virtual RunResult run(const std::filesystem::path& program, const std::vector<std::string>& arguments) = 0;

    virtual std::chrono::system_clock::time_point now() { return std::chrono::system_clock::now(); }
    // Today's date as "YYYY-MM-DD" in the local time zone, or in UTC when
    // the local zone cannot be read.
    virtual std::string local_date();

    virtual void write_clipboard(std::string_view) {}

    // The system's own Ctrl+Space input-method switch. Linux desktops have
    // none that a program may change, so the default reports it off and
    // refuses to change it.
    virtual bool ctrl_space_active() { return false; }
    virtual bool set_ctrl_space(bool) { return false; }

    // Whether the key combination ("control+option+v") can be taken as a
    // system-wide hot key right now.
    virtual bool hotkey_free(std::string_view) { return true; }

    // The installed font families, by name.
    virtual std::vector<std::string> font_families() { return {}; }
};

// The font menu's list from the names the system reports: names starting
// with "." (the system's hidden faces) dropped, sorted by their UTF-8 bytes
// without case folding, each name once.
std::vector<std::string> menu_family_names(std::vector<std::string> names);

// "YYYY-MM-DD" of the time in the local zone; UTC when the zone cannot be read.
std::string date_text(std::chrono::system_clock::time_point time);

}  // namespace veltrana::settings_ui
