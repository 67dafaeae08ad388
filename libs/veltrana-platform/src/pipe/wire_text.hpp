#pragma once
// Writing text and characters into pipe messages. The peer's decoder refuses
// a body that is not UTF-8, which would cost the whole reply; text from data
// files can hold stray bytes, so those go out as U+FFFD instead.

#include <string>
#include <string_view>

#include "veltrana-base/json/writer.hpp"
#include "veltrana-base/text/utf8.hpp"

namespace veltrana::platform::pipe::protocol::wire {

// Short ASCII texts (syllables, codes) are told valid here, without the
// call that would tell it.
inline bool short_ascii(std::string_view value) {
    if (value.size() > 16) return false;
    unsigned char any = 0;
    for (const char c : value) any |= static_cast<unsigned char>(c);
    return any < 0x80;
}

inline void text(base::json::Writer& w, std::string_view value) {
    if (short_ascii(value) || base::text::is_valid_utf8(value)) {
        w.string(value);
    } else {
        w.string(base::text::from_utf8_lossy(value));
    }
}

// A character that is no Unicode scalar value goes out as U+FFFD.
inline void character(base::json::Writer& w, char32_t c) {
    w.string(base::text::encode_utf8(base::text::is_scalar(c) ? c : U'\uFFFD'));
}

}  // namespace veltrana::platform::pipe::protocol::wire
