#pragma once
// What one engine's pass sends back to the parent, and the figures of one
// start drawn from it. The child writes its report as text lines, one kind
// letter first and its fields TAB-separated:
//   R  size before the load (kB), load time (ms)
//   K  the time of each key of a line (µs)
//   L  the candidates after a line's last key
//   C  the time of each key of one fixed twelve-letter composition (µs)
//   M  peak resident size, anonymous resident size at the end, the largest
//      anonymous size seen after a line (kB), and 1 when the engine lives in
//      another process
//   E  an error: the engine did not load

#include "metrics.hpp"

#include <cstddef>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace veltrana::tools::eval {

// The composition typed after the set, again and again, for the round trip
// of a composition of that length (through the socket for --pipe).
inline constexpr std::string_view probe_composition = "womenxuexile";
inline constexpr std::size_t probe_repeats = 100;

struct ChildRun {
    std::optional<std::string> error;
    // One list per line of the set, in order.
    std::vector<std::vector<std::string>> candidates;
    // Every key's time, one list per line.
    std::vector<std::vector<double>> line_keys;
    // The keys of the fixed composition, every repeat in turn.
    std::vector<double> probe_keys;
    double load_ms = 0;
    // Resident size before the engine was loaded, and the peak.
    double base_kb = 0;
    double peak_kb = 0;
    // The anonymous (not file-backed) part of the resident size: at the end,
    // and the most seen after any line.
    double anon_kb = 0;
    double anon_peak_kb = 0;
    // The engine lives in another process: the sizes are that process's,
    // and its size before the load is unknown.
    bool remote = false;
};

// The report as the parent received it; `line_count` lines are expected.
ChildRun parse_report(std::string_view text, std::size_t line_count);

// The figures of one start of one engine. The first key of the pass is the
// end of the start-up (the engine may finish loading on it), so it counts
// in the start-up time and in no key figure.
struct StartFigures {
    double load_ms = 0;     // the engine made ready to type
    double startup_ms = 0;  // from the start to the first key served
    std::size_t keys = 0;   // in the per-key figures
    double p50_us = 0;
    double p99_us = 0;
    double max_us = 0;
    // The first letter of each line (one more line begun).
    double first_letter_p50_us = 0;
    double first_letter_p99_us = 0;
    // Each key of the fixed composition.
    double probe_p50_us = 0;
    double probe_p99_us = 0;
    double peak_mb = 0;
    double growth_mb = 0;  // NaN when the engine lives in another process
    double anon_mb = 0;
    double anon_peak_mb = 0;
};

StartFigures start_figures(const ChildRun& run);

// The medians of several runs' figures, field by field.
StartFigures median_figures(const std::vector<StartFigures>& runs);

// Every key's time of a run but the first key of the pass, line after line.
std::vector<double> timed_keys(const ChildRun& run);

// Every key of one start, one row each, TAB-separated: the engine, the run
// and the start (from 1), the line's number in the set file, the key's
// place in the line (from 1), the letters typed so far and the key's time
// (µs). `pinyin` holds each line's letters, in the order of the report's
// lines; a line the child did not report has no rows.
void write_key_times(std::FILE* out, std::string_view engine, std::size_t run, std::size_t start,
                     const ChildRun& child, std::span<const std::string> pinyin,
                     std::span<const std::size_t> line_numbers);

}  // namespace veltrana::tools::eval
