// Per-keystroke costs of pinyin parsing and fuzzy expansion.

#include <benchmark/benchmark.h>

#include <string>

#include "veltrana-core/correction/result.hpp"
#include "veltrana-core/fuzzy/fuzzy.hpp"
#include "veltrana-core/parser/parser.hpp"

namespace {

using namespace veltrana::core;

// Letters of ordinary sentences, cut to the lengths under test.
const std::string sentence = "woxiangqubeijingkankantiananmenguangchangzhongguorenmin";

void parse_letters(benchmark::State& state) {
    const std::string input = sentence.substr(0, static_cast<std::size_t>(state.range(0)));
    parser::trie::SyllableTrie::shared();
    for (auto _ : state) {
        auto paths = parser::parse_pinyin(input);
        benchmark::DoNotOptimize(paths);
    }
}
BENCHMARK(parse_letters)->Arg(10)->Arg(20)->Arg(40)->Unit(benchmark::kMicrosecond);

// The phonetic query's fallback for letters that do not parse to the end:
// the longest prefix that parses. Only prefixes that can parse are tried,
// so the cost stays that of about two parses however long the unparsable
// tail is.
void longest_prefix_unparsable_tail(benchmark::State& state) {
    const std::size_t tail = static_cast<std::size_t>(state.range(0));
    const std::string input = sentence.substr(0, 12) + std::string(tail, 'v');
    parser::trie::SyllableTrie::shared();
    for (auto _ : state) benchmark::DoNotOptimize(parser::parse_longest_prefix(input));
}
BENCHMARK(longest_prefix_unparsable_tail)->Arg(4)->Arg(16)->Arg(64)->Unit(benchmark::kMicrosecond);

void fuzzy_expand_sentence(benchmark::State& state) {
    fuzzy::FuzzyRules rules;
    rules.z_zh = rules.c_ch = rules.s_sh = rules.n_l = rules.an_ang = rules.en_eng = rules.in_ing = true;
    rules.custom = {"hua=fa", "ian=iang"};
    auto paths = parser::parse_pinyin(sentence.substr(0, 20));
    const parser::SyllablePath path = paths->front();
    for (auto _ : state) {
        std::size_t spellings = 0;
        for (const auto& s : path) spellings += fuzzy::expand_syllable(rules, s.text, s.complete).size();
        benchmark::DoNotOptimize(spellings);
    }
}
BENCHMARK(fuzzy_expand_sentence)->Unit(benchmark::kMicrosecond);

void spelling_corrections(benchmark::State& state) {
    for (auto _ : state) {
        auto list = correction::edit::corrections("woxiangqubeijign");
        benchmark::DoNotOptimize(list);
    }
}
BENCHMARK(spelling_corrections)->Unit(benchmark::kMicrosecond);

}  // namespace
