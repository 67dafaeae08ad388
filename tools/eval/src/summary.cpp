/*
 * Reduces the runs of each engine to one set of figures and shows them as printed tables or a JSON
 * document. figures_of judges the candidates of each run's first start, takes the medians over the
 * runs, and sets either an error or the figures. print_tables and json_document both work from the
 * resulting list and use pairs_of to set our engines against the peers. NaN marks a figure that
 * does not exist: it becomes "-" in a table and null in JSON.
 */
#include "summary.hpp"

#include "veltrana-base/json/writer.hpp"

#include <cmath>

namespace veltrana::tools::eval {

namespace {

// Returns text so that a missing figure can stand in a numeric column; callers print it with %7s
// to keep the width.
std::string fixed(double value, int decimals) {
    if (std::isnan(value)) return "-";
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return buffer;
}

// Ours over theirs; NaN when theirs is nothing to divide by.
double ratio(double ours, double theirs) { return theirs > 0 && !std::isnan(ours) ? ours / theirs : std::nan(""); }

// Prints one row per engine, from the first or the second start. A failed engine gets its error in
// both tables, while one that merely has no second start is left out of the second. The widths in
// the header and in the row format must be changed together.
void print_start_table(const std::vector<EngineFigures>& all, bool second) {
    std::printf("%-10s %9s %8s %7s %7s %8s %8s %8s %8s %8s %7s %7s %7s %8s\n", "engine", "start ms", "load ms", "p50",
                "p99", "max", "1st p50", "1st p99", "12 p50", "12 p99", "peak", "growth", "anon", "anon max");
    for (const EngineFigures& f : all) {
        if (f.error) {
            std::printf("%-10s failed: %s\n", f.name.c_str(), f.error->c_str());
            continue;
        }
        if (second && !f.second) continue;
        const StartFigures& s = second ? *f.second : f.first;
        std::printf("%-10s %9.0f %8.0f %7.0f %7.0f %8.0f %8.0f %8.0f %8.0f %8.0f %7.1f %7s %7.1f %8.1f\n",
                    f.name.c_str(), s.startup_ms, s.load_ms, s.p50_us, s.p99_us, s.max_us, s.first_letter_p50_us,
                    s.first_letter_p99_us, s.probe_p50_us, s.probe_p99_us, s.peak_mb, fixed(s.growth_mb, 1).c_str(),
                    s.anon_mb, s.anon_peak_mb);
    }
}

// Borrowed pointers into the list given to pairs_of: that list must outlive the pairs and must not
// grow or shrink meanwhile.
struct Pair {
    const EngineFigures* ours;
    const EngineFigures* peer;
};

// Crosses every engine of ours that ran with every peer that ran: two of ours and three peers give
// six pairs, in list order. Failed engines are left out on both sides, so the users of a pair can
// read its figures without checking for an error.
std::vector<Pair> pairs_of(const std::vector<EngineFigures>& all) {
    std::vector<Pair> out;
    for (const EngineFigures& o : all) {
        if (!o.ours || o.error) continue;
        for (const EngineFigures& p : all) {
            if (!p.ours && !p.error) out.push_back({&o, &p});
        }
    }
    return out;
}

// The start-up, key and memory figures compared, by name.
struct Compared {
    const char* name;
    double StartFigures::*member;
};
// One table drives both write_start and write_ratios, so a row added here appears in the figures
// and in the ratios under the same key. The names are the JSON keys and may differ from the
// members, as for the probe figures. `keys` is not a double and does not fit the member type;
// growth_mb, which can be NaN, is written apart.
constexpr Compared compared[] = {
    {"startup_ms", &StartFigures::startup_ms},
    {"load_ms", &StartFigures::load_ms},
    {"p50_us", &StartFigures::p50_us},
    {"p99_us", &StartFigures::p99_us},
    {"max_us", &StartFigures::max_us},
    {"first_letter_p50_us", &StartFigures::first_letter_p50_us},
    {"first_letter_p99_us", &StartFigures::first_letter_p99_us},
    {"composition12_p50_us", &StartFigures::probe_p50_us},
    {"composition12_p99_us", &StartFigures::probe_p99_us},
    {"peak_rss_mb", &StartFigures::peak_mb},
    {"anon_rss_mb", &StartFigures::anon_mb},
    {"anon_rss_peak_mb", &StartFigures::anon_peak_mb},
};

void write_start(base::json::Writer& w, const StartFigures& s) {
    w.begin_object();
    for (const Compared& c : compared) w.key(c.name).f64(s.*c.member);
    w.key("keys").integer(s.keys);
    // JSON has no NaN, so an unknown growth is written as null and the key is still there for a
    // reader.
    if (std::isnan(s.growth_mb)) {
        w.key("rss_growth_mb").null();
    } else {
        w.key("rss_growth_mb").f64(s.growth_mb);
    }
    w.end_object();
}

void write_ratios(base::json::Writer& w, const StartFigures& ours, const StartFigures& theirs) {
    w.begin_object();
    for (const Compared& c : compared) {
        // Ours divided by theirs: 12 against 16 gives 0.75, so below 1 ours is quicker or smaller.
        // A figure of 0 on their side gives NaN, hence null.
        const double r = ratio(ours.*c.member, theirs.*c.member);
        if (std::isnan(r)) {
            w.key(c.name).null();
        } else {
            w.key(c.name).f64(r);
        }
    }
    w.end_object();
}

}  // namespace

// The outer list of `runs` holds the repeats, and each inner list the starts of one repeat in
// order. A single failed start fails the whole engine, which then carries its name and error but
// no medians. `errors` may be null, and then no wrong lines are listed.
EngineFigures figures_of(const std::string& name, bool ours, const std::vector<std::vector<ChildRun>>& runs,
                         const std::vector<EvalLine>& set, std::FILE* errors) {
    EngineFigures f;
    f.name = name;
    f.ours = ours;
    std::vector<Summary> summaries;
    std::vector<StartFigures> firsts, seconds;
    for (const std::vector<ChildRun>& starts : runs) {
        for (const ChildRun& run : starts) {
            // Checked for all the starts before any candidates are read: a run without an error
            // has one candidate list per expected line, which the indexing by `set` below depends
            // on. The set must have as many lines as parse_report was told to expect.
            if (run.error) {
                f.error = run.error;
                return f;
            }
        }
        if (starts.empty()) {
            f.error = "no run";
            return f;
        }
        // Accuracy is judged on the first start alone; a second start adds only to the timing and
        // memory figures.
        const ChildRun& run = starts.front();
        std::vector<LineOutcome> outcomes;
        outcomes.reserve(set.size());
        for (std::size_t i = 0; i < set.size(); ++i) {
            outcomes.push_back(judge_line(set[i].pinyin, set[i].expected, run.candidates[i]));
        }
        std::vector<double> keys = timed_keys(run);
        summaries.push_back(summarize(outcomes, keys));
        firsts.push_back(start_figures(run));
        if (starts.size() > 1) seconds.push_back(start_figures(starts[1]));
    }
    if (summaries.empty()) {
        f.error = "no run";
        return f;
    }
    if (errors != nullptr) {
        // The wrong lines come from the first run's first start only, so each line is listed at
        // most once per engine. A row holds the engine, the pinyin, the expected text and the
        // first candidate, which is left empty when there was none.
        const ChildRun& run = runs.front().front();
        for (std::size_t i = 0; i < set.size(); ++i) {
            const std::string first = run.candidates[i].empty() ? std::string() : run.candidates[i].front();
            if (first == set[i].expected) continue;
            std::fprintf(errors, "%s\t%s\t%s\t%s\n", name.c_str(), set[i].pinyin.c_str(), set[i].expected.c_str(),
                         first.c_str());
        }
    }
    auto field = [&](auto member) {
        std::vector<double> values;
        for (const Summary& s : summaries) values.push_back(static_cast<double>(s.*member));
        return median(values);
    };
    // The line and key counts are taken as they are; only measured or judged values go through the
    // median.
    f.summary.lines = set.size();
    f.summary.top1 = field(&Summary::top1);
    f.summary.top5 = field(&Summary::top5);
    f.summary.char_accuracy = field(&Summary::char_accuracy);
    f.summary.keystrokes_per_char = field(&Summary::keystrokes_per_char);
    f.summary.keys = summaries.front().keys;
    f.summary.p50_us = field(&Summary::p50_us);
    f.summary.p99_us = field(&Summary::p99_us);
    f.summary.max_us = field(&Summary::max_us);
    f.first = median_figures(firsts);
    // Second figures are set only if every run had a second start, so both medians rest on the
    // same number of runs. With three runs of which two had a second start, `second` stays empty.
    if (seconds.size() == firsts.size()) f.second = median_figures(seconds);
    return f;
}

// Prints accuracy first, then the figures of each start, and last the comparison, which is left
// out when no engine of ours can be paired with a peer.
void print_tables(const std::vector<EngineFigures>& all, const RunShape& shape) {
    std::printf("%zu lines, %zu run%s (medians), %zu engine%s at once; times in µs per key unless in ms, "
                "memory in MB\n\n",
                shape.lines, shape.runs, shape.runs == 1 ? "" : "s", shape.jobs, shape.jobs == 1 ? "" : "s");
    std::printf("%-10s %7s %7s %7s %9s\n", "engine", "top-1", "top-5", "char", "keys/char");
    for (const EngineFigures& f : all) {
        if (f.error) {
            std::printf("%-10s failed: %s\n", f.name.c_str(), f.error->c_str());
            continue;
        }
        const Summary& s = f.summary;
        std::printf("%-10s %6.1f%% %6.1f%% %6.1f%% %9.3f\n", f.name.c_str(), 100 * s.top1, 100 * s.top5,
                    100 * s.char_accuracy, s.keystrokes_per_char);
    }
    std::printf("\nfirst start (empty user folders)\n");
    print_start_table(all, false);
    if (shape.starts > 1) {
        std::printf("\nsecond start (the user folders the first start left)\n");
        print_start_table(all, true);
    }

    const std::vector<Pair> pairs = pairs_of(all);
    if (!pairs.empty()) {
        std::printf("\nours against each peer: Δ our accuracy minus theirs (points); every other figure ours over\n"
                    "theirs (below 1: ours is quicker or smaller); ² on the second start\n");
        std::printf("%-20s %7s %7s %7s %7s %7s %7s %7s %7s %7s %7s %7s %7s\n", "ours / peer", "Δtop-1", "Δchar",
                    "start", "p50", "p99", "1st p99", "12 p99", "peak", "anon", "start²", "peak²", "anon²");
        for (const Pair& p : pairs) {
            // The unmarked columns come from the first start. "anon" here compares the largest
            // size seen after a line, not the size at the end.
            const StartFigures& o = p.ours->first;
            const StartFigures& t = p.peer->first;
            const std::string label = p.ours->name + " / " + p.peer->name;
            // Accuracies are shares from 0 to 1, so their difference times 100 is in points: 0.920
            // against 0.895 prints +2.5. The other columns are ratios turned to text by fixed(),
            // which shows "-" where there is nothing to divide by.
            std::printf("%-20s %+7.1f %+7.1f %7s %7s %7s %7s %7s %7s %7s", label.c_str(),
                        100 * (p.ours->summary.top1 - p.peer->summary.top1),
                        100 * (p.ours->summary.char_accuracy - p.peer->summary.char_accuracy),
                        fixed(ratio(o.startup_ms, t.startup_ms), 2).c_str(), fixed(ratio(o.p50_us, t.p50_us), 2).c_str(),
                        fixed(ratio(o.p99_us, t.p99_us), 2).c_str(),
                        fixed(ratio(o.first_letter_p99_us, t.first_letter_p99_us), 2).c_str(),
                        fixed(ratio(o.probe_p99_us, t.probe_p99_us), 2).c_str(),
                        fixed(ratio(o.peak_mb, t.peak_mb), 2).c_str(),
                        fixed(ratio(o.anon_peak_mb, t.anon_peak_mb), 2).c_str());
            // Both sides need a second start for these three columns; otherwise the row ends
            // early, and the newline below closes it in either case.
            if (p.ours->second && p.peer->second) {
                const StartFigures& o2 = *p.ours->second;
                const StartFigures& t2 = *p.peer->second;
                std::printf(" %7s %7s %7s", fixed(ratio(o2.startup_ms, t2.startup_ms), 2).c_str(),
                            fixed(ratio(o2.peak_mb, t2.peak_mb), 2).c_str(),
                            fixed(ratio(o2.anon_peak_mb, t2.anon_peak_mb), 2).c_str());
            }
            std::printf("\n");
        }
    }
    // The composition and the repeat count are filled in from the constants in report.hpp, so this
    // legend follows them if they change.
    std::printf("\nstart: from the start to the first key served; load: until the engine was ready to type (for\n"
                "pipe: until its socket took the connection); p50/p99/max: every key but the first of the pass;\n"
                "1st: the first letter of a line; 12: each key of \"%.*s\" typed %zu times (for pipe: the\n"
                "socket round trip); peak: the peak resident size of the engine's process; growth: that minus\n"
                "its size before the engine was loaded (none for the engine process behind the socket); anon:\n"
                "its resident memory that is not pages of mapped files, at the end and the most seen after any\n"
                "line. The in-process figures include this tool's own few MB.\n",
                int(probe_composition.size()), probe_composition.data(), probe_repeats);
}

std::string json_document(const std::vector<EngineFigures>& all, const RunShape& shape) {
    // The writer puts its text into `out`, so each begin needs its matching end before `out` is
    // returned.
    std::string out;
    base::json::Writer w(out);
    w.begin_object();
    w.key("set").string(shape.set);
    w.key("lines").integer(shape.lines);
    w.key("runs").integer(shape.runs);
    w.key("jobs").integer(shape.jobs);
    w.key("starts").integer(shape.starts);
    w.key("engines").begin_array();
    for (const EngineFigures& f : all) {
        w.begin_object();
        w.key("name").string(f.name);
        w.key("ours").boolean(f.ours);
        // A failed engine still gets an object, holding its name, its side and the error; a reader
        // must look for "error" before it reads figures.
        if (f.error) {
            w.key("error").string(*f.error);
        } else {
            const Summary& s = f.summary;
            w.key("top1").f64(s.top1);
            w.key("top5").f64(s.top5);
            w.key("char_accuracy").f64(s.char_accuracy);
            w.key("keystrokes_per_char").f64(s.keystrokes_per_char);
            // write_start writes a whole object, so it must directly follow the key whose value it
            // is.
            w.key("first_start");
            write_start(w, f.first);
            if (f.second) {
                w.key("second_start");
                write_start(w, *f.second);
            }
        }
        w.end_object();
    }
    w.end_array();
    w.key("ratios").begin_array();
    // The same pairs as in the printed table, so an engine that failed appears in no ratio.
    for (const Pair& p : pairs_of(all)) {
        w.begin_object();
        w.key("ours").string(p.ours->name);
        w.key("peer").string(p.peer->name);
        // Accuracy is given as a difference in points, positive when ours is better, whereas
        // write_ratios below gives quotients.
        w.key("top1_points").f64(100 * (p.ours->summary.top1 - p.peer->summary.top1));
        w.key("char_accuracy_points").f64(100 * (p.ours->summary.char_accuracy - p.peer->summary.char_accuracy));
        w.key("first_start");
        write_ratios(w, p.ours->first, p.peer->first);
        // The key is left out, not written as null, when either side has no second start.
        if (p.ours->second && p.peer->second) {
            w.key("second_start");
            write_ratios(w, *p.ours->second, *p.peer->second);
        }
        w.end_object();
    }
    w.end_array();
    w.end_object();
    return out;
}

}  // namespace veltrana::tools::eval
