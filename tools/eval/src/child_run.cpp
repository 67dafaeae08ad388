#include "child_run.hpp"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

namespace veltrana::tools::eval {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double status_kb(const char* field, const std::string& process = "self") {
    std::ifstream status("/proc/" + process + "/status");
    const std::size_t n = std::strlen(field);
    for (std::string line; std::getline(status, line);) {
        if (line.compare(0, n, field) == 0) return std::strtod(line.c_str() + n, nullptr);
    }
    return 0;
}

// Candidate texts travel one line each, TAB-separated.
void put_clean(std::FILE* out, std::string_view text) {
    for (char c : text) std::fputc(c == '\t' || c == '\n' || c == '\r' ? ' ' : c, out);
}

}  // namespace

int child_main(MakeTypist make, TypistSetup setup, const std::vector<EvalLine>& lines, int fd) {
    std::FILE* out = ::fdopen(fd, "w");
    if (out == nullptr) return 3;
    // Engines write to standard output and error at will: the report must
    // not mix with it, and their chatter would drown the table.
    if (const int null = ::open("/dev/null", O_WRONLY); null >= 0) {
        ::dup2(null, STDOUT_FILENO);
        if (!setup.verbose) ::dup2(null, STDERR_FILENO);
        ::close(null);
    }
    std::string pattern = (fs::temp_directory_path() / "veltrana-eval-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::fprintf(out, "E\tcannot make a temporary folder\n");
        std::fclose(out);
        return 1;
    }
    const fs::path home = pattern;
    setup.user_folder = home;
    ::setenv("HOME", home.c_str(), 1);
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
        ::setenv(name, (home / "xdg" / name).c_str(), 1);
    }
    ::setenv("APPDATA", (home / "roaming").c_str(), 1);
    ::setenv("LOCALAPPDATA", (home / "local").c_str(), 1);

    int code = 0;
    {
        const double base_kb = status_kb("VmRSS:");
        const auto start = Clock::now();
        auto typist = make(setup);
        const double load_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (!typist) {
            std::fprintf(out, "E\t");
            put_clean(out, typist.error());
            std::fprintf(out, "\n");
            code = 1;
        } else {
            std::fprintf(out, "R\t%.1f\t%.3f\n", base_kb, load_ms);
            for (const EvalLine& line : lines) {
                (*typist)->begin_line();
                std::fprintf(out, "K");
                for (char c : line.pinyin) {
                    const auto t = Clock::now();
                    (*typist)->type(c);
                    std::fprintf(out, "\t%.2f", std::chrono::duration<double, std::micro>(Clock::now() - t).count());
                }
                std::fprintf(out, "\nL");
                for (const std::string& text : (*typist)->candidates(candidate_depth)) {
                    std::fputc('\t', out);
                    put_clean(out, text);
                }
                std::fprintf(out, "\n");
            }
            // An engine in another process has no size before its load here.
            const std::optional<int> remote = (*typist)->engine_pid();
            const std::string process = remote ? std::to_string(*remote) : std::string("self");
            std::fprintf(out, "M\t%.1f\t%.1f\t%d\n", status_kb("VmHWM:", process), status_kb("RssAnon:", process),
                         remote ? 1 : 0);
        }
    }
    std::fclose(out);
    std::error_code ignored;
    fs::remove_all(home, ignored);
    return code;
}

namespace {

std::vector<std::string_view> split_tabs(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    while (true) {
        const std::size_t tab = line.find('\t', start);
        out.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos) return out;
        start = tab + 1;
    }
}

