// veltrana-eval: types an evaluation set through our engine and, on request,
// through its socket and through the peer engines packaged in Debian, and
// prints the figures of each side by side as tables and as one JSON
// document.
#include "child_run.hpp"
#include "eval_set.hpp"
#include "metrics.hpp"
#include "options.hpp"
#include "summary.hpp"
#include "typist.hpp"

#include "process/spawn.hpp"

#include "veltrana-base/system/shared_library.hpp"

#include <algorithm>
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

namespace fs = std::filesystem;

// Cut in two because the peers' names are known only from the build's macros: peer_names() is
// printed between the halves. This half ends in the middle of the --peers line, and the other
// opens with the line break that ends it.
constexpr std::string_view usage_text = R"(usage: veltrana-eval [options] SET.tsv

Types every line of SET.tsv (pinyin without separators, a TAB, the expected
text) letter by letter and reports per engine: top-1 and top-5 sentence
accuracy (the expected text first, or among the first five candidates after
the last key), character accuracy of the first candidate (1 - total edit
distance / total reference characters), keystrokes per character (the
letters, then one page key per five candidates above the expected text and
one pick; one pick per character when it is not among the first fifty), and
the time of each key's query (p50, p99, max; the first letter of a line
apart). Every engine runs in a process of its own, started twice: first on
empty user folders, then again on the folders its first start left; each
start reports its time to the first key served, its key times, the round
trip of one twelve-letter composition, and its memory: the process's peak
resident size and its anonymous resident memory (for --pipe: the engine
process's). Every figure of ours is also given against each peer's.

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
  --jobs N          run N engines at once, each pinned to its own equal share
                    of the processors this process may use (one each, in
                    turn, when there are fewer) (1)
  --starts N        1: the first start only; 2: also the second (2)
  --json FILE       write the figures as one JSON document to FILE instead
                    of as the last line of the output
  --resources DIR   the folder holding data/generated and assets
                    (default: $VELTRANA_RESOURCES, else the source tree)
  --errors FILE     write the lines whose first candidate is wrong:
                    engine, pinyin, expected, first candidate
  --keys FILE       write every key's time, one row a key: engine, run,
                    start, line, key in the line, letters so far, µs
  --lists FILE      with --child veltrana --home DIR (one pass of our engine
                    in this process; its report goes to descriptor 3): write
                    every candidate of every key, one row a key: the letters
                    so far, then each candidate as text|kind and syllables;
                    a failed write ends the pass with status 1
  --verbose         let the engines write to standard error

The whole comparison on the development set, three runs on three processors:
  ./eval        (at the repository root)
)";

// A peer's maker is null: it comes from the peer's module, loaded in that
// peer's child only.
struct EngineSpec {
    // Matched by --child and --only, and used to build the name of a peer's module file, so a
    // peer's name here must agree with how its module is named.
    std::string name;
    MakeTypist make;
    // True for veltrana and pipe, false for the peers; handed to figures_of with the engine's
    // results.
    bool ours;
};

