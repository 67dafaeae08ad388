#pragma once
// The rules by which configuration values reach the engine: what each
// setter accepts, clamps or replaces. The setters themselves are members of
// Engine (engine.hpp); these pure functions carry their checks so that the
// configuration code and the tests can ask them directly.

#include "veltrana-platform/config/model.hpp"
#include "veltrana-platform/config/shortcut.hpp"

#include <cstdint>
#include <string_view>
#include <vector>

namespace veltrana::core::engine {

struct ModeKeys;

namespace config {

// The layout number that stands for no shuangpin layout.
inline constexpr std::uint8_t no_shuangpin_layout = 9;

// The expression and question keys when both are one of i, u, v and they
// differ; else v and u. The question-mark switch is kept either way.
ModeKeys accepted_mode_keys(const platform::config::ModeKeys& keys);

// The key when it is printable ASCII ("!" to "~"), no letter, no digit, no
// apostrophe and neither page key; else ";".
char32_t usable_aux_code_key(char32_t key, char32_t previous_page, char32_t next_page);

// Automatic phrases are 2 to 10 characters long.
std::uint32_t auto_phrase_chars(std::uint32_t max_chars);
// Extra candidates of one table: at most 3.
std::uint32_t extra_count(std::uint64_t n);
// 0 gives 1, else at most 4.
std::uint32_t english_max_in_chinese(std::uint64_t n);
// 0 gives 1, else at most 9.
std::uint32_t english_min_position(std::uint64_t n);

// The ASCII punctuation marks that may stay half-width under full-width
// punctuation.
bool may_stay_half_width(char32_t c);
// Those characters of the text, in order, duplicates kept.
std::vector<char32_t> half_width_symbols_of(std::string_view text);

}  // namespace config
}  // namespace veltrana::core::engine
