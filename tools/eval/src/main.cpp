// veltrana-eval: types an evaluation set through our engine and, on request,
// through its socket and through the peer engines packaged in Debian, and
// prints the figures of each side by side as a table and one JSON line.
#include "child_run.hpp"
#include "eval_set.hpp"
#include "metrics.hpp"
#include "typist.hpp"

#include "veltrana-base/json/writer.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

namespace veltrana::tools::eval {

namespace {

constexpr std::string_view usage_text = R"(usage: veltrana-eval [options] SET.tsv

Types every line of SET.tsv (pinyin without separators, a TAB, the expected
text) letter by letter and reports per engine: top-1 and top-5 sentence
accuracy (the expected text first, or among the first five candidates after
the last key), character accuracy of the first candidate (1 - total edit
distance / total reference characters), keystrokes per character (the
letters, then one page key per five candidates above the expected text and
one pick; one pick per character when it is not among the first fifty), and
the time of each key's query (p50, p99, max). Every engine runs in a process
of its own with empty user folders; its memory is that process's peak
resident size and its anonymous resident memory at the end (for --pipe: the
engine process's).

options:
  --peers           also the peer engines built in: )";

constexpr std::string_view usage_tail = R"(
  --pipe            also our engine through the engine process's socket: the
                    running engine's, or one started with --server
  --server PROGRAM  for --pipe: start PROGRAM (veltrana-server) on fresh user
                    folders and stop it afterwards
  --socket PATH     for --pipe: this socket instead of the running engine's
  --only NAMES      only these engines, comma-separated (veltrana, pipe and
                    the peers' names)
  --runs N          run everything N times; every figure is the median (1)
  --jobs N          run N engines at once, each pinned to its own processor
                    of those this process may use (1)
  --resources DIR   the folder holding data/generated and assets
                    (default: $VELTRANA_RESOURCES, else the source tree)
  --errors FILE     write the lines whose first candidate is wrong:
                    engine, pinyin, expected, first candidate
  --verbose         let the engines write to standard error

The whole comparison on the development set, three runs on three processors:
  ./eval        (at the repository root)
)";

struct EngineSpec {
    std::string name;
    MakeTypist make;
    bool ours;
};

std::vector<EngineSpec> peer_engines() {
    std::vector<EngineSpec> out;
#ifdef VELTRANA_EVAL_LIBIME
    out.push_back({"libime", &make_libime_typist, false});
#endif
#ifdef VELTRANA_EVAL_RIME
    out.push_back({"rime", &make_rime_typist, false});
#endif
#ifdef VELTRANA_EVAL_LIBPINYIN
    out.push_back({"libpinyin", &make_libpinyin_typist, false});
#endif
#ifdef VELTRANA_EVAL_SUNPINYIN
    out.push_back({"sunpinyin", &make_sunpinyin_typist, false});
#endif
    return out;
}

std::string peer_names() {
    std::string out;
    for (const EngineSpec& e : peer_engines()) out += (out.empty() ? "" : ", ") + e.name;
    return out.empty() ? std::string("none (no peer was found at build time)") : out;
}

int usage_error(const std::string& message) {
    std::fprintf(stderr, "veltrana-eval: %s\n%.*s%s%.*s", message.c_str(), int(usage_text.size()), usage_text.data(),
                 peer_names().c_str(), int(usage_tail.size()), usage_tail.data());
    return 2;
}

std::optional<std::size_t> parse_count(std::string_view text) {
    std::size_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value == 0 || value > 100) return std::nullopt;
    return value;
}

struct EngineFigures {
    std::string name;
    bool ours = false;
    std::optional<std::string> error;
    Summary summary;  // medians over the runs
    double peak_mb = 0;
    double growth_mb = 0;
    double anon_mb = 0;
    double load_ms = 0;
};

EngineFigures figures_of(const EngineSpec& spec, const std::vector<ChildRun>& runs, const std::vector<EvalLine>& set,
                         std::FILE* errors) {
    EngineFigures f;
    f.name = spec.name;
    f.ours = spec.ours;
    std::vector<Summary> summaries;
    std::vector<double> peak, growth, anon, load;
    for (const ChildRun& run : runs) {
        if (run.error) {
            f.error = run.error;
            return f;
        }
        std::vector<LineOutcome> outcomes;
        outcomes.reserve(set.size());
        for (std::size_t i = 0; i < set.size(); ++i) {
            outcomes.push_back(judge_line(set[i].pinyin, set[i].expected, run.candidates[i]));
        }
        std::vector<double> keys = run.key_micros;
        summaries.push_back(summarize(outcomes, keys));
        peak.push_back(run.peak_kb / 1024.0);
        anon.push_back(run.anon_kb / 1024.0);
        growth.push_back(run.remote ? std::nan("") : (run.peak_kb - run.base_kb) / 1024.0);
        load.push_back(run.load_ms);
    }
    if (errors != nullptr && !runs.empty()) {
        const ChildRun& run = runs.front();
        for (std::size_t i = 0; i < set.size(); ++i) {
            const std::string first = run.candidates[i].empty() ? std::string() : run.candidates[i].front();
            if (first == set[i].expected) continue;
            std::fprintf(errors, "%s\t%s\t%s\t%s\n", spec.name.c_str(), set[i].pinyin.c_str(), set[i].expected.c_str(),
                         first.c_str());
        }
    }
    auto field = [&](auto member) {
        std::vector<double> values;
        for (const Summary& s : summaries) values.push_back(static_cast<double>(s.*member));
        return median(values);
    };
    f.summary.lines = set.size();
    f.summary.top1 = field(&Summary::top1);
    f.summary.top5 = field(&Summary::top5);
    f.summary.char_accuracy = field(&Summary::char_accuracy);
    f.summary.keystrokes_per_char = field(&Summary::keystrokes_per_char);
    f.summary.keys = summaries.front().keys;
    f.summary.p50_us = field(&Summary::p50_us);
    f.summary.p99_us = field(&Summary::p99_us);
    f.summary.max_us = field(&Summary::max_us);
    f.peak_mb = median(peak);
    f.anon_mb = median(anon);
    f.growth_mb = std::isnan(growth.front()) ? growth.front() : median(growth);
    f.load_ms = median(load);
    return f;
}

std::string fixed1(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f", value);
    return buffer;
}

double ratio(double theirs, double ours) { return ours > 0 ? theirs / ours : 0; }

void print_table(const std::vector<EngineFigures>& all, std::size_t lines, std::size_t runs) {
    const EngineFigures* ours = nullptr;
    for (const EngineFigures& f : all) {
        if (f.ours && !f.error) {
            ours = &f;
            break;
        }
    }
    std::printf("%zu lines, %zu run%s (medians); times in µs per key, memory in MB\n\n", lines, runs,
                runs == 1 ? "" : "s");
    std::printf("%-10s %7s %7s %7s %9s %8s %8s %9s %8s %8s %8s %8s", "engine", "top-1", "top-5", "char", "keys/char",
                "p50", "p99", "max", "peak", "growth", "anon", "load ms");
    if (ours != nullptr) std::printf("  %8s %8s %7s %7s", "Δtop-1", "Δchar", "p50 ×", "p99 ×");
    std::printf("\n");
    for (const EngineFigures& f : all) {
        if (f.error) {
            std::printf("%-10s failed: %s\n", f.name.c_str(), f.error->c_str());
            continue;
        }
        const Summary& s = f.summary;
        const std::string growth = std::isnan(f.growth_mb) ? std::string("-") : fixed1(f.growth_mb);
        std::printf("%-10s %6.1f%% %6.1f%% %6.1f%% %9.3f %8.0f %8.0f %9.0f %8.1f %8s %8.1f %8.0f", f.name.c_str(),
                    100 * s.top1, 100 * s.top5, 100 * s.char_accuracy, s.keystrokes_per_char, s.p50_us, s.p99_us,
                    s.max_us, f.peak_mb, growth.c_str(), f.anon_mb, f.load_ms);
        if (ours != nullptr && &f != ours) {
            // Our accuracy minus theirs in points; their time over ours.
            std::printf("  %+8.1f %+8.1f %7.2f %7.2f", 100 * (ours->summary.top1 - s.top1),
                        100 * (ours->summary.char_accuracy - s.char_accuracy), ratio(s.p50_us, ours->summary.p50_us),
                        ratio(s.p99_us, ours->summary.p99_us));
        }
        std::printf("\n");
    }
    std::printf("\nΔ: our accuracy minus theirs (points); ×: their time over ours. peak: the peak resident size of\n"
                "the engine's process; growth: that minus its size before the engine was loaded (none for the\n"
                "engine process behind the socket); anon: its resident memory at the end that is not pages of\n"
                "mapped files.\n");
}

std::string json_line(const std::vector<EngineFigures>& all, const std::string& set, std::size_t lines,
                      std::size_t runs) {
    std::string out;
    base::json::Writer w(out);
    w.begin_object();
    w.key("set").string(set);
    w.key("lines").integer(lines);
    w.key("runs").integer(runs);
    w.key("engines").begin_array();
    for (const EngineFigures& f : all) {
        w.begin_object();
        w.key("name").string(f.name);
        if (f.error) {
            w.key("error").string(*f.error);
        } else {
            const Summary& s = f.summary;
            w.key("top1").f64(s.top1);
            w.key("top5").f64(s.top5);
            w.key("char_accuracy").f64(s.char_accuracy);
            w.key("keystrokes_per_char").f64(s.keystrokes_per_char);
            w.key("keys").integer(s.keys);
            w.key("p50_us").f64(s.p50_us);
            w.key("p99_us").f64(s.p99_us);
            w.key("max_us").f64(s.max_us);
            w.key("peak_rss_mb").f64(f.peak_mb);
            if (std::isnan(f.growth_mb)) {
                w.key("rss_growth_mb").null();
            } else {
                w.key("rss_growth_mb").f64(f.growth_mb);
            }
            w.key("anon_rss_mb").f64(f.anon_mb);
            w.key("load_ms").f64(f.load_ms);
        }
        w.end_object();
    }
    w.end_array();
    w.end_object();
    return out;
}

std::filesystem::path default_resources() {
    if (const char* value = std::getenv("VELTRANA_RESOURCES"); value != nullptr && *value != '\0') return value;
    return VELTRANA_SOURCE_DIR;
}

int run(std::span<const std::string_view> args) {
    bool peers = false, pipe = false;
    std::optional<std::string> only, errors_path, set_path, child;
    std::size_t runs = 1, jobs = 1;
    TypistSetup setup;
    setup.resources = default_resources();
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view a = args[i];
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= args.size()) return std::nullopt;
            return std::string(args[++i]);
        };
        if (a == "--help" || a == "-h") {
            std::printf("%.*s%s%.*s", int(usage_text.size()), usage_text.data(), peer_names().c_str(),
                        int(usage_tail.size()), usage_tail.data());
            return 0;
        } else if (a == "--peers") {
            peers = true;
        } else if (a == "--pipe") {
            pipe = true;
        } else if (a == "--verbose") {
            setup.verbose = true;
        } else if (a == "--server" || a == "--socket" || a == "--only" || a == "--resources" || a == "--errors" ||
                   a == "--runs" || a == "--jobs" || a == "--child") {
            auto v = value();
            if (!v) return usage_error(std::string(a) + " needs a value");
            if (a == "--child") child = *v;
            if (a == "--server") setup.server_program = *v;
            if (a == "--socket") setup.socket = *v;
            if (a == "--only") only = *v;
            if (a == "--resources") setup.resources = *v;
            if (a == "--errors") errors_path = *v;
            if (a == "--runs" || a == "--jobs") {
                auto n = parse_count(*v);
                if (!n) return usage_error(std::string(a) + " takes a count from 1 to 100");
                (a == "--runs" ? runs : jobs) = *n;
            }
        } else if (a.starts_with("-")) {
            return usage_error("unknown option " + std::string(a));
        } else if (set_path) {
            return usage_error("one evaluation set only");
        } else {
            set_path = std::string(a);
        }
    }
    if (!set_path) return usage_error("no evaluation set given");
    if ((setup.server_program || setup.socket) && !pipe) return usage_error("--server and --socket go with --pipe");

    std::vector<EngineSpec> engines{{"veltrana", &make_veltrana_typist, true}};
    if (pipe) engines.push_back({"pipe", &make_pipe_typist, true});
    if (child) {
        // One engine's pass, reported to the parent (see child_run.hpp).
        for (EngineSpec& e : peer_engines()) engines.push_back(std::move(e));
        auto it = std::find_if(engines.begin(), engines.end(), [&](const EngineSpec& e) { return e.name == *child; });
        auto set = read_eval_set(*set_path);
        if (it == engines.end() || !set) return 2;
        const int code = child_main(it->make, setup, *set, child_report_fd);
        // The report is complete; the peers' libraries keep allocations and
        // run destructors of their own at exit (libpinyin's Berkeley DB
        // leaks), none of which may turn a finished pass into a failure.
        std::fflush(nullptr);
        ::_exit(code);
    }
    if (peers || only) {
        for (EngineSpec& e : peer_engines()) engines.push_back(std::move(e));
    }
    if (only) {
        std::vector<EngineSpec> chosen;
        std::string_view rest = *only;
        while (!rest.empty()) {
            const std::size_t comma = rest.find(',');
            const std::string_view name = rest.substr(0, comma);
            rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
            auto it = std::find_if(engines.begin(), engines.end(), [&](const EngineSpec& e) { return e.name == name; });
            if (it == engines.end()) {
                return usage_error("no engine " + std::string(name) + " here (engines: veltrana" +
                                   (pipe ? ", pipe" : "") + ", " + peer_names() + ")");
            }
            chosen.push_back(*it);
        }
        engines = std::move(chosen);
    }

    auto set = read_eval_set(*set_path);
    if (!set) {
        std::fprintf(stderr, "veltrana-eval: %s\n", set.error().c_str());
        return 1;
    }

    std::vector<std::vector<std::string>> commands;
    for (const EngineSpec& e : engines) {
        std::vector<std::string> c{"--child", e.name, "--resources", setup.resources.string()};
        if (pipe) c.emplace_back("--pipe");
        if (setup.server_program) c.insert(c.end(), {"--server", setup.server_program->string()});
        if (setup.socket) c.insert(c.end(), {"--socket", setup.socket->string()});
        if (setup.verbose) c.emplace_back("--verbose");
        c.push_back(*set_path);
        commands.push_back(std::move(c));
    }
    const std::vector<int> cpus = allowed_cpus();
    std::vector<std::vector<ChildRun>> per_engine(engines.size());
    for (std::size_t r = 0; r < runs; ++r) {
        std::fprintf(stderr, "veltrana-eval: run %zu of %zu\n", r + 1, runs);
        std::vector<ChildRun> results = run_in_children(commands, set->size(), cpus, jobs);
        for (std::size_t i = 0; i < engines.size(); ++i) per_engine[i].push_back(std::move(results[i]));
    }

    std::FILE* errors = nullptr;
    if (errors_path) {
        errors = std::fopen(errors_path->c_str(), "w");
        if (errors == nullptr) {
            std::fprintf(stderr, "veltrana-eval: cannot write %s\n", errors_path->c_str());
            return 1;
        }
    }
    std::vector<EngineFigures> all;
    for (std::size_t i = 0; i < engines.size(); ++i) all.push_back(figures_of(engines[i], per_engine[i], *set, errors));
    if (errors != nullptr) std::fclose(errors);

    print_table(all, set->size(), runs);
    std::printf("%s\n", json_line(all, *set_path, set->size(), runs).c_str());
    const bool any_failed = std::any_of(all.begin(), all.end(), [](const EngineFigures& f) { return f.error; });
    return any_failed ? 1 : 0;
}

}  // namespace
}  // namespace veltrana::tools::eval

int main(int argc, char** argv) {
    std::vector<std::string_view> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return veltrana::tools::eval::run(args);
}