// Every key of every run and start of every engine (--keys).
bool write_keys(const std::string& path, const std::vector<EngineSpec>& engines,
                const std::vector<std::vector<std::vector<ChildRun>>>& per_engine, const std::vector<EvalLine>& set) {
    std::FILE* out = std::fopen(path.c_str(), "w");
    if (out == nullptr) {
        std::fprintf(stderr, "veltrana-eval: cannot write %s\n", path.c_str());
        return false;
    }
    // Two parallel lists: index i in both stands for the same line of the set, once its letters
    // and once its number in the file.
    std::vector<std::string> pinyin;
    std::vector<std::size_t> numbers;
    for (const EvalLine& line : set) {
        pinyin.push_back(line.pinyin);
        numbers.push_back(line.number);
    }
    // The results are indexed by engine, then run, then start, each from 0; runs and starts are
    // written from 1.
    for (std::size_t e = 0; e < engines.size() && e < per_engine.size(); ++e) {
        for (std::size_t r = 0; r < per_engine[e].size(); ++r) {
            for (std::size_t s = 0; s < per_engine[e][r].size(); ++s) {
                write_key_times(out, engines[e].name, r + 1, s + 1, per_engine[e][r][s], pinyin, numbers);
            }
        }
    }
    // Output is buffered, so a full disk may show up only when the last bytes are flushed here.
    // That is why success is decided by the close and not by the writes before it.
    if (std::fclose(out) != 0) {
        std::fprintf(stderr, "veltrana-eval: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

// The entries depend on which macros the build defined, and the list is empty when there are none.
// Their order is the order of the engines in the output unless --only names another.
std::vector<EngineSpec> peer_engines() {
    std::vector<EngineSpec> out;
#ifdef VELTRANA_EVAL_LIBIME
    out.push_back({"libime", nullptr, false});
#endif
#ifdef VELTRANA_EVAL_RIME
    out.push_back({"rime", nullptr, false});
#endif
#ifdef VELTRANA_EVAL_LIBPINYIN
    out.push_back({"libpinyin", nullptr, false});
#endif
#ifdef VELTRANA_EVAL_SUNPINYIN
    out.push_back({"sunpinyin", nullptr, false});
#endif
    return out;
}

// The maker in the peer's module beside this program. The module stays
// loaded for the child's life, as the typist's code is in it.
base::Result<MakeTypist, std::string> load_peer(const std::string& name) {
    const std::string file = "libveltrana-eval-" + name + ".so";
    auto path = server::process::sibling_program(file);
    if (!path) return base::err(file + ": " + path.error().to_string());
    auto library = base::system::SharedLibrary::open(path->c_str());
    if (!library) return base::err(library.error());
    std::string missing;
    // The symbol is a function that returns the maker, not the maker itself, hence the call in the
    // return below. When the lookup fails, `missing` supplies the end of the message.
    const auto entry = library->function<PeerModuleEntry>(peer_module_entry, missing);
    if (entry == nullptr) return base::err(path->string() + " lacks " + missing);
    return entry();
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

// The error_code overload keeps a folder that cannot be deleted from throwing, so a failed
// clean-up does not cost the figures already measured.
void remove_folder(const fs::path& folder) {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

std::filesystem::path default_resources() {
    // A variable that is set but empty counts as unset; otherwise the resources would be looked
    // for under an empty path.
    if (const char* value = std::getenv("VELTRANA_RESOURCES"); value != nullptr && *value != '\0') return value;
    return VELTRANA_SOURCE_DIR;
}

// Plays one of two parts. With --child it types the set into one engine, reports over the
// descriptor and ends the process. Otherwise it is the parent: it picks the engines, starts this
// program again for each of them in every run, and turns the reports into files, tables and JSON.
// The code is 2 for wrong usage, 1 when a step or an engine fails, and 0 when every engine gave
// its figures.
int run(std::span<const std::string_view> args) {
    auto parsed = parse_options(args, default_resources());
    if (!parsed) return usage_error(parsed.error());
    if (parsed->help) {
        std::printf("%.*s%s%.*s", int(usage_text.size()), usage_text.data(), peer_names().c_str(),
                    int(usage_tail.size()), usage_tail.data());
        return 0;
    }
    const bool pipe = parsed->pipe, peers = parsed->peers;
    const std::size_t runs = parsed->runs, jobs = parsed->jobs, starts = parsed->starts;
    const std::optional<std::string> only = parsed->only, errors_path = parsed->errors_path,
                                     json_path = parsed->json_path, keys_path = parsed->keys_path,
                                     set_path = parsed->set_path, child = parsed->child;
    const TypistSetup& setup = parsed->setup;

    std::vector<EngineSpec> engines{{"veltrana", &make_veltrana_typist, true}};
    // Added on --pipe alone, so "--only pipe" without --pipe ends in the "no engine" message.
    if (pipe) engines.push_back({"pipe", &make_pipe_typist, true});
    if (child) {
        // One engine's pass, reported to the parent (see child_run.hpp).
        for (EngineSpec& e : peer_engines()) engines.push_back(std::move(e));
        // The peers were added without asking for --peers, because the parent does not pass that
        // option on. The pipe engine is found here only because the parent does pass --pipe.
        auto it = std::find_if(engines.begin(), engines.end(), [&](const EngineSpec& e) { return e.name == *child; });
        auto set = read_eval_set(*set_path);
        // Must come before `it` and `set` are used below. These cases end with 2 and write nothing
        // to the report descriptor.
        if (it == engines.end() || !set || setup.user_folder.empty()) return 2;
        // Loaded before the child measures its size at the start, as a
        // linked library would be.
        MakeTypist make = it->make;
        // A null maker marks a peer. If its module cannot be loaded, the reason goes to the parent
        // as that engine's failure, so the other engines' results still stand.
        if (make == nullptr) {
            auto loaded = load_peer(it->name);
            if (!loaded) return child_failed(loaded.error(), child_report_fd);
            make = *loaded;
        }
        const int code = child_main(make, setup, *set, child_report_fd);
        // The report is complete; the peers' libraries keep allocations and
        // run destructors of their own at exit (libpinyin's Berkeley DB
        // leaks), none of which may turn a finished pass into a failure.
        std::fflush(nullptr);
        ::_exit(code);
    }
    // With --only the peers join the list even without --peers, so "--only rime" is enough to run
    // rime. The filter below then removes what was not named.
    if (peers || only) {
        for (EngineSpec& e : peer_engines()) engines.push_back(std::move(e));
    }
    // The engines end up in the order they were named. For "rime,veltrana" the first pass takes
    // "rime" and leaves "veltrana"; the second finds no comma, takes the remainder and empties
    // `rest`. A comma at the very end is accepted, while an empty name before another one is
    // refused as unknown.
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
            // Copied and not moved, so that a name given twice still finds its entry whole the
            // second time.
            chosen.push_back(*it);
        }
        engines = std::move(chosen);
    }

    // Each child reads the file again for itself. The parent needs its own copy for the line count
    // and the figures, and reading it first stops a bad set before any engine is started.
    auto set = read_eval_set(*set_path);
    if (!set) {
        std::fprintf(stderr, "veltrana-eval: %s\n", set.error().c_str());
        return 1;
    }

    // Each engine's starts share one private folder per run, made empty
    // here and removed once the run is over.
    const std::vector<int> cpus = allowed_cpus();
    // Indexed by engine, run and start. The outer size is fixed here and matches `engines`; each
    // run appends one entry per engine.
    std::vector<std::vector<std::vector<ChildRun>>> per_engine(engines.size());
    for (std::size_t r = 0; r < runs; ++r) {
        std::fprintf(stderr, "veltrana-eval: run %zu of %zu\n", r + 1, runs);
        std::vector<fs::path> homes;
        std::vector<std::vector<ChildCommand>> job_list;
        // One job per engine, pushed in the order of `engines`; the results are matched back by
        // index, so neither list may skip or reorder an entry.
        for (const EngineSpec& e : engines) {
            std::string pattern = (fs::temp_directory_path() / "veltrana-eval-XXXXXX").string();
            // Creates the folder and writes its final name over the X's inside `pattern`, which is
            // why the string is not const and is stored only afterwards. On failure the folders
            // already made for this run are removed before leaving.
            if (::mkdtemp(pattern.data()) == nullptr) {
                std::fprintf(stderr, "veltrana-eval: cannot make a temporary folder\n");
                for (const fs::path& home : homes) remove_folder(home);
                return 1;
            }
            homes.emplace_back(pattern);
            // These arguments are read back by parse_options in the child, so each option used
            // here must be known there. The set's path goes last, as the one argument without an
            // option.
            ChildCommand c{"--child", e.name, "--home", pattern, "--resources", setup.resources.string()};
            // Goes to every child, not just the pipe engine's: the same command may carry --server
            // or --socket, which parse_options refuses without --pipe.
            if (pipe) c.emplace_back("--pipe");
            if (setup.server_program) c.insert(c.end(), {"--server", setup.server_program->string()});
            if (setup.socket) c.insert(c.end(), {"--socket", setup.socket->string()});
            if (setup.verbose) c.emplace_back("--verbose");
            c.push_back(*set_path);
            // Makes `starts` equal copies of the command. With 2, the same child runs twice in a
            // row on the same folder, and the second finds what the first left there.
            job_list.emplace_back(starts, c);
        }
        std::vector<std::vector<ChildRun>> results = run_in_children(job_list, set->size(), cpus, jobs);
        // Must wait until run_in_children has returned, since the second starts still need the
        // folders.
        for (const fs::path& home : homes) remove_folder(home);
        // Turns this run's results, ordered by engine, into the per-engine lists: with 3 runs,
        // per_engine[i] ends up with 3 entries.
        for (std::size_t i = 0; i < engines.size(); ++i) per_engine[i].push_back(std::move(results[i]));
    }

    if (keys_path && !write_keys(*keys_path, engines, per_engine, *set)) return 1;

    std::FILE* errors = nullptr;
    if (errors_path) {
        errors = std::fopen(errors_path->c_str(), "w");
        if (errors == nullptr) {
            std::fprintf(stderr, "veltrana-eval: cannot write %s\n", errors_path->c_str());
            return 1;
        }
    }
    std::vector<EngineFigures> all;
    for (std::size_t i = 0; i < engines.size(); ++i) {
        all.push_back(figures_of(engines[i].name, engines[i].ours, per_engine[i], *set, errors));
    }
    if (errors != nullptr) std::fclose(errors);

    // There is one job per engine, so no more than that can run at once: --jobs 8 with 3 engines
    // is recorded as 3.
    const RunShape shape{*set_path, set->size(), runs, std::min(jobs, engines.size()), starts};
    print_tables(all, shape);
    const std::string document = json_document(all, shape);
    if (!json_path) std::printf("%s\n", document.c_str());
    if (json_path) {
        std::FILE* json = std::fopen(json_path->c_str(), "w");
        // Both the write and the close must succeed. The close is tried whenever the file was
        // opened, even after a failed write, so the handle is released either way.
        bool written = json != nullptr && std::fputs((document + "\n").c_str(), json) >= 0;
        if (json != nullptr && std::fclose(json) != 0) written = false;
        if (!written) {
            std::fprintf(stderr, "veltrana-eval: cannot write %s\n", json_path->c_str());
            return 1;
        }
    }
    // Checked after the output, so one failed engine still leaves the figures of the others
    // printed, and the exit code tells a script about the failure.
    const bool any_failed = std::any_of(all.begin(), all.end(), [](const EngineFigures& f) { return f.error; });
    return any_failed ? 1 : 0;
}

}  // namespace
}  // namespace veltrana::tools::eval

int main(int argc, char** argv) {
    std::vector<std::string_view> args;
    // The views point into argv, which lives as long as the process, so no copies are needed.
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return veltrana::tools::eval::run(args);
}
