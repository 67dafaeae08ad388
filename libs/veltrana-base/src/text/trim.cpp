#include "veltrana-base/text/trim.hpp"

#include "veltrana-base/text/properties.hpp"
#include "veltrana-base/text/utf8.hpp"

namespace veltrana::base::text {
namespace {

// Length of the valid scalar that ends at `end` when it is white space, else 0.
std::size_t white_space_before(std::string_view s, std::size_t end) {
    // A lead byte cannot continue an earlier sequence, so decoding forward
    // from the nearest lead byte agrees with a forward walk of the whole text.
    std::size_t start = end - 1;
    while (start > 0 && end - start < 4 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
    Decoded d = decode_utf8(s, start);
    if (!d.valid || start + d.length != end || !is_white_space(d.scalar)) return 0;
    return d.length;
}

}  // namespace

std::string_view trim_start(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        Decoded d = decode_utf8(text, i);
        if (!d.valid || !is_white_space(d.scalar)) break;
        i += d.length;
    }
    return text.substr(i);
}

std::string_view trim_end(std::string_view text) {
    std::size_t end = text.size();
    while (end > 0) {
        std::size_t n = white_space_before(text, end);
        if (n == 0) break;
        end -= n;
    }
    return text.substr(0, end);
}

std::string_view trim(std::string_view text) { return trim_end(trim_start(text)); }

}  // namespace veltrana::base::text
