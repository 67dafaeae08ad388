/*
 * Turns the text a child process sent into numbers, and those into the figures of one start.
 * parse_report fills a ChildRun and marks it with an error when the report is incomplete, so later
 * code can index its lists by line. start_figures draws percentiles and sizes from such a run, and
 * median_figures merges the figures of several runs field by field. timed_keys and start_figures
 * agree on leaving the pass's first key out of the key figures. write_key_times prints the raw
 * times instead, that first key included.
 */
#include "report.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace veltrana::tools::eval {

namespace {

// Keeps empty fields, and even an empty line yields one, so fields[0] exists for every caller.
// "L\t\ta" gives "L", "" and "a". The views point into `line` and last no longer than its text.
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

// A number the child wrote; 0 for anything else.
double number(std::string_view text) {
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must fill the whole field: "12.5" gives 12.5, while "12x" and an empty field give
    // 0.
    return ec == std::errc() && end == text.data() + text.size() ? value : 0;
}

std::vector<double> numbers(const std::vector<std::string_view>& fields) {
    std::vector<double> out;
    out.reserve(fields.size());
    // Field 0 is the kind letter, so the values start at 1. A bare "K" gives an empty list, which
    // still counts as a reported line.
    for (std::size_t i = 1; i < fields.size(); ++i) out.push_back(number(fields[i]));
    return out;
}

}  // namespace

ChildRun parse_report(std::string_view text, std::size_t line_count) {
    ChildRun run;
    bool measured = false;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        // A last line without a newline is still read; `start` then lands past the end and the
        // loop stops.
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (line.empty()) continue;
        const auto fields = split_tabs(line);
        const std::string_view kind = fields[0];
        if (kind == "E") {
            run.error = std::string(fields.size() > 1 ? fields[1] : "failed");
        } else if (kind == "R" && fields.size() == 3) {
            run.base_kb = number(fields[1]);
            run.load_ms = number(fields[2]);
        } else if (kind == "K") {
            run.line_keys.push_back(numbers(fields));
        } else if (kind == "C") {
            run.probe_keys = numbers(fields);
        } else if (kind == "L") {
            // The list is added before its fields are read, so a line without candidates keeps its
            // place and later lines keep their index.
            auto& list = run.candidates.emplace_back();
            for (std::size_t i = 1; i < fields.size(); ++i) list.emplace_back(fields[i]);
        } else if (kind == "M" && fields.size() == 5) {
            run.peak_kb = number(fields[1]);
            run.anon_kb = number(fields[2]);
            run.anon_peak_kb = number(fields[3]);
            run.remote = fields[4] == "1";
            measured = true;
        }
    }
    // An error the child sent itself is kept. Otherwise the M line must have come, with exactly
    // one K and one L per line of the set. A run without an error therefore has candidates[i] and
    // line_keys[i] for every i below line_count.
    if (!run.error && (!measured || run.candidates.size() != line_count || run.line_keys.size() != line_count)) {
        run.error = "the engine's process ended after " + std::to_string(run.candidates.size()) + " of " +
                    std::to_string(line_count) + " lines";
    }
    return run;
}

void write_key_times(std::FILE* out, std::string_view engine, std::size_t run, std::size_t start,
                     const ChildRun& child, std::span<const std::string> pinyin,
                     std::span<const std::size_t> line_numbers) {
    const std::size_t lines = std::min({child.line_keys.size(), pinyin.size(), line_numbers.size()});
    for (std::size_t l = 0; l < lines; ++l) {
        const std::vector<double>& keys = child.line_keys[l];
        // A child reports one time per letter; a report that does not is cut
        // to the letters there are.
        const std::size_t count = std::min(keys.size(), pinyin[l].size());
        for (std::size_t k = 0; k < count; ++k) {
            // The letters typed so far are the first k + 1 of the line: for "nihao" at k = 1 the
            // row shows place 2 and "ni". Lengths go with the views because these need not end in
            // a zero.
            std::fprintf(out, "%.*s\t%zu\t%zu\t%zu\t%zu\t%.*s\t%.2f\n", int(engine.size()), engine.data(), run,
                         start, line_numbers[l], k + 1, int(k + 1), pinyin[l].data(), keys[k]);
        }
    }
}

