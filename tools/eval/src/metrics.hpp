#pragma once
// What one evaluation run is judged by: for each line the place of the
// expected text among the candidates after the whole pinyin is typed and the
// edit distance of the first candidate from it, for each key the time of its
// query; and the figures drawn from them.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace veltrana::tools::eval {

// How many candidates count as "top 5", and how many a page holds when the
// keystrokes of a pick further down are counted.
inline constexpr std::size_t top_k = 5;
inline constexpr std::size_t pick_page = 5;

// Levenshtein distance over Unicode scalars (bytes that are not UTF-8 count
// one scalar each).
std::size_t edit_distance(std::string_view a, std::string_view b);

// Where `reference` stands among the candidates; none when absent.
std::optional<std::size_t> rank_of(std::span<const std::string> candidates, std::string_view reference);

// The keys a user presses for one line: every letter, then one page key per
// page above the reference and one key to pick it. When the reference is not
// listed, one pick per reference character (the sentence chosen word by word,
// at best one character at a time) stands in for the correction.
std::size_t keystrokes(std::size_t letters, std::optional<std::size_t> rank, std::size_t reference_chars);

// The nearest-rank percentile (q in [0, 1]) of sorted values; 0 when empty.
double percentile(std::span<const double> sorted, double q);

struct LineOutcome {
    std::size_t letters = 0;
    std::size_t reference_chars = 0;
    std::optional<std::size_t> rank;  // of the reference among the candidates
    std::size_t distance = 0;         // of the first candidate from the reference
};

// One line judged from the candidates after its last key.
LineOutcome judge_line(std::string_view pinyin, std::string_view reference, std::span<const std::string> candidates);

struct Summary {
    std::size_t lines = 0;
    double top1 = 0;                 // share of lines, 0..1
    double top5 = 0;                 // share of lines, 0..1
    double char_accuracy = 0;        // 1 - total distance / total reference characters, at least 0
    double keystrokes_per_char = 0;  // total keystrokes / total reference characters
    std::size_t keys = 0;            // timed keys
    double p50_us = 0;
    double p99_us = 0;
    double max_us = 0;
};

// The figures of a run; `key_micros` is sorted in place.
Summary summarize(std::span<const LineOutcome> lines, std::vector<double>& key_micros);

// The median of values (the mean of the middle two for an even count); 0
// when empty. The values are reordered.
double median(std::vector<double> values);

}  // namespace veltrana::tools::eval
