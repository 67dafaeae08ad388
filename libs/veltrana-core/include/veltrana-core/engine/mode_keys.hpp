#pragma once
// A composition that begins with the expression key (v by default), or with
// "?" when the question-mark switch is on, selects a shortcut or question
// mode instead of being pinyin.

#include <string_view>

#include "veltrana-platform/config/shortcut.hpp"

namespace veltrana::core::engine::mode_keys {

struct ModeKey {
    char32_t expression = U'v';
    char32_t question = U'u';  // read by the query dispatch, not here
    bool question_mark = false;

    static ModeKey from_config(const platform::config::ModeKeys& keys) {
        return {keys.expression, keys.question, keys.question_mark};
    }

    // Under zhuyin an expression key that types a zhuyin symbol never counts.
    bool is_prefix_of(std::string_view text, bool zhuyin) const;

    friend bool operator==(const ModeKey&, const ModeKey&) = default;
};

// The text after the mode prefix, or the whole text when it has none.
std::string_view strip_mode_prefix(const ModeKey& keys, std::string_view text, bool zhuyin);

}  // namespace veltrana::core::engine::mode_keys
