#include "veltrana-format/hash/index.hpp"

#include <bit>
#include <cstdio>
#include <cstdlib>

namespace veltrana::format::hash {

std::size_t slot_count(std::size_t n) {
    if (n == 0) return 16;
    return std::max<std::size_t>(16, std::bit_ceil(2 * n));
}

bool validate(std::span<const std::uint32_t> slots, std::size_t n) {
    const std::size_t m = slots.size();
    if (!std::has_single_bit(m) || m <= n) return false;
    std::size_t occupied = 0;
    bool out_of_range = false;
    for (const std::uint32_t v : slots) {
        const bool used = v != empty_slot;
        occupied += used;
        out_of_range |= used & (v >= n);
    }
    if (out_of_range || occupied != n) return false;
    // n values below n are all distinct exactly when they mark n bytes. A
    // value seen twice would leave another entry out of the index,
    // unreachable by its key. Empty slots mark the spare byte n. Plain
    // stores and a mask instead of a condition keep the loop free of
    // branches that would mispredict on every other slot.
    std::vector<std::uint8_t> seen(n + 1, 0);
    for (const std::uint32_t v : slots) {
        const std::size_t keep = std::size_t{0} - static_cast<std::size_t>(v != empty_slot);
        seen[(v & keep) | (n & ~keep)] = 1;
    }
    std::size_t distinct = 0;
    for (std::size_t i = 0; i < n; ++i) distinct += seen[i];
    return distinct == n;
}

namespace detail {
void too_many_entries() {
    std::fputs("hash index holds at most u32::MAX entries\n", stderr);
    std::abort();
}
}  // namespace detail

}  // namespace veltrana::format::hash
