#pragma once
// Equality of two short byte ranges without a call. Words are a few bytes
// long, and the lookups that compare them run thousands of times a key: a
// call of memcmp cost several times the compare itself.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace veltrana::base::text {

// Whether the `n` bytes at a and b agree: two overlapping loads from each
// up to 16 bytes, memcmp beyond.
[[gnu::always_inline]] inline bool same_bytes(const char* a, const char* b, std::size_t n) {
    auto load8 = [](const char* p) {
        std::uint64_t v;
        std::memcpy(&v, p, 8);
        return v;
    };
    auto load4 = [](const char* p) {
        std::uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    };
    if (n > 16) return std::memcmp(a, b, n) == 0;
    if (n >= 8) return ((load8(a) ^ load8(b)) | (load8(a + n - 8) ^ load8(b + n - 8))) == 0;
    if (n >= 4) return ((load4(a) ^ load4(b)) | (load4(a + n - 4) ^ load4(b + n - 4))) == 0;
    // Its first, middle and last bytes are all of a shorter text.
    return n == 0 || (a[0] == b[0] && a[n / 2] == b[n / 2] && a[n - 1] == b[n - 1]);
}

// a == b, by same_bytes.
[[gnu::always_inline]] inline bool same_text(std::string_view a, std::string_view b) {
    return a.size() == b.size() && same_bytes(a.data(), b.data(), a.size());
}

}  // namespace veltrana::base::text
