// Loading the commented default config.toml into Config, and patching one
// key of it, as a first start and a status-bar drag do.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "veltrana-base/toml/document.hpp"
#include "veltrana-base/toml/edit.hpp"
#include "veltrana-platform/config/file.hpp"
#include "veltrana-platform/config/template.hpp"
#include "template_file.hpp"

namespace config = veltrana::platform::config;
namespace toml = veltrana::base::toml;

namespace {

// Read, parse and read every section: what a start or a reload costs.
void BM_ConfigLoadTemplate(benchmark::State& state) {
    TemplateFile file;
    for (auto _ : state) {
        auto loaded = config::load(file.path());
        if (!loaded) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(loaded);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * config::default_template().size()));
}
BENCHMARK(BM_ConfigLoadTemplate);

// The same from text already in memory: the parsing and reading alone.
void BM_ConfigReadTemplateText(benchmark::State& state) {
    for (auto _ : state) {
        auto loaded = config::load_text("config.toml", config::default_template());
        benchmark::DoNotOptimize(loaded);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * config::default_template().size()));
}
BENCHMARK(BM_ConfigReadTemplateText);

// One status-bar position written back: read, edit, atomic replace (the
// fsync of the replace is most of it).
void BM_ConfigPatchOneKey(benchmark::State& state) {
    TemplateFile file;
    std::int64_t x = 0;
    for (auto _ : state) {
        auto r = config::set_value(file.path(), "status_bar", "x", ++x);
        if (!r) state.SkipWithError("patch failed");
    }
}
BENCHMARK(BM_ConfigPatchOneKey)->Unit(benchmark::kMicrosecond);

// The edit of that patch without the file: parse, find the table, set, text.
void BM_ConfigPatchOneKeyInMemory(benchmark::State& state) {
    std::int64_t x = 0;
    for (auto _ : state) {
        auto doc = toml::parse(config::default_template());
        auto table = config::table_at_path(*doc, "status_bar");
        auto r = toml::set(*doc, {"status_bar", "x"}, toml::Value(++x), {.keep_comment = true});
        if (!table || !r) state.SkipWithError("edit failed");
        benchmark::DoNotOptimize(doc->to_string().size());
    }
}
BENCHMARK(BM_ConfigPatchOneKeyInMemory)->Unit(benchmark::kMicrosecond);

}  // namespace
