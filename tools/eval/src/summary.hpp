#pragma once
// The figures of every engine over all runs, as the tables the tool prints
// and as one JSON document (the same figures, for tables made by scripts).

#include "eval_set.hpp"
#include "report.hpp"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace veltrana::tools::eval {

struct EngineFigures {
    std::string name;
    bool ours = false;
    std::optional<std::string> error;
    // Accuracy and keystrokes, the medians over the runs' first starts.
    Summary summary;
    // Medians over the runs; the second start only when it was measured.
    StartFigures first;
    std::optional<StartFigures> second;
};

// One engine's figures from its runs, each run being its starts in order
// (the first start, then the second when measured). The lines whose first
// candidate is wrong in the first run go to `errors` when given.
EngineFigures figures_of(const std::string& name, bool ours, const std::vector<std::vector<ChildRun>>& runs,
                         const std::vector<EvalLine>& set, std::FILE* errors);

struct RunShape {
    std::string set;
    std::size_t lines = 0;
    std::size_t runs = 0;
    std::size_t jobs = 0;
    std::size_t starts = 0;
};

void print_tables(const std::vector<EngineFigures>& all, const RunShape& shape);

// Every figure of every engine, and each of ours as a ratio to each peer.
std::string json_document(const std::vector<EngineFigures>& all, const RunShape& shape);

}  // namespace veltrana::tools::eval
