#pragma once
// Spelling correction: when typed letters do not read as sound pinyin, the
// one-edit variant that converts best is proposed instead (nihoa → nihao),
// unless the letters as typed already convert as well. The engine remembers
// the answer for the last input.
//
// Also the commit-time check whether committed characters agree with the
// syllable typed for them.

#include "veltrana-core/correction/result.hpp"
#include "veltrana-core/parser/parser.hpp"
#include "veltrana-core/sentence/viterbi.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace veltrana::core::engine {
class Engine;
}

namespace veltrana::core::engine::correcting {

// Only inputs of this many letters are corrected.
inline constexpr std::size_t min_letters = 4;
inline constexpr std::size_t max_letters = 24;
// The tuning constants fixed with the engine.
inline constexpr double typo_bonus_cap = 3.0;
inline constexpr double base_penalty = 5.0;
inline constexpr double transposition_discount = 1.0;

// The correction for `input` (the letters before the cursor), or none.
// Served from the engine's one-entry cache when it holds this input.
std::optional<correction::Correction> correct_spelling(Engine& engine, std::string_view input);

// The best sentence of the path's spellings with the typo lattice on and a
// lone trailing initial not kept, or none.
std::optional<sentence::viterbi::Sentence> typed_sentence(Engine& engine, const parser::SyllablePath& path);

// The path has at least two syllables, all complete but the last, which is
// one initial letter (b p m f d t n l g k h j q x r z c s y w).
bool ends_with_lone_initial(const parser::SyllablePath& path);
// Letters are left over, or a syllable before the last of the first path
// (of at least two) is incomplete.
bool has_broken_syllable(const parser::SyllablePath& first_path, std::size_t left_over);

namespace detail {

// What gates the correction before its cache is consulted.
struct Gate {
    bool shuangpin = false;
    // The code length of the active shape-code scheme, when one is active.
    std::optional<std::size_t> code_length;
    bool phonetic_enabled = false;
};
bool gate_allows(const Gate& gate, std::size_t input_length);

// One path converted to its best sentence.
struct PathScore {
    double score = 0.0;
    // A word of the sentence is a placeholder left as letters.
    bool marked = false;
};

// What the correction reads of the engine.
class SpellingSource {
public:
    virtual ~SpellingSource() = default;
    // The spelling-correction switch.
    virtual bool enabled() const = 0;
    virtual std::uint32_t raw_commit_count(std::string_view letters) const = 0;
    // The loaded English word list holds the letters as a word.
    virtual bool is_english_word(std::string_view letters) const = 0;
    virtual std::uint32_t typo_count(std::string_view typed, std::string_view wanted) const = 0;
    // The best sentence of the path's spellings (typo lattice on or off, the
    // unfinished last syllable not kept), or none.
    virtual std::optional<PathScore> convert(const parser::SyllablePath& path, bool typo) const = 0;
};

// Steps after the gate and the cache: the answer for one input.
std::optional<correction::Correction> compute(std::string_view input, const SpellingSource& source);

}  // namespace detail

}  // namespace veltrana::core::engine::correcting

namespace veltrana::core::engine::commit {

// Whether `text` may be read as `syllable`: a dictionary (the main one, then
// the extra ones) lists it under that syllable, or under no single syllable.
bool reading_fits(const Engine& engine, std::string_view text, std::string_view syllable);

}  // namespace veltrana::core::engine::commit
