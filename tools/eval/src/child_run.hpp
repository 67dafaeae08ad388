#pragma once
// One engine's pass over the set in a child process of its own (this
// program started again in its --child mode): the child works in the
// private folder the parent gives it (also its HOME and XDG folders, so that
// no engine finds a user's data), loads the engine, types every line, and
// sends back what it saw over a pipe. Its own peak resident size is the
// engine's memory, unless the engine lives in another process. The first
// start of an engine gets an empty folder; its second start gets the folder
// the first one left.

#include "eval_set.hpp"
#include "report.hpp"
#include "typist.hpp"

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veltrana::tools::eval {

// How many candidates are read after each line.
inline constexpr std::size_t candidate_depth = 50;

// The descriptor a child writes its report to.
inline constexpr int child_report_fd = 3;

// The arguments of this program for one child (its --child mode).
using ChildCommand = std::vector<std::string>;

// Each job is a sequence of children that run one after another (an
// engine's first start, then its second); `jobs` jobs run at once, each on
// its own equal share of `cpus` (one each, in turn, when there are fewer)
// when more than one does. Every
// child's report is read as it comes, so none waits on a full pipe while
// another is read. The results, job by job and child by child.
std::vector<std::vector<ChildRun>> run_in_children(const std::vector<std::vector<ChildCommand>>& job_list,
                                                   std::size_t line_count, const std::vector<int>& cpus,
                                                   std::size_t jobs);

// The child's side: loads the engine in the private folder `setup` names,
// types the lines and writes the report to `fd`; the exit code.
int child_main(MakeTypist make, TypistSetup setup, const std::vector<EvalLine>& lines, int fd);
// The child's side when it cannot even load its engine: `why` reported as
// the engine's failure; the exit code.
int child_failed(std::string_view why, int fd);

// Candidate texts travel one line each, TAB-separated: `text` with its
// TABs and line breaks written as spaces.
void put_clean(std::FILE* out, std::string_view text);

// The processors this process may run on.
std::vector<int> allowed_cpus();

}  // namespace veltrana::tools::eval
