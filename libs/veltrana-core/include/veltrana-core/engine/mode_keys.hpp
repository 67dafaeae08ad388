#pragma once
// A composition that begins with the expression key (v by default), or with
// "?" when the question-mark switch is on, selects a shortcut or question
// mode instead of being pinyin. Rules are the keys as the active scheme lets
// them be typed; input that holds characters the scheme does not type is
// foreign and left alone by the query and the typing code.

#include <optional>
#include <string_view>

#include "veltrana-platform/config/shortcut.hpp"

namespace veltrana::core::shuangpin {
class Layout;
}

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

// The mode keys as the current scheme lets them be typed: the configured
// letters for plain pinyin, zhuyin and nine-key input; their capitals under
// a shuangpin layout or beside a shape-code scheme (the lower-case letters
// are syllable keys there); no keys under a shape-code scheme alone.
struct Rules {
    std::optional<char32_t> expression;
    std::optional<char32_t> question;
    bool question_mark = false;

    friend bool operator==(const Rules&, const Rules&) = default;
};

// The text starts with the key; under zhuyin a key that types a zhuyin
// symbol never counts.
bool starts_with_key(std::string_view text, std::optional<char32_t> key, bool zhuyin);
// Starts with the expression key.
bool is_expression(std::string_view text, const Rules& rules, bool zhuyin);
// Starts with the question key, or with "?" while the switch is on.
bool is_question(std::string_view text, const Rules& rules, bool zhuyin);
// Either of the two.
bool has_mode_prefix(std::string_view text, const Rules& rules, bool zhuyin);
// The text without a leading question key, "?" or expression key.
std::string_view strip_mode_prefix(const Rules& rules, std::string_view text, bool zhuyin);

// Some character of a composition that is no mode query is not typed by the
// scheme: under zhuyin anything but zhuyin keys, spaces and "'"; under a
// shuangpin layout anything but its keys and "'"; else anything but a to z
// and "'".
bool has_foreign_input(std::string_view text, const Rules& rules, const shuangpin::Layout* layout, bool zhuyin);

}  // namespace veltrana::core::engine::mode_keys
