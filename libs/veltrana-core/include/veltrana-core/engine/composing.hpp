#pragma once
// The rules behind the composing edits and direct commits of the engine
// (Engine::type_char, commit_char, commit_punctuation, commit_raw,
// backspace, insert_auto_space): the full-width punctuation table with its
// digit and quote rules, the characters that decide an automatic space, and
// the typing-time rule. They are free functions over plain values so that
// the panel draft's key typing can share them.

#include <chrono>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace veltrana::core::engine::composing {

// A gap between two keys of at most this long is typing; a longer one is idle.
inline constexpr std::chrono::seconds typing_gap_limit{5};
// The passthrough buffer goes to the input log once it holds this many characters.
inline constexpr std::size_t passthrough_flush_chars = 200;
// Keys longer than this are never learned as a personal English word.
inline constexpr std::size_t max_learned_english_letters = 15;

// What punctuation mapping reads and changes besides the key.
struct PunctuationState {
    // The last character typed or committed was an ASCII digit.
    bool digit_flag = false;
    // The next " or ' gives its closing mark.
    bool double_quote_open = false;
    bool single_quote_open = false;
};

// The full-width text of an ASCII punctuation key, or none when it stays as
// typed. A key in `half_width` is left alone and touches no state; any other
// key clears the digit flag, and "." right after a digit stays half-width.
std::optional<std::string> map_punctuation(char32_t key, std::span<const char32_t> half_width, PunctuationState& state);

// The scripts between which an automatic space goes: kana, CJK ideographs
// and their extensions and compatibility forms.
bool is_cjk_for_space(char32_t c);
// One side CJK, the other an ASCII letter or digit.
bool needs_auto_space(char32_t before, char32_t after);

// The gap that counts towards typing time: the whole gap up to 5 seconds
// (5 s itself included), nothing for a longer or negative one.
std::chrono::nanoseconds typing_gap(std::chrono::nanoseconds gap);

// The last character of a text, or none for an empty one.
std::optional<char32_t> last_char(std::string_view text);
std::optional<char32_t> first_char(std::string_view text);

}  // namespace veltrana::core::engine::composing