ChildRun parse_report(const std::string& text, std::size_t line_count) {
    ChildRun run;
    std::size_t start = 0;
    bool measured = false;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string_view line(text.data() + start, end - start);
        start = end + 1;
        if (line.empty()) continue;
        const auto fields = split_tabs(line);
        const std::string_view kind = fields[0];
        if (kind == "E") {
            run.error = std::string(fields.size() > 1 ? fields[1] : "failed");
        } else if (kind == "R" && fields.size() == 3) {
            run.base_kb = std::strtod(std::string(fields[1]).c_str(), nullptr);
            run.load_ms = std::strtod(std::string(fields[2]).c_str(), nullptr);
        } else if (kind == "K") {
            for (std::size_t i = 1; i < fields.size(); ++i) {
                run.key_micros.push_back(std::strtod(std::string(fields[i]).c_str(), nullptr));
            }
        } else if (kind == "L") {
            auto& list = run.candidates.emplace_back();
            for (std::size_t i = 1; i < fields.size(); ++i) list.emplace_back(fields[i]);
        } else if (kind == "M" && fields.size() == 4) {
            run.peak_kb = std::strtod(std::string(fields[1]).c_str(), nullptr);
            run.anon_kb = std::strtod(std::string(fields[2]).c_str(), nullptr);
            run.remote = fields[3] == "1";
            measured = true;
        }
    }
    if (!run.error && (!measured || run.candidates.size() != line_count)) {
        run.error = "the engine's process ended after " + std::to_string(run.candidates.size()) + " of " +
                    std::to_string(line_count) + " lines";
    }
    return run;
}

struct Started {
    pid_t pid = -1;
    int fd = -1;
};

// The child is this program started afresh, so that its resident size
// holds nothing of this process's.
Started start_child(const std::vector<std::string>& args, std::optional<int> cpu) {
    std::vector<std::string> argv_text{"veltrana-eval"};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return {};
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return {};
    }
    if (pid == 0) {
        if (cpu) {
            cpu_set_t set;
            CPU_ZERO(&set);
            CPU_SET(*cpu, &set);
            (void)::sched_setaffinity(0, sizeof set, &set);
        }
        if (fds[1] == child_report_fd) {
            ::fcntl(fds[1], F_SETFD, 0);
        } else if (::dup2(fds[1], child_report_fd) < 0) {
            ::_exit(127);
        }
        ::execv("/proc/self/exe", argv.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    return {pid, fds[0]};
}

ChildRun finish_child(const Started& child, std::size_t line_count) {
    if (child.pid < 0) {
        ChildRun run;
        run.error = "cannot start a process";
        return run;
    }
    std::string text;
    char buffer[65536];
    while (true) {
        const ssize_t n = ::read(child.fd, buffer, sizeof buffer);
        if (n > 0) {
            text.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    ::close(child.fd);
    int status = 0;
    while (::waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
    }
    ChildRun run = parse_report(text, line_count);
    if (!run.error && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
        run.error = WIFSIGNALED(status) ? "the engine's process died of signal " + std::to_string(WTERMSIG(status))
                                        : "the engine's process failed";
    }
    return run;
}

}  // namespace

std::vector<int> allowed_cpus() {
    std::vector<int> out;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) != 0) return out;
    for (int i = 0; i < CPU_SETSIZE; ++i) {
        if (CPU_ISSET(i, &set)) out.push_back(i);
    }
    return out;
}

std::vector<ChildRun> run_in_children(const std::vector<std::vector<std::string>>& commands, std::size_t line_count,
                                      const std::vector<int>& cpus, std::size_t jobs) {
    std::vector<ChildRun> out(commands.size());
    if (jobs == 0) jobs = 1;
    // Reading one child to its end while others run is fine: each writes
    // into its own pipe, and a full pipe only pauses that child.
    for (std::size_t first = 0; first < commands.size(); first += jobs) {
        std::vector<Started> batch;
        const std::size_t last = std::min(commands.size(), first + jobs);
        for (std::size_t i = first; i < last; ++i) {
            std::optional<int> cpu;
            if (!cpus.empty() && jobs > 1) cpu = cpus[(i - first) % cpus.size()];
            batch.push_back(start_child(commands[i], cpu));
        }
        for (std::size_t i = first; i < last; ++i) out[i] = finish_child(batch[i - first], line_count);
    }
    return out;
}

}  // namespace veltrana::tools::eval
