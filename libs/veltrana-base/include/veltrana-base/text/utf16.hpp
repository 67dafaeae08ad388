#pragma once
// Conversion between UTF-8 and UTF-16, the form ICU and the Windows API use.

#include "veltrana-base/result.hpp"
#include "veltrana-base/text/utf8.hpp"

#include <cstddef>
#include <string>
#include <string_view>

namespace veltrana::base::text {

// A UTF-16 text holding a surrogate without its partner.
struct Utf16Error {
    // Index, in 16-bit units, of the lone surrogate.
    std::size_t position = 0;

    // "unpaired surrogate found at index 3"
    std::string describe() const;

    friend bool operator==(const Utf16Error&, const Utf16Error&) = default;
};

// Invalid UTF-8 becomes U+FFFD per maximal invalid subpart, as in from_utf8_lossy.
std::u16string utf8_to_utf16(std::string_view text);
// Fails on the first invalid sequence instead.
Result<std::u16string, Utf8Error> utf8_to_utf16_strict(std::string_view text);

// A lone surrogate becomes U+FFFD.
std::string utf16_to_utf8(std::u16string_view text);
void append_utf16_as_utf8(std::string& out, std::u16string_view text);
// Fails on the first lone surrogate instead, so that nothing is lost.
Result<std::string, Utf16Error> utf16_to_utf8_strict(std::u16string_view text);

}  // namespace veltrana::base::text
