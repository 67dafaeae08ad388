#pragma once
// English words offered among Chinese candidates: the typed letters as an
// English word, raised to the top when the Chinese reading is doubtful and
// the user prefers the word, and a few completions after it.

#include "veltrana-core/candidate/candidate.hpp"
#include "veltrana-core/english/candidate.hpp"

#include "veltrana-base/function_ref.hpp"

#include <cstdint>
#include <string_view>
#include <vector>

namespace veltrana::core::english {

// Completions offered after the word at most.
inline constexpr std::size_t max_extra_completions = 3;

// What the English extras read of the engine.
struct ExtrasSettings {
    bool english_in_chinese = true;
    bool chinese_first = false;
    std::uint32_t english_max_in_chinese = 4;
    Pronunciations pronunciations;
};
struct ExtrasCounts {
    // UserDataStore::use_count of a word.
    base::FunctionRef<std::uint32_t(std::string_view word)> use_count;
    // UserDataStore::count_under_input of (input, word).
    base::FunctionRef<std::uint32_t(std::string_view input, std::string_view word)> count_under_input;
};

// `typed` is the composition up to the cursor; `doubtful` is set when the
// Chinese reading needed the spelling correction or found no path.
void add_english_words(const ExtrasSettings& settings, const Sources& sources, ExtrasCounts counts,
                       std::vector<Candidate>& candidates, std::string_view typed, bool doubtful);

}  // namespace veltrana::core::english

namespace veltrana::core::engine::extras {

// The English words among the candidates of the engine's composition.
void english_words(const Engine& engine, std::vector<Candidate>& candidates, bool doubtful);

}  // namespace veltrana::core::engine::extras
