#pragma once
// One engine's pass over the set in a child process of its own (this
// program started again in its --child mode): the child gets an empty
// private folder (also its HOME and XDG folders, so that no
// engine finds a user's data), loads the engine, types every line, and sends
// back what it saw over a pipe. Its own peak resident size is the engine's
// memory, unless the engine lives in another process.

#include "eval_set.hpp"
#include "typist.hpp"

#include <optional>
#include <string>
#include <vector>

namespace veltrana::tools::eval {

// How many candidates are read after each line.
inline constexpr std::size_t candidate_depth = 50;

struct ChildRun {
    std::optional<std::string> error;
    // One list per line of the set, in order.
    std::vector<std::vector<std::string>> candidates;
    // Every key's time, line after line.
    std::vector<double> key_micros;
    double load_ms = 0;
    // Resident size before the engine was loaded, and the peak.
    double base_kb = 0;
    double peak_kb = 0;
    // The anonymous (not file-backed) part of the resident size at the end:
    // what the engine holds beyond the pages of its mapped data files.
    double anon_kb = 0;
    // The engine lives in another process: the peak is that process's, and
    // the size before the load is unknown.
    bool remote = false;
};

// The descriptor a child writes its report to.
inline constexpr int child_report_fd = 3;

// Each command is the arguments of this program for one child (its --child
// mode); several run at once, each pinned to its own processor from `cpus`
// (in turn). One result per command, in order.
std::vector<ChildRun> run_in_children(const std::vector<std::vector<std::string>>& commands, std::size_t line_count,
                                      const std::vector<int>& cpus, std::size_t jobs);

// The child's side: loads the engine in a new private folder, types the
// lines and writes the report to `fd`; the exit code.
int child_main(MakeTypist make, TypistSetup setup, const std::vector<EvalLine>& lines, int fd);

// The processors this process may run on.
std::vector<int> allowed_cpus();

}  // namespace veltrana::tools::eval
