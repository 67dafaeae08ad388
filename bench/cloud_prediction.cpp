// Key round trips of the real engine with cloud prediction, against none.
// The real veltrana-server is started three ways: with no chat-completions
// service configured, with a loopback service that answers at once and
// with one that answers only after 5 s (the client's own time-out), the
// minimum interval between requests off so that every pause sends one.
// Per iteration a 26-letter sentence is typed with one pause of 350 ms (not
// timed), long enough for the composition request to go out, so the keys
// after it are answered while the exchange runs (or, with the fast service,
// while its reply is taken into the list); then it is committed. The pause
// moves by a letter each iteration, so no request is answered from the
// worker's cache. Counters: the median and 99th percentile of the single
// key round trips, and the requests the service saw.

#include "engine_process.hpp"
#include "percentiles.hpp"

#include "veltrana-testing/chat_service.hpp"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace bench_support;
namespace chat = veltrana::testing::chat;

constexpr std::string_view sentence = "nimenmeikenengdangzhutamen";

enum class Service { None, Fast, Slow };

std::string compose_reply() {
    const nlohmann::json words = {{"words", {{{"text", "你们"}, {"pinyin", "ni men"}}}}, {"sentence", "你们没可能"}};
    return chat::completion(words.dump());
}

void BM_KeysWithCloudPrediction(benchmark::State& state) {
    const auto kind = static_cast<Service>(state.range(0));
    std::unique_ptr<chat::MockService> service;
    if (kind != Service::None) {
        const auto delay = kind == Service::Slow ? std::chrono::milliseconds(5000) : std::chrono::milliseconds(0);
        service = std::make_unique<chat::MockService>([delay](const nlohmann::json&, std::size_t) {
            return chat::Answer{200, compose_reply(), delay};
        });
    }
    EngineSetup setup;
    if (service) {
        setup.config = "[predict]\nenabled = true\nbase_url = \"" + service->url("/v1") + "\"\napi_key = \"sk-bench\"\n"
                       "min_interval_ms = 0\n";
    }
    EngineProcess engine(setup);
    if (!engine.ready()) {
        state.SkipWithError(engine.problem().c_str());
        return;
    }
    std::vector<double> micros;
    std::size_t iteration = 0;
    for (auto _ : state) {
        const std::size_t pause_after = 4 + iteration++ % (sentence.size() - 5);
        if (!type_keys(state, engine, sentence.substr(0, pause_after), micros)) break;
        state.PauseTiming();
        std::this_thread::sleep_for(std::chrono::milliseconds(350));
        state.ResumeTiming();
        if (!type_and_commit(state, engine, sentence.substr(pause_after), micros)) break;
    }
    report_percentiles(state, micros);
    state.counters["requests"] = service ? static_cast<double>(service->bodies().size()) : 0.0;
}
BENCHMARK(BM_KeysWithCloudPrediction)
    ->ArgName("service")
    ->Arg(static_cast<int>(Service::None))
    ->Arg(static_cast<int>(Service::Fast))
    ->Arg(static_cast<int>(Service::Slow))
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

}  // namespace
