// One commit with everything it teaches, against the installation's main
// dictionary and bigram model, with a learning store that keeps its records
// in memory (a real personal n-gram, counts by input). Each run reports the
// median and the 99th percentile of the single commits beside the mean.
//
// Word: the two-syllable word 你好 typed as nihao (alignment, choice and
// input records, transition, auto-phrase check, snapshot, logs). Pair: 你
// then 好 as one partial-commit sequence of nihao, so the second commit
// also makes the auto phrase and buffers the sequence. Sentence: the first
// sentence of a twelve-syllable input, re-segmented by converting the input
// again and learned word by word.
//
// Without data/generated/dict.vt and lm.vt the benchmarks are skipped.

#include "veltrana-core/engine/engine.hpp"
#include "veltrana-core/engine/query/query.hpp"
#include "veltrana-core/sentence/user_ngram.hpp"

#include "veltrana-lm/bigram_model.hpp"

#include <benchmark/benchmark.h>

#include "percentiles.hpp"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace veltrana::core;
using namespace veltrana::core::engine;

const std::filesystem::path data_dir = std::filesystem::path(VELTRANA_SOURCE_DIR) / "data" / "generated";

class MemoryStore final : public UserDataStore {
public:
    void record_choice(const Candidate& c) override { ++choices_[c.text]; }
    void record_input_choice(std::string_view input, std::string_view, std::string_view word) override {
        ++inputs_[std::string(input) + '\t' + std::string(word)];
    }
    std::uint32_t count_under_input(std::string_view input, std::string_view word) const override {
        auto it = inputs_.find(std::string(input) + '\t' + std::string(word));
        return it == inputs_.end() ? 0 : it->second;
    }
    void record_user_word(std::string_view word, std::span<const std::string>) override { ++words_[std::string(word)]; }
    void record_transition(const sentence::NgramContext& c, std::string_view word, std::uint32_t times) override {
        ngram_.record(c, word, times);
    }
    void forget_transition(const sentence::NgramContext& c, std::string_view word, std::uint32_t times) override {
        ngram_.forget(c, word, times);
    }
    const sentence::PersonalNgram* user_words() const override { return ngram_.total() ? &ngram_ : nullptr; }
    void record_typo(std::string_view typed, std::string_view) override { ++typos_[std::string(typed)]; }

private:
    std::map<std::string, std::uint32_t> choices_;
    std::map<std::string, std::uint32_t> inputs_;
    std::map<std::string, std::uint32_t> words_;
    std::map<std::string, std::uint32_t> typos_;
    sentence::UserNgram ngram_;
};

std::optional<Engine> open_engine() {
    auto dict = veltrana::dictionary::Dictionary::open_mapped(data_dir / "dict.vt");
    auto model = veltrana::lm::BigramModel::map(data_dir / "lm.vt");
    if (!dict.ok() || !model.ok()) return std::nullopt;
    return Engine::create(std::move(*dict))
        .with_language_model(std::make_unique<veltrana::lm::BigramModel>(std::move(*model)))
        .with_user_data(std::make_unique<MemoryStore>());
}

Engine* shared_engine() {
    static std::optional<Engine> engine = open_engine();
    return engine ? &*engine : nullptr;
}

void set_input(Engine& e, std::string_view letters) {
    e.composition = {};
    e.begin_composition();
    for (char c : letters) e.composition.insert_char(static_cast<unsigned char>(c));
}

Candidate chinese(std::string text, std::vector<std::string> syllables) {
    Candidate c;
    c.text = std::move(text);
    c.syllables = SyllableList(syllables);
    return c;
}

template <class Step>
void run(benchmark::State& state, std::string_view letters, Step step) {
    Engine* e = shared_engine();
    if (e == nullptr) {
        state.SkipWithError("data/generated/dict.vt or lm.vt missing");
        return;
    }
    std::vector<double> micros;
    for (auto _ : state) {
        state.PauseTiming();
        set_input(*e, letters);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(step(*e));
        micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    report_percentiles(state, micros);
}

void BM_CommitWord(benchmark::State& state) {
    const Candidate c = chinese("你好", {"ni", "hao"});
    run(state, "nihao", [&](Engine& e) { return e.commit_text(c); });
}

void BM_CommitPartialPair(benchmark::State& state) {
    const Candidate first = chinese("你", {"ni"});
    const Candidate second = chinese("好", {"hao"});
    run(state, "nihao", [&](Engine& e) {
        e.commit_text(first);
        return e.commit_text(second);
    });
}

void BM_CommitSentence(benchmark::State& state) {
    constexpr std::string_view letters = "womenyiqiqubeijingkankan";
    Engine* e = shared_engine();
    std::optional<Candidate> sentence;
    if (e != nullptr) {
        set_input(*e, letters);
        if (auto result = query::query(*e)) {
            for (const Candidate& c : result->candidates) {
                if (c.kind == CandidateKind::Sentence) {
                    sentence = c;
                    break;
                }
            }
        }
    }
    if (!sentence) {
        state.SkipWithError("no sentence candidate");
        return;
    }
    run(state, letters, [&](Engine& engine) { return engine.commit_text(*sentence); });
}

}  // namespace

BENCHMARK(BM_CommitWord)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CommitPartialPair)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CommitSentence)->Unit(benchmark::kMicrosecond);
