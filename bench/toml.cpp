// Reading, writing and patching a config-sized TOML document (about 20 KB).

#include <benchmark/benchmark.h>

#include <string>

#include "veltrana-base/toml/document.hpp"
#include "veltrana-base/toml/edit.hpp"

namespace toml = veltrana::base::toml;

namespace {

// The size is tested before each section, so the last one is always completed and the text ends a
// little above 20000 bytes. The limit counts UTF-8 bytes, so each Chinese character weighs three.
// Each section mixes strings, a multi-line literal, booleans, numbers, arrays, an inline table and
// a date.
std::string make_document() {
    std::string text = "# Generated configuration for the benchmark.\nversion = 2\nlanguage = \"auto\"  # or zh-CN\n\n";
    for (int i = 0; text.size() < 20000; ++i) {
        std::string n = std::to_string(i);
        text += "# Section " + n + ": settings of one scheme.\n";
        text += "[scheme_" + n + "]\n";
        text += "name = \"拼音方案 " + n + "\"\n";
        text += "description = '''\n简体中文输入，第 " + n + " 套。\nSimplified Chinese input.\n'''\n";
        text += "enabled = " + std::string(i % 2 ? "true" : "false") + "\n";
        text += "weight = " + std::to_string(i) + ".25  # relative weight\n";
        text += "page_size = " + std::to_string(5 + i % 5) + "\n";
        text += "keys = [\"a\", \"b\", \"c\", \"中\", \"文\"]\n";
        text += "limits = { min = 1, max = " + std::to_string(100 + i) + ", unit = \"词\" }\n";
        text += "updated = 2024-03-01T08:30:00+08:00\n\n";
        // This header has to close the section, since keys written after it would belong to the
        // dict entry. The decimal digits are also valid hex digits: section 0 gets 0x1000, which
        // reads as 4096.
        text += "[[scheme_" + n + ".dict]]\npath = \"dict/" + n + ".txt\"\nlines = 0x" + std::to_string(1000 + i) + "\n\n";
    }
    return text;
}

// Built at the first call and shared by all benchmarks; each calls it before its timed loop, so
// generation is not measured.
const std::string& document_text() {
    static const std::string text = make_document();
    return text;
}

void BM_TomlParse(benchmark::State& state) {
    const std::string& text = document_text();
    for (auto _ : state) {
        auto doc = toml::parse(text);
        benchmark::DoNotOptimize(doc);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_TomlParse);

void BM_TomlSerialize(benchmark::State& state) {
    auto doc = toml::parse(document_text());
    for (auto _ : state) {
        std::string out = doc->to_string();
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * document_text().size()));
}
BENCHMARK(BM_TomlSerialize);

void BM_TomlSetKeyAndSerialize(benchmark::State& state) {
    auto doc = toml::parse(document_text());
    std::int64_t page = 0;
    for (auto _ : state) {
        // The value cycles through 1 to 9 (page 1 gives 2, page 8 gives 9, page 9 gives 1), so
        // each write differs from the one before and stays one digit long.
        auto r = toml::set(*doc, {"scheme_20", "page_size"}, ++page % 9 + 1);
        std::string out = doc->to_string();
        benchmark::DoNotOptimize(r);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * document_text().size()));
}
BENCHMARK(BM_TomlSetKeyAndSerialize);

}  // namespace
