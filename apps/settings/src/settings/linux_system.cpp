/*
 * Gives the settings window its Linux desktop services by starting other programs and by asking
 * fontconfig for fonts. The file dialogs read the chosen paths from zenity's output through a pipe
 * and count only a zero exit as an answer. Dialogs and run() block their caller until the child
 * exits, while launch() leaves the waiting to a detached thread. They all start the child through
 * spawn(), whose caller must wait for the pid and close the pipe end it was given.
 */
#include "settings/linux_system.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <memory>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "settings/text.hpp"
#include "veltrana-base/text/case.hpp"
#include "veltrana-base/text/trim.hpp"

extern char** environ;

namespace veltrana::settings {

namespace fs = std::filesystem;

namespace {

constexpr const char* zenity = "/usr/bin/zenity";
constexpr const char* xdg_open = "/usr/bin/xdg-open";
// A dialog answer is one path; anything much longer is not one.
constexpr std::size_t max_answer_bytes = 64 * 1024;
// Files one import takes at most.
constexpr std::size_t max_picked_files = 256;

// A type named Config with pattern "toml" gives "--file-filter=Config | *.toml"; a bare "*" stays
// as it is.
std::string filter_argument(const FileType& type) {
    std::string pattern = type.pattern == "*" ? "*" : "*." + type.pattern;
    return "--file-filter=" + type.name + " | " + pattern;
}

// pid is -1 when the start failed, with the reason in error; out is the read end of the child's
// output, or -1 when nothing is captured.
struct Spawned {
    pid_t pid = -1;
    int out = -1;
    std::string error;
};

// No shell is involved: each argument reaches the program as one argv entry, so spaces and quotes
// need no escaping.
Spawned spawn(const std::string& program, const std::vector<std::string>& arguments, bool capture) {
    Spawned s;
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int pipe_fds[2] = {-1, -1};
    if (capture) {
        // O_CLOEXEC closes both original ends in the child at exec; the dup2 copy on descriptor 1
        // lacks the flag and remains as its standard output.
        if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
            s.error = std::strerror(errno);
            posix_spawn_file_actions_destroy(&actions);
            return s;
        }
        posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
    }
    int rc = ::posix_spawn(&s.pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its write end, or the read loop in ask_paths would never see end of
    // file.
    if (capture) ::close(pipe_fds[1]);
    // posix_spawn returns the error number itself instead of setting errno, and pid is unspecified
    // after a failure, hence the reset.
    if (rc != 0) {
        s.pid = -1;
        s.error = std::strerror(rc);
        if (capture) ::close(pipe_fds[0]);
        return s;
    }
    s.out = capture ? pipe_fds[0] : -1;
    return s;
}

int wait_for(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // A child ended by a signal gets the shell's code, for example 128 + 9 = 137 for SIGKILL.
    return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

// Runs a dialog and reads its answer, one path a line; empty when cancelled.
std::vector<fs::path> ask_paths(const std::vector<std::string>& arguments, std::size_t most) {
    Spawned s = spawn(zenity, arguments, true);
    if (s.pid < 0) return {};
    std::string answer;
    char buffer[4096];
    for (;;) {
        ssize_t n = ::read(s.out, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        // Past the limit the output is still read but dropped, so the child can't block on a full
        // pipe. The test precedes the append, so the answer may reach 65535 + 4096 = 69631 bytes.
        if (answer.size() < max_answer_bytes) answer.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(s.out);
    // Waiting comes after the read: a child with more output than the pipe holds would otherwise
    // never exit.
    const int code = wait_for(s.pid);
    if (code != 0) return {};
    std::vector<fs::path> paths;
    std::string_view rest = answer;
    // An answer of /a and /b, each ended by a newline, yields two paths and leaves rest empty. A
    // bad line met before the limit also discards the paths already gathered.
    while (!rest.empty() && paths.size() < most) {
        const std::size_t nl = rest.find('\n');
        const std::string_view line = rest.substr(0, nl);
        rest = nl == std::string_view::npos ? std::string_view{} : rest.substr(nl + 1);
        // Only absolute paths are answers; anything else is not one.
        if (line.empty() || line.front() != '/') return {};
        paths.emplace_back(std::string(line));
    }
    return paths;
}

std::optional<fs::path> ask(const std::vector<std::string>& arguments) {
    auto paths = ask_paths(arguments, 1);
    if (paths.empty()) return std::nullopt;
    return std::move(paths.front());
}

}  // namespace

std::vector<std::string> zenity_save_arguments(const SaveDialog& dialog) {
    std::vector<std::string> args{"--file-selection", "--save", "--confirm-overwrite", "--title=" + dialog.title,
                                  "--filename=" + dialog.file_name};
    for (const FileType& t : dialog.types) args.push_back(filter_argument(t));
    return args;
}

std::vector<std::string> zenity_open_arguments(const OpenDialog& dialog) {
    std::vector<std::string> args{"--file-selection", "--title=" + dialog.title};
    for (const FileType& t : dialog.types) args.push_back(filter_argument(t));
    return args;
}

bool openable_target(std::string_view target) {
    if (target.empty() || target.starts_with('-')) return false;
    if (target.front() == '/') return true;
    if (!base::text::to_ascii_lower(target.substr(0, 8)).starts_with("https://")) return false;
    for (char c : target) {
        // Without the cast, a signed char would make UTF-8 bytes from 0x80 up negative and refuse
        // them as control characters.
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return false;
    }
    return true;
}

std::optional<fs::path> LinuxSystem::save_file(const SaveDialog& dialog) { return ask(zenity_save_arguments(dialog)); }

std::optional<fs::path> LinuxSystem::open_file(const OpenDialog& dialog) { return ask(zenity_open_arguments(dialog)); }

std::vector<fs::path> LinuxSystem::open_files(const OpenDialog& dialog) {
    std::vector<std::string> arguments = zenity_open_arguments(dialog);
    arguments.push_back("--multiple");
    // ask_paths splits at newlines, while zenity joins several files with "|" by default.
    arguments.push_back("--separator=\n");
    return ask_paths(arguments, max_picked_files);
}

// Returns the error text, or nothing once the child has started; its later exit code is dropped.
// The thread copies the pid because s is gone when launch returns.
std::optional<std::string> LinuxSystem::launch(std::string_view program, std::string_view argument) {
    Spawned s = spawn(std::string(program), {std::string(argument)}, false);
    if (s.pid < 0) return text("action.cant_launch", {{"program", program}, {"error", s.error}});
    // Reaped by a thread of its own would be nicer; a short-lived opener
    // left as a zombie until the window closes costs nothing.
    std::thread([pid = s.pid] { wait_for(pid); }).detach();
    return std::nullopt;
}

std::optional<std::string> LinuxSystem::open(std::string_view target) {
    if (!openable_target(target)) return text("action.cant_launch", {{"program", "xdg-open"}, {"error", target}});
    return launch(xdg_open, target);
}

System::RunResult LinuxSystem::run(const fs::path& program, const std::vector<std::string>& arguments) {
    Spawned s = spawn(program.string(), arguments, false);
    if (s.pid < 0) return RunResult{std::nullopt, s.error};
    return RunResult{wait_for(s.pid), {}};
}

std::vector<std::string> LinuxSystem::font_families() {
    std::vector<std::string> names;
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) return {};
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FAMILYLANG, nullptr);
    if (FcFontSet* set = FcFontList(config, pattern, objects)) {
        for (int i = 0; i < set->nfont; ++i) {
            // A family has its names in several languages: the English one
            // when there is one, else its first.
            FcChar8* chosen = nullptr;
            FcChar8* family = nullptr;
            for (int k = 0; FcPatternGetString(set->fonts[i], FC_FAMILY, k, &family) == FcResultMatch; ++k) {
                if (!family) continue;
                if (!chosen) chosen = family;
                FcChar8* lang = nullptr;
                // Entry k of FC_FAMILYLANG is the language of entry k of FC_FAMILY. With languages
                // zh-cn and then en, k = 0 sets the fallback and k = 1 replaces it and ends the
                // search.
                if (FcPatternGetString(set->fonts[i], FC_FAMILYLANG, k, &lang) == FcResultMatch && lang &&
                    std::string_view(reinterpret_cast<const char*>(lang)).starts_with("en")) {
                    chosen = family;
                    break;
                }
            }
            if (chosen) names.emplace_back(reinterpret_cast<const char*>(chosen));
        }
        FcFontSetDestroy(set);
    }
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    FcConfigDestroy(config);
    return menu_family_names(std::move(names));
}

}  // namespace veltrana::settings