std::vector<double> timed_keys(const ChildRun& run) {
    std::vector<double> out;
    // The flag lives across lines, so one key is dropped for the whole pass and not one per line.
    bool first = true;
    for (const auto& line : run.line_keys) {
        for (const double key : line) {
            if (!first) out.push_back(key);
            first = false;
        }
    }
    return out;
}

StartFigures start_figures(const ChildRun& run) {
    StartFigures f;
    f.load_ms = run.load_ms;
    std::vector<double> firsts;
    bool first_key = true;
    for (const auto& line : run.line_keys) {
        if (line.empty()) continue;
        if (first_key) {
            // Load time is in ms and key time in µs: a load of 250 ms and a first key of 1500 µs
            // make 251.5 ms. That key stays out of `firsts` as it does out of timed_keys.
            f.startup_ms = run.load_ms + line.front() / 1000.0;
            first_key = false;
            continue;
        }
        firsts.push_back(line.front());
    }
    if (first_key) f.startup_ms = run.load_ms;
    std::vector<double> keys = timed_keys(run);
    // Sorted in copies, so the run keeps its typing order; back() below is the largest time only
    // because of this sort.
    std::sort(keys.begin(), keys.end());
    std::sort(firsts.begin(), firsts.end());
    std::vector<double> probe = run.probe_keys;
    std::sort(probe.begin(), probe.end());
    f.keys = keys.size();
    f.p50_us = percentile(keys, 0.50);
    f.p99_us = percentile(keys, 0.99);
    f.max_us = keys.empty() ? 0 : keys.back();
    f.first_letter_p50_us = percentile(firsts, 0.50);
    f.first_letter_p99_us = percentile(firsts, 0.99);
    f.probe_p50_us = percentile(probe, 0.50);
    f.probe_p99_us = percentile(probe, 0.99);
    f.peak_mb = run.peak_kb / 1024.0;
    f.growth_mb = run.remote ? std::nan("") : (run.peak_kb - run.base_kb) / 1024.0;
    f.anon_mb = run.anon_kb / 1024.0;
    f.anon_peak_mb = run.anon_peak_kb / 1024.0;
    return f;
}

StartFigures median_figures(const std::vector<StartFigures>& runs) {
    StartFigures f;
    if (runs.empty()) return f;
    // Takes a pointer to a member, so one lambda serves all the fields; each median is taken
    // alone, and the result need not match any single run.
    auto field = [&](auto member) {
        std::vector<double> values;
        for (const StartFigures& r : runs) values.push_back(static_cast<double>(r.*member));
        return median(std::move(values));
    };
    f.load_ms = field(&StartFigures::load_ms);
    f.startup_ms = field(&StartFigures::startup_ms);
    f.keys = runs.front().keys;
    f.p50_us = field(&StartFigures::p50_us);
    f.p99_us = field(&StartFigures::p99_us);
    f.max_us = field(&StartFigures::max_us);
    f.first_letter_p50_us = field(&StartFigures::first_letter_p50_us);
    f.first_letter_p99_us = field(&StartFigures::first_letter_p99_us);
    f.probe_p50_us = field(&StartFigures::probe_p50_us);
    f.probe_p99_us = field(&StartFigures::probe_p99_us);
    f.peak_mb = field(&StartFigures::peak_mb);
    // NaN has no place in a sorted order, so it is passed on as it is and never reaches the
    // median. The first run decides for all of them.
    f.growth_mb = std::isnan(runs.front().growth_mb) ? runs.front().growth_mb : field(&StartFigures::growth_mb);
    f.anon_mb = field(&StartFigures::anon_mb);
    f.anon_peak_mb = field(&StartFigures::anon_peak_mb);
    return f;
}

}  // namespace veltrana::tools::eval
