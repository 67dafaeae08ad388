#pragma once
// An English word typed straight after pinyin (nihao + hello): the tail is
// found at the end of an all-letter input, and the head-plus-word reading is
// weighed against the whole input read as pinyin.

#include "veltrana-core/english/words.hpp"
#include "veltrana-core/sentence/viterbi.hpp"

#include "veltrana-base/function_ref.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veltrana::core::engine {
class Engine;
}

namespace veltrana::core::engine::query {

// An English word found at the end of an all-letter input.
struct TailMatch {
    // As stored by the source that knows it (an acronym keeps its capitals).
    std::string word;
    // Bytes of the Chinese head; the tail starts here.
    std::size_t head_length = 0;
    // Natural log-probability of the word.
    double tail_log_prob = 0.0;
    // The whole input parses as pinyin.
    bool whole_parses = false;

    friend bool operator==(const TailMatch&, const TailMatch&) = default;
};

}  // namespace veltrana::core::engine::query

namespace veltrana::core::engine::query::english_tail {

// Weights of the English word list are base-10 log frequencies offset so
// that 9 is certainty; below the floor every word counts as equally rare.
inline constexpr double weight_floor = 3.0;
inline constexpr double weight_offset = 9.0;
inline constexpr double unknown_log_prob = -13.815510557964275;  // ln 10^-6
inline constexpr double mixed_penalty = 3.0;
inline constexpr std::size_t min_tail = 2;
inline constexpr std::size_t min_head = 2;

struct TailContext {
    // The present sources, the personal list first.
    english::Sources sources;
    const english::WordList* personal = nullptr;
    // The engine's English word list, which gives the weights.
    const english::WordList* builtin = nullptr;
    bool whole_parses = false;
};

// The tail test for the last `tail_length` bytes of `typed` (lower-case
// ASCII letters); none outside 2 to size − 2.
std::optional<TailMatch> find_tail(std::string_view typed, const TailContext& context, std::size_t tail_length);

// The tails of an input that begin no code of the built-in list, kept from
// one keystroke to the next: a tail that begins no code still begins none
// with letters typed after it, so while the input grows only the tails that
// may yet end in a word are searched for. Valid for one built-in list: its
// owner empties this whenever the list changes.
struct DeadTails {
    // The input the starts were found in.
    std::string input;
    // By head length (where the tail starts): the tail begins no code.
    std::vector<bool> dead;

    void clear() {
        input.clear();
        dead.clear();
    }
    // Keeps what still holds for `next`, which becomes the input.
    void follow(std::string_view next);
};

// What the tail search reads of the engine.
struct SplitSettings {
    bool english_in_chinese = false;
    bool shuangpin_layout = false;
    const english::WordList* personal = nullptr;
    const english::WordList* builtin = nullptr;
    // Of the built-in list, filled by the search; none to search every tail.
    DeadTails* dead_tails = nullptr;
};
// Whether the spelling correction proposes a correction for the input.
using ProposesCorrection = base::FunctionRef<bool(std::string_view input)>;

// The search over tail lengths, longest tail first.
std::optional<TailMatch> split(std::string_view input, const SplitSettings& settings,
                               ProposesCorrection proposes_correction);

// What the mixed-input comparison reads of one converted sentence.
struct SentenceScore {
    std::string text;
    double lm_score = 0.0;
    double correction_cost = 0.0;
    // A word of the sentence is a placeholder left as letters.
    bool marked = false;
};
// The best sentence of a text read as full pinyin, keeping a lone trailing
// initial or not; none when it does not convert.
using ConvertText = base::FunctionRef<std::optional<SentenceScore>(std::string_view text, bool keep_unfinished)>;

// The sentence when none of its words is a placeholder left as letters:
// whether the input as typed already reads well.
std::optional<sentence::viterbi::Sentence> unmarked_sentence(std::optional<sentence::viterbi::Sentence> sentence);

// Whether the head read as pinyin followed by the English word reads better
// than the whole text read as pinyin. Equal scores keep the pinyin reading.
bool mixed_reading_wins(std::string_view text, const TailMatch& match, ConvertText convert);

}  // namespace veltrana::core::engine::query::english_tail

namespace veltrana::core::engine::query {

// The English tail of a pinyin input, or none.
std::optional<TailMatch> split_english_tail(Engine& engine, std::string_view input);

}  // namespace veltrana::core::engine::query

namespace veltrana::core::engine::query::english_tail {

// The mixed-input comparison with the engine's sentence conversion.
bool tail_wins(Engine& engine, std::string_view text, const TailMatch& match);

}  // namespace veltrana::core::engine::query::english_tail
