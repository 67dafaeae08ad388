#pragma once
// Building and patching file images by hand, shared by the test groups.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace veltrana::format::testing {

inline std::vector<std::byte> bytes_of(std::string_view text) {
    std::vector<std::byte> out(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) out[i] = static_cast<std::byte>(text[i]);
    return out;
}

// Little-endian writes into a file image, for patching headers and tables.
inline void patch_le(std::vector<std::byte>& image, std::size_t offset, std::uint64_t value, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i) image.at(offset + i) = static_cast<std::byte>(value >> (8 * i));
}

}  // namespace veltrana::format::testing
