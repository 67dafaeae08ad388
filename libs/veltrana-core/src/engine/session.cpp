#include "veltrana-core/engine/session.hpp"

#include "veltrana-base/text/utf8.hpp"

namespace veltrana::core::engine {

namespace {

// Byte offset where the last `chars` scalars of `text` begin.
std::size_t tail_start(std::string_view text, std::size_t chars) {
    std::size_t start = text.size();
    std::size_t count = 0;
    while (start > 0 && count < chars) {
        --start;
        while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
        ++count;
    }
    return start;
}

}  // namespace

EditSnapshot EditSnapshot::create(std::string_view text) {
    EditSnapshot snapshot;
    snapshot.text = std::string(text);
    for (char32_t c : base::text::scalars(text)) {
        ++snapshot.char_count;
        snapshot.last_char = c;
    }
    return snapshot;
}

void History::push(std::string_view text) {
    text_.append(text);
    std::size_t start = tail_start(text_, max_chars);
    if (start > 0) text_.erase(0, start);
}

std::string last_chars(std::string_view text, std::size_t chars) { return std::string(text.substr(tail_start(text, chars))); }

std::string History::recent_text(std::size_t limit) const { return last_chars(text_, limit); }

}  // namespace veltrana::core::engine
