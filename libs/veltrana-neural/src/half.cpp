/*
 * Converts between 32-bit floats and half-precision bit patterns. The scalar functions work on the
 * bits alone; the span versions use the F16C kernels when the processor has them and loop over the
 * scalar ones otherwise. The input's length sets the count, so the output must be at least as
 * long.
 */
#include "veltrana-neural/half.hpp"

#include "veltrana-neural/cpu.hpp"

#include "kernels/f16c.hpp"

#include <bit>
#include <cstring>

namespace veltrana::neural::half {

float to_f32(std::uint16_t h) {
    const std::uint32_t sign = std::uint32_t(h & 0x8000) << 16;
    std::uint32_t exp = (h >> 10) & 0x1f;
    std::uint32_t mant = h & 0x3ff;
    std::uint32_t bits;
    if (exp == 0x1f) {
        bits = sign | 0x7f800000 | (mant << 13);
    } else if (exp != 0) {
        // 112 is the difference of the exponent biases, 127 - 15: 0x3c00 has exponent 15, becomes
        // 127 and gives 1.0.
        bits = sign | ((exp + 112) << 23) | (mant << 13);
    } else if (mant == 0) {
        bits = sign;
    } else {
        // Subnormal: shift the mantissa up until its leading one is implicit.
        exp = 113;
        // For 0x0001 ten shifts take the exponent from 113 to 103, which is 2^-24.
        while ((mant & 0x400) == 0) {
            mant <<= 1;
            --exp;
        }
        bits = sign | (exp << 23) | ((mant & 0x3ff) << 13);
    }
    return std::bit_cast<float>(bits);
}

std::uint16_t from_f32(float f) {
    const std::uint32_t x = std::bit_cast<std::uint32_t>(f);
    const std::uint16_t sign = static_cast<std::uint16_t>((x >> 16) & 0x8000);
    const std::uint32_t exp = (x >> 23) & 0xff;
    std::uint32_t mant = x & 0x7fffff;
    if (exp == 0xff) {
        // Infinity stays infinity; a NaN stays a quiet NaN.
        return static_cast<std::uint16_t>(sign | 0x7c00 | (mant ? 0x200 | (mant >> 13) : 0));
    }
    const int e = static_cast<int>(exp) - 127 + 15;
    if (e >= 0x1f) return static_cast<std::uint16_t>(sign | 0x7c00);
    if (e <= 0) {
        // Below 2^-25, less than half the smallest subnormal, so it rounds to a signed zero.
        if (e < -10) return sign;
        mant |= 0x800000;
        const int shift = 14 - e;
        std::uint32_t half_mant = mant >> shift;
        const std::uint32_t rest = mant & ((1u << shift) - 1);
        const std::uint32_t halfway = 1u << (shift - 1);
        // Ties go to the even value. A carry to 0x400 is the smallest normal number, so it needs
        // no special case.
        if (rest > halfway || (rest == halfway && (half_mant & 1))) ++half_mant;
        return static_cast<std::uint16_t>(sign | half_mant);
    }
    std::uint32_t out = (static_cast<std::uint32_t>(e) << 10) | (mant >> 13);
    const std::uint32_t rest = mant & 0x1fff;
    // A carry out of the mantissa moves into the exponent, up to infinity.
    if (rest > 0x1000 || (rest == 0x1000 && (out & 1))) ++out;
    return static_cast<std::uint16_t>(sign | out);
}

void to_f32_soft(std::span<const std::uint16_t> in, std::span<float> out) {
    for (std::size_t i = 0; i < in.size(); ++i) out[i] = to_f32(in[i]);
}

void from_f32_soft(std::span<const float> in, std::span<std::uint16_t> out) {
    for (std::size_t i = 0; i < in.size(); ++i) out[i] = from_f32(in[i]);
}

void to_f32(std::span<const std::uint16_t> in, std::span<float> out) {
    if (cpu::features().f16c) return kernels::f16c_to_f32(in.data(), out.data(), in.size());
    to_f32_soft(in, out);
}

void from_f32(std::span<const float> in, std::span<std::uint16_t> out) {
    if (cpu::features().f16c) return kernels::f16c_from_f32(in.data(), out.data(), in.size());
    from_f32_soft(in, out);
}

}  // namespace veltrana::neural::half
