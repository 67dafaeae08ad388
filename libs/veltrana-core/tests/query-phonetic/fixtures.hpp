#pragma once
// Working records and a scripted learning store for the phonetic tests.

#include "veltrana-core/engine/collaborators.hpp"
#include "veltrana-core/ranking/phonetic.hpp"

#include "veltrana-dictionary/dictionary.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace veltrana::core::test {

using engine::query::PhoneticCandidate;

// One record; texts must be literals (the hit views them).
inline PhoneticCandidate record(std::string_view word, std::string_view reading, std::uint32_t frequency,
                                std::uint64_t covered) {
    PhoneticCandidate r;
    r.hit.word = word;
    r.hit.key = reading;
    r.hit.frequency = frequency;
    r.hit.complete = true;
    r.covered = covered;
    r.last_exact = true;
    return r;
}

inline std::vector<std::string> words_of(const std::vector<PhoneticCandidate>& records) {
    std::vector<std::string> out;
    for (const PhoneticCandidate& r : records) out.emplace_back(r.hit.word);
    return out;
}

// The context of the typed "nihao" read as `paths`, scored by `scoring`.
inline ranking::PhoneticContext nihao_context(std::span<const parser::SyllablePath> paths,
                                              const ranking::WordScoring& scoring) {
    ranking::PhoneticContext c;
    c.paths = paths;
    c.any_complete = true;
    c.query_text = "nihao";
    c.typed_text = "nihao";
    c.scoring = &scoring;
    c.total = std::log(10000.0);
    return c;
}

// Counts the tests script: choices of a word under an input, and use counts.
struct ScriptedCounts {
    std::map<std::pair<std::string, std::string>, std::uint32_t> under_input;
    std::map<std::string, std::uint32_t> uses;

    std::uint32_t count(std::string_view input, std::string_view word) const {
        auto it = under_input.find({std::string(input), std::string(word)});
        return it == under_input.end() ? 0 : it->second;
    }
    std::uint32_t use(std::string_view word) const {
        auto it = uses.find(std::string(word));
        return it == uses.end() ? 0 : it->second;
    }
};

// The ranking's view of the scripted counts: no language model, no n-gram.
class ScriptedScoring final : public ranking::WordScoring {
public:
    ScriptedCounts counts;

    std::uint32_t use_count(std::string_view word) const override { return counts.use(word); }
    std::uint32_t count_under_input(std::string_view input, std::string_view word) const override {
        return counts.count(input, word);
    }
    bool has_input_choices() const override { return !counts.under_input.empty(); }
    std::optional<double> context_score(std::string_view) const override { return std::nullopt; }
    double adjust(std::string_view, double l) const override { return l; }
};

// The engine's learning store answering the scripted counts.
class ScriptedStore final : public engine::UserDataStore {
public:
    ScriptedCounts counts;

    std::uint32_t use_count(std::string_view word) const override { return counts.use(word); }
    bool has_use_counts() const override {
        return std::any_of(counts.uses.begin(), counts.uses.end(), [](const auto& use) { return use.second != 0; });
    }
    std::optional<std::uint32_t> use_count_bound() const override {
        if (!bounds_counts) return std::nullopt;
        std::uint32_t most = 0;
        for (const auto& use : counts.uses) most = std::max(most, use.second);
        return most;
    }
    // Of the counts themselves: any change of them changes it.
    std::optional<std::uint64_t> use_count_generation() const override {
        if (!bounds_counts) return std::nullopt;
        std::string all;
        for (const auto& [word, uses] : counts.uses) all += word + '\t' + std::to_string(uses) + '\n';
        return std::hash<std::string>{}(all);
    }
    bool visit_counted_words(base::FunctionRef<void(std::string_view)> visit) const override {
        if (!tells_counted_words) return false;
        for (const auto& use : counts.uses) visit(use.first);
        return true;
    }
    std::uint32_t count_under_input(std::string_view input, std::string_view word) const override {
        return counts.count(input, word);
    }
    bool has_input_choices() const override { return !counts.under_input.empty(); }
    bool has_choices_under(std::string_view input) const override {
        return std::any_of(counts.under_input.begin(), counts.under_input.end(),
                           [&](const auto& choice) { return choice.first.first == input && choice.second != 0; });
    }
    const dictionary::Dictionary* user_word_list() const override { return words ? &*words : nullptr; }

    // The user's own words, if any.
    std::optional<dictionary::Dictionary> words;
    // Whether the store tells which words it counted.
    bool tells_counted_words = true;
    // Whether it bounds its use counts and tells when they rise.
    bool bounds_counts = false;
};

}  // namespace veltrana::core::test
