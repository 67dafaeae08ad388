// The engine with a local model against without. The real veltrana-server
// is started on fresh user folders three ways: with no model, with the
// character model and with the choice model, both on random weights and in
// the user's download folder where the settings application puts them.
// Counters: start_ms (spawn to the first answered request), model_ms (spawn
// to the log line that the model is loaded and warmed up; 0 without one),
// rss_mb after the start, and the median and 99th percentile of the single
// key round trips of a 26-letter sentence typed and committed per iteration,
// while the model worker re-ranks beside the keys.
//
// The choice model's own latency: one run (scores for 9 candidates after a
// context) on a tiny graph made by Debian's python3-onnx, so the figure is
// the runtime's and the tokenizer's overhead rather than a real network's.
// Both choice-model benchmarks need ONNX Runtime (VELTRANA_ORT_LIBRARY, or
// the set-up script's copy under third_party/) and skip themselves without.

#include "engine_process.hpp"
#include "percentiles.hpp"

#include "veltrana-neural/peltaris/random_model.hpp"
#include "veltrana-neural/tavun/choice_model.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

// The runtime keeps a few bytes of its own until the process ends.
extern "C" const char* __lsan_default_suppressions() { return "leak:libonnxruntime.so"; }

namespace {

using namespace bench_support;
namespace neural = veltrana::neural;

constexpr std::string_view sentence = "nimenmeikenengdangzhutamen";

std::string runtime_library() {
    if (const char* env = std::getenv("VELTRANA_ORT_LIBRARY")) return env;
    return std::string(VELTRANA_SOURCE_DIR) + "/third_party/onnxruntime-node/bin/napi-v6/linux/x64/libonnxruntime.so.1";
}

void write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// A byte-pair tokenizer over pinyin letters and a few characters, a unit
// table, and a graph that scores a candidate by its first token.
bool write_choice_model(const fs::path& folder) {
    fs::create_directories(folder);
    std::string vocab = R"("<pad>": 0, "</s>": 1, "<s>": 2, "<unk>": 3, "<mask>": 4, "▁": 5)";
    const char* pieces[] = {"a", "e", "i", "o", "u", "n", "m", "h", "g", "t", "d", "k", "z", "s", "你",
                            "们", "没", "可", "能", "挡", "住", "他", "她", "它", "好", "是", "我"};
    std::string scores = "0,0,0,0,0,-1";
    int id = 6;
    for (const char* p : pieces) {
        vocab += ", \"" + std::string(p) + "\": " + std::to_string(id++);
        scores += "," + std::to_string((id % 7) * 0.25);
    }
    write(folder / neural::tavun::tokenizer_file,
          R"({"added_tokens": [{"id": 4, "content": "<mask>"}], "model": {"vocab": {)" + vocab +
              R"(}, "merges": [], "unk_token": "<unk>"}})");
    write(folder / neural::tavun::vocab_file,
          R"({"units": ["", "f:ni", "f:men", "p:t"], "letters": "nimen", "chars": ["你", "们", "他"]})");
    const std::string rows = "0,0,0;3,1,0;0,2,1;1,1,4;0,0,0;0,0,0;0,0,0;0,0,0;0,0,0";
    const std::string command = "/usr/bin/python3 " + std::string(VELTRANA_SOURCE_DIR) +
                                "/libs/veltrana-neural/tests/tavun-onnx/make_graph.py '" +
                                (folder / neural::tavun::graph_file).string() + "' '" + scores + "' '" + rows +
                                "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// The size bench-neural measures the character model at.
void write_character_model(const fs::path& folder) {
    const neural::ModelConfig config{6000, 4, 256, 8, 128};
    neural::peltaris::write_model_folder(neural::peltaris::make_random_model(config, 1, false, 0.05f), folder);
}

enum class Model { None, Character, Choice };

void BM_EngineWithModel(benchmark::State& state) {
    const auto model = static_cast<Model>(state.range(0));
    const std::string library = runtime_library();
    if (model == Model::Choice && !fs::is_regular_file(library)) {
        state.SkipWithError("no ONNX Runtime library (set VELTRANA_ORT_LIBRARY)");
        return;
    }
    // The choice model's runtime is looked for in the installation, so the
    // installation is the source tree's data beside a link to it.
    const fs::path install = fs::temp_directory_path() / ("vt-bench-install-" + std::to_string(::getpid()));
    EngineSetup setup;
    bool written = true;
    if (model == Model::Choice) {
        fs::create_directories(install);
        for (const char* part : {"data", "assets"}) {
            fs::create_directory_symlink(fs::path(VELTRANA_SOURCE_DIR) / part, install / part);
        }
        fs::create_symlink(library, install / "onnxruntime.dll");
        setup.resources = install;
    }
    setup.prepare = [&](const fs::path& home) {
        const fs::path models = home / "local" / "Veltrana" / "downloads" / "models";
        if (model == Model::Character) write_character_model(models / "peltaris-serradel");
        if (model == Model::Choice) written = write_choice_model(models / "tavun-onnx");
    };
    if (model == Model::Character) setup.config = "[model]\nenabled = true\nname = \"kelmor\"\n";
    if (model == Model::Choice) setup.config = "[model]\nenabled = true\nname = \"tavun\"\n";

    {
        EngineProcess engine(setup);
        if (!written) {
            state.SkipWithError("python3-onnx could not write the choice graph");
        } else if (!engine.ready()) {
            state.SkipWithError(engine.problem().c_str());
        } else {
            double model_ms = 0;
            if (model != Model::None) {
                const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
                while (engine.log_text().find("本地模型已加载并预热") == std::string::npos &&
                       std::chrono::steady_clock::now() < until) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
                model_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                                     engine.started())
                               .count();
                // The next step of the worker loop installs it.
                (void)engine.ask(ClientMessage{protocol::Poll{1}});
            }
            const double rss = rss_kb(engine.pid());
            std::vector<double> micros;
            for (auto _ : state) {
                if (!type_and_commit(state, engine, sentence, micros)) break;
            }
            report_percentiles(state, micros);
            state.counters["start_ms"] = std::chrono::duration<double, std::milli>(engine.ready_after()).count();
            state.counters["model_ms"] = model_ms;
            state.counters["rss_mb"] = rss / 1024.0;
        }
    }
    std::error_code ignored;
    fs::remove_all(install, ignored);
}
BENCHMARK(BM_EngineWithModel)
    ->ArgName("model")
    ->Arg(static_cast<int>(Model::None))
    ->Arg(static_cast<int>(Model::Character))
    ->Arg(static_cast<int>(Model::Choice))
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

void BM_ChoiceModelNineCandidates(benchmark::State& state) {
    const std::string library = runtime_library();
    if (!fs::is_regular_file(library)) {
        state.SkipWithError("no ONNX Runtime library (set VELTRANA_ORT_LIBRARY)");
        return;
    }
    const fs::path folder = fs::temp_directory_path() / ("vt-bench-tavun-" + std::to_string(::getpid()));
    if (!write_choice_model(folder)) {
        state.SkipWithError("python3-onnx could not write the choice graph");
        return;
    }
    auto model = neural::tavun::ChoiceModel::load(folder, library, 2);
    fs::remove_all(folder);
    if (!model) {
        state.SkipWithError(model.error().to_string().c_str());
        return;
    }
    const std::vector<std::string> candidates = {"你们", "他们", "她们", "它们", "你", "们", "没", "可能", "挡住"};
    const auto units = (*model)->encode_text("nimen");
    std::vector<double> micros;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize((*model)->run("我们说", units.value_or(std::vector<std::uint32_t>{}), candidates));
        micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    report_percentiles(state, micros);
}
BENCHMARK(BM_ChoiceModelNineCandidates)->Unit(benchmark::kMicrosecond);

}  // namespace
