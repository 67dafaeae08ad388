#include "veltrana-core/engine/mode_keys.hpp"

#include "veltrana-base/text/utf8.hpp"
#include "veltrana-core/zhuyin/keys.hpp"

namespace veltrana::core::engine::mode_keys {

namespace {

bool starts_with_question_mark(const ModeKey& keys, std::string_view text) {
    return keys.question_mark && !text.empty() && text.front() == '?';
}

}  // namespace

bool ModeKey::is_prefix_of(std::string_view text, bool zhuyin) const {
    if (text.starts_with(base::text::encode_utf8(expression)) && (!zhuyin || !zhuyin::key_symbol(expression))) {
        return true;
    }
    return starts_with_question_mark(*this, text);
}

std::string_view strip_mode_prefix(const ModeKey& keys, std::string_view text, bool zhuyin) {
    if (starts_with_question_mark(keys, text)) return text.substr(1);
    if (keys.is_prefix_of(text, zhuyin)) return text.substr(base::text::utf8_length(keys.expression));
    return text;
}

}  // namespace veltrana::core::engine::mode_keys
