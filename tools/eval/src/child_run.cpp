#include "child_run.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <span>

#include <fcntl.h>
#include <sched.h>
#include <poll.h>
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

}  // namespace

void put_clean(std::FILE* out, std::string_view text) {
    for (char c : text) std::fputc(c == '\t' || c == '\n' || c == '\r' ? ' ' : c, out);
}

namespace {

int report_failure(std::FILE* out, std::string_view why) {
    std::fprintf(out, "E\t");
    put_clean(out, why);
    std::fprintf(out, "\n");
    std::fclose(out);
    return 1;
}

}  // namespace

int child_failed(std::string_view why, int fd) {
    std::FILE* out = ::fdopen(fd, "w");
    if (out == nullptr) return 3;
    return report_failure(out, why);
}

int child_main(MakeTypist make, TypistSetup setup, const std::vector<EvalLine>& lines, int fd) {
    // A program the engine starts (the engine process of --pipe) would
    // hold the report open: the parent would then wait for its end after
    // this child's, forever if that program outlives its stop.
    (void)::fcntl(fd, F_SETFD, FD_CLOEXEC);
    std::FILE* out = ::fdopen(fd, "w");
    if (out == nullptr) return 3;
    // Engines write to standard output and error at will: the report must
    // not mix with it, and their chatter would drown the table.
    if (const int null = ::open("/dev/null", O_WRONLY); null >= 0) {
        ::dup2(null, STDOUT_FILENO);
        if (!setup.verbose) ::dup2(null, STDERR_FILENO);
        ::close(null);
    }
    const fs::path home = setup.user_folder;
    ::setenv("HOME", home.c_str(), 1);
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
        ::setenv(name, (home / "xdg" / name).c_str(), 1);
    }
    ::setenv("APPDATA", (home / "roaming").c_str(), 1);
    ::setenv("LOCALAPPDATA", (home / "local").c_str(), 1);

    const double base_kb = status_kb("VmRSS:");
    const auto start = Clock::now();
    auto typist = make(setup);
    const double load_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (!typist) return report_failure(out, typist.error());
    // An engine in another process has no size before its load here.
    const std::optional<int> remote = (*typist)->engine_pid();
    const std::string process = remote ? std::to_string(*remote) : std::string("self");
    auto type_timed = [&](char c) {
        const auto t = Clock::now();
        (*typist)->type(c);
        std::fprintf(out, "\t%.2f", std::chrono::duration<double, std::micro>(Clock::now() - t).count());
    };
    std::fprintf(out, "R\t%.1f\t%.3f\n", base_kb, load_ms);
    // No process keeps its largest anonymous size: it is read after every
    // line, outside the timed keys.
    double anon_peak_kb = 0;
    for (const EvalLine& line : lines) {
        (*typist)->begin_line();
        std::fprintf(out, "K");
        for (char c : line.pinyin) type_timed(c);
        std::fprintf(out, "\nL");
        for (const std::string& text : (*typist)->candidates(candidate_depth)) {
            std::fputc('\t', out);
            put_clean(out, text);
        }
        std::fprintf(out, "\n");
        anon_peak_kb = std::max(anon_peak_kb, status_kb("RssAnon:", process));
    }
    std::fprintf(out, "C");
    for (std::size_t i = 0; i < probe_repeats; ++i) {
        (*typist)->begin_line();
        for (char c : probe_composition) type_timed(c);
    }
    std::fprintf(out, "\n");
    const double anon_kb = status_kb("RssAnon:", process);
    std::fprintf(out, "M\t%.1f\t%.1f\t%.1f\t%d\n", status_kb("VmHWM:", process), anon_kb,
                 std::max(anon_peak_kb, anon_kb), remote ? 1 : 0);
    std::fclose(out);
    return 0;
}

namespace {

struct Started {
    pid_t pid = -1;
    int fd = -1;
};

// The child is this program started afresh, so that its resident size
// holds nothing of this process's.
Started start_child(const std::vector<std::string>& args, std::span<const int> cpus) {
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
        if (!cpus.empty()) {
            cpu_set_t set;
            CPU_ZERO(&set);
            for (const int cpu : cpus) CPU_SET(cpu, &set);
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

// The report read so far, and the exit of the child.
ChildRun finish_child(pid_t pid, const std::string& text, std::size_t line_count) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    ChildRun run = parse_report(text, line_count);
    if (!run.error && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
        run.error = WIFSIGNALED(status) ? "the engine's process died of signal " + std::to_string(WTERMSIG(status))
                                        : "the engine's process failed";
    }
    return run;
}

ChildRun not_started() {
    ChildRun run;
    run.error = "cannot start a process";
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

std::vector<std::vector<ChildRun>> run_in_children(const std::vector<std::vector<ChildCommand>>& job_list,
                                                   std::size_t line_count, const std::vector<int>& cpus,
                                                   std::size_t jobs) {
    std::vector<std::vector<ChildRun>> out(job_list.size());
    jobs = std::max<std::size_t>(1, std::min(jobs, job_list.size()));
    // One slot per job running at once, each on a processor of its own.
    struct Slot {
        std::size_t job = 0;
        std::size_t step = 0;
        Started child;
        std::string text;
        bool busy = false;
    };
    std::vector<Slot> slots(jobs);
    std::size_t next_job = 0;
    // Starts the slot's next child: the next step of its job, else the next
    // job's first; a child that cannot start is recorded and passed over.
    auto advance = [&](std::size_t index) {
        Slot& slot = slots[index];
        // An equal share of the processors each, so that an engine that
        // works on two threads is measured with what it would have alone,
        // no more than a peer is given; one each, in turn, when there are
        // fewer processors than jobs.
        std::span<const int> share;
        if (!cpus.empty() && jobs > 1) {
            const std::size_t each = std::max<std::size_t>(1, cpus.size() / jobs);
            const std::size_t shares = cpus.size() / each;
            share = std::span<const int>(cpus).subspan((index % shares) * each, each);
        }
        while (true) {
            if (slot.busy && slot.step + 1 < job_list[slot.job].size()) {
                ++slot.step;
            } else if (next_job < job_list.size()) {
                slot.job = next_job++;
                slot.step = 0;
                slot.busy = true;
            } else {
                slot.busy = false;
                return;
            }
            if (job_list[slot.job].empty()) continue;
            slot.text.clear();
            slot.child = start_child(job_list[slot.job][slot.step], share);
            if (slot.child.pid >= 0) return;
            out[slot.job].push_back(not_started());
        }
    };
    for (std::size_t i = 0; i < slots.size(); ++i) advance(i);
    std::vector<char> buffer(65536);
    while (true) {
        std::vector<pollfd> waiting;
        std::vector<std::size_t> owner;
        for (std::size_t i = 0; i < slots.size(); ++i) {
            if (!slots[i].busy) continue;
            waiting.push_back({slots[i].child.fd, POLLIN, 0});
            owner.push_back(i);
        }
        if (waiting.empty()) break;
        if (::poll(waiting.data(), waiting.size(), -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (std::size_t w = 0; w < waiting.size(); ++w) {
            if (waiting[w].revents == 0) continue;
            Slot& slot = slots[owner[w]];
            const ssize_t n = ::read(slot.child.fd, buffer.data(), buffer.size());
            if (n > 0) {
                slot.text.append(buffer.data(), static_cast<std::size_t>(n));
                continue;
            }
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            ::close(slot.child.fd);
            out[slot.job].push_back(finish_child(slot.child.pid, slot.text, line_count));
            advance(owner[w]);
        }
    }
    return out;
}

}  // namespace veltrana::tools::eval
