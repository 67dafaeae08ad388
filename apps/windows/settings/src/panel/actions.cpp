/*
 * Carries out what the settings window asks of the system: opening files and folders, preparing
 * the log folder, deleting the input log, switching the Ctrl+Space toggle and running background
 * jobs. The free functions reach programs and the hotkey through the System interface, and
 * LinuxSystem supplies process start and jobs. Functions returning an optional string use an empty
 * optional for success and a text for the failure.
 */
#include "panel/actions.hpp"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <system_error>
#include <thread>

#include "panel/log_file.hpp"

// POSIX leaves this declaration to the program. It is handed to posix_spawnp so that the child
// inherits the environment.
extern char** environ;

namespace veltrana::panel {

namespace fs = std::filesystem;

namespace {

// A failed start only reaches the log; the caller gets no result.
void start_or_warn(System& system, const std::string& program, const std::string& target) {
    if (auto failed = system.start_program(program, {target})) {
        log_file::warn("打开 " + target + " 失败: " + *failed);
    }
}

}  // namespace

void open_in_notepad(System& system, const fs::path& path) { start_or_warn(system, "notepad", path.string()); }

void open_in_explorer(System& system, const std::string& target) { start_or_warn(system, "explorer", target); }

std::optional<fs::path> ensure_log_dir() {
    auto folder = platform::user_dirs::log_dir();
    if (!folder) return std::nullopt;
    std::error_code ec;
    fs::create_directories(*folder, ec);
    // Creation succeeding isn't taken as enough: the path must also turn out to be a directory.
    if (ec || !fs::is_directory(*folder, ec)) return std::nullopt;
    return folder;
}

// Deletes the file instead of emptying it. A log that doesn't exist already counts as cleared and
// gives no warning.
void clear_input_log(const platform::UserDirs& dirs) {
    std::error_code ec;
    fs::remove(dirs.input_log_path(), ec);
    if (ec && ec != std::errc::no_such_file_or_directory) log_file::warn("清空输入日志失败: " + ec.message());
}

std::optional<std::string> set_ime_toggle_hotkey(System& system, bool ctrl_space_on) {
    if (!ctrl_space_on) {
        // Only Ctrl+Space itself is freed; a toggle the user put on another
        // key stays as it is.
        if (!is_ctrl_space(system.read_toggle_hotkey())) return std::nullopt;
        const bool set = system.set_toggle_hotkey(ToggleHotkey{0, 0, false});
        // The setting is read back, so a write that reports success without taking effect is still
        // reported as failed.
        if (!set || is_ctrl_space(system.read_toggle_hotkey())) return std::string(hotkey_failed_text);
        return std::nullopt;
    }
    const bool set = system.set_toggle_hotkey(ToggleHotkey{0x20, 0xC002, false});
    if (!set || !is_ctrl_space(system.read_toggle_hotkey())) return std::string(hotkey_failed_text);
    return std::nullopt;
}

std::optional<std::string> LinuxSystem::start_program(const std::string& program,
                                                      const std::vector<std::string>& arguments) {
    // The editor and the file manager of this desktop are whatever opens
    // the file or folder by its type.
    const std::string file = program == "notepad" || program == "explorer" ? "xdg-open" : program;
    std::vector<std::string> words{file};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // These pointers refer into words, which must not grow or change from here until the spawn
    // call returns.
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawnp returns the error code itself, hence strerror(rc) and not errno. Success means
    // only that the process started; what it does with the target isn't seen here.
    if (const int rc = posix_spawnp(&pid, file.c_str(), nullptr, nullptr, argv.data(), environ); rc != 0) {
        return std::string(std::strerror(rc));
    }
    // Never waited for by the window; a thread of its own reaps it.
    try {
        std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
    } catch (const std::system_error&) {
    }
    return std::nullopt;
}

void LinuxSystem::run_job(std::function<SettingsMessage()> work) {
    // A copy, because the detached thread may outlive this object and must not reach back into it.
    auto post = post_;
    try {
        std::thread([work = std::move(work), post = std::move(post)] {
            // Runs outside the caller's thread, so post has to accept calls from there. An
            // exception leaving work would end the whole process.
            SettingsMessage answer = work();
            if (post) post(std::move(answer));
        }).detach();
    } catch (const std::system_error& e) {
        // No thread: the job answers at once, on this thread.
        log_file::warn(std::string("后台任务启动失败: ") + e.what());
        if (post) post(work());
    }
}

}  // namespace veltrana::panel
