#pragma once
// Unsigned 128-bit integers for the programmer's shortcuts (bit128 mode and
// base conversion of 128-bit values). Arithmetic wraps modulo 2^128, as the
// bit patterns the calculator shows require; signed meanings are laid on top
// by the callers, so no operation here can overflow in the C++ sense.
//
// GCC and Clang have a native 128-bit type, which the code uses where it
// exists; elsewhere two 64-bit words do the same job. Both forms are always
// compiled from one template so that a test can hold them against each other.

#include <compare>
#include <cstdint>
#include <utility>

namespace veltrana::core::shortcut {

namespace detail {
#if defined(__SIZEOF_INT128__)
inline constexpr bool has_native_u128 = true;
#else
inline constexpr bool has_native_u128 = false;
#endif

// The full 128-bit product of two 64-bit words, from 32-bit halves.
constexpr std::pair<std::uint64_t, std::uint64_t> mul_64x64(std::uint64_t a, std::uint64_t b) {
    const std::uint64_t a_lo = a & 0xFFFFFFFFu, a_hi = a >> 32;
    const std::uint64_t b_lo = b & 0xFFFFFFFFu, b_hi = b >> 32;
    const std::uint64_t lo_lo = a_lo * b_lo;
    const std::uint64_t hi_lo = a_hi * b_lo;
    const std::uint64_t lo_hi = a_lo * b_hi;
    const std::uint64_t hi_hi = a_hi * b_hi;
    const std::uint64_t cross = (lo_lo >> 32) + (hi_lo & 0xFFFFFFFFu) + lo_hi;
    const std::uint64_t high = hi_hi + (hi_lo >> 32) + (cross >> 32);
    const std::uint64_t low = (cross << 32) | (lo_lo & 0xFFFFFFFFu);
    return {high, low};
}
}  // namespace detail

// The portable form: two 64-bit words.
template <bool Native>
class BasicU128 {
public:
    constexpr BasicU128() = default;
    constexpr BasicU128(std::uint64_t low) : lo_(low) {}  // NOLINT: widening is always exact
    static constexpr BasicU128 from_words(std::uint64_t high, std::uint64_t low) {
        BasicU128 v;
        v.hi_ = high;
        v.lo_ = low;
        return v;
    }
    static constexpr BasicU128 max() { return from_words(~std::uint64_t{0}, ~std::uint64_t{0}); }

    constexpr std::uint64_t high() const { return hi_; }
    constexpr std::uint64_t low() const { return lo_; }
    constexpr bool is_zero() const { return hi_ == 0 && lo_ == 0; }
    // Bit `i` (0 = least significant); false for i >= 128.
    constexpr bool bit(unsigned i) const {
        if (i >= 128) return false;
        return i < 64 ? ((lo_ >> i) & 1) != 0 : ((hi_ >> (i - 64)) & 1) != 0;
    }

    friend constexpr BasicU128 operator+(BasicU128 a, BasicU128 b) {
        const std::uint64_t low = a.lo_ + b.lo_;
        return from_words(a.hi_ + b.hi_ + (low < a.lo_ ? 1 : 0), low);
    }
    friend constexpr BasicU128 operator-(BasicU128 a, BasicU128 b) {
        return from_words(a.hi_ - b.hi_ - (a.lo_ < b.lo_ ? 1 : 0), a.lo_ - b.lo_);
    }
    // Two's complement negation; the most negative pattern stays itself.
    friend constexpr BasicU128 operator-(BasicU128 a) { return BasicU128{} - a; }
    friend constexpr BasicU128 operator*(BasicU128 a, BasicU128 b) {
        auto [high, low] = detail::mul_64x64(a.lo_, b.lo_);
        high += a.hi_ * b.lo_ + a.lo_ * b.hi_;
        return from_words(high, low);
    }
    friend constexpr BasicU128 operator&(BasicU128 a, BasicU128 b) { return from_words(a.hi_ & b.hi_, a.lo_ & b.lo_); }
    friend constexpr BasicU128 operator|(BasicU128 a, BasicU128 b) { return from_words(a.hi_ | b.hi_, a.lo_ | b.lo_); }
    friend constexpr BasicU128 operator^(BasicU128 a, BasicU128 b) { return from_words(a.hi_ ^ b.hi_, a.lo_ ^ b.lo_); }
    friend constexpr BasicU128 operator~(BasicU128 a) { return from_words(~a.hi_, ~a.lo_); }
    // Shifts by 128 or more give 0 instead of undefined behaviour.
    friend constexpr BasicU128 operator<<(BasicU128 a, unsigned n) {
        if (n >= 128) return {};
        if (n == 0) return a;
        if (n >= 64) return from_words(a.lo_ << (n - 64), 0);
        return from_words((a.hi_ << n) | (a.lo_ >> (64 - n)), a.lo_ << n);
    }
    friend constexpr BasicU128 operator>>(BasicU128 a, unsigned n) {
        if (n >= 128) return {};
        if (n == 0) return a;
        if (n >= 64) return from_words(0, a.hi_ >> (n - 64));
        return from_words(a.hi_ >> n, (a.lo_ >> n) | (a.hi_ << (64 - n)));
    }
    friend constexpr bool operator==(BasicU128 a, BasicU128 b) { return a.hi_ == b.hi_ && a.lo_ == b.lo_; }
    friend constexpr std::strong_ordering operator<=>(BasicU128 a, BasicU128 b) {
        if (a.hi_ != b.hi_) return a.hi_ <=> b.hi_;
        return a.lo_ <=> b.lo_;
    }

    // Quotient and remainder. A zero divisor gives quotient 0 and the dividend
    // as remainder rather than a trap; callers reject zero divisors first.
    static constexpr std::pair<BasicU128, BasicU128> divmod(BasicU128 a, BasicU128 b) {
        if (b.is_zero()) return {BasicU128{}, a};
        if (a < b) return {BasicU128{}, a};
        BasicU128 quotient, remainder;
        for (int i = 127; i >= 0; --i) {
            // The remainder stays below b, but doubling it can pass 2^128
            // when b is above 2^127; the lost top bit means it exceeds b.
            const bool carry = remainder.bit(127);
            remainder = (remainder << 1) | BasicU128{a.bit(static_cast<unsigned>(i)) ? 1u : 0u};
            if (carry || remainder >= b) {
                remainder = remainder - b;
                quotient = quotient | (BasicU128{1} << static_cast<unsigned>(i));
            }
        }
        return {quotient, remainder};
    }

private:
    std::uint64_t hi_ = 0;
    std::uint64_t lo_ = 0;
};

#if defined(__SIZEOF_INT128__)
// The native form, with the same interface.
template <>
class BasicU128<true> {
    __extension__ typedef unsigned __int128 Raw;

public:
    constexpr BasicU128() = default;
    constexpr BasicU128(std::uint64_t low) : v_(low) {}  // NOLINT: widening is always exact
    static constexpr BasicU128 from_words(std::uint64_t high, std::uint64_t low) {
        return raw((static_cast<Raw>(high) << 64) | low);
    }
    static constexpr BasicU128 max() { return raw(~Raw{0}); }

    constexpr std::uint64_t high() const { return static_cast<std::uint64_t>(v_ >> 64); }
    constexpr std::uint64_t low() const { return static_cast<std::uint64_t>(v_); }
    constexpr bool is_zero() const { return v_ == 0; }
    constexpr bool bit(unsigned i) const { return i < 128 && ((v_ >> i) & 1) != 0; }

    friend constexpr BasicU128 operator+(BasicU128 a, BasicU128 b) { return raw(a.v_ + b.v_); }
    friend constexpr BasicU128 operator-(BasicU128 a, BasicU128 b) { return raw(a.v_ - b.v_); }
    friend constexpr BasicU128 operator-(BasicU128 a) { return raw(Raw{0} - a.v_); }
    friend constexpr BasicU128 operator*(BasicU128 a, BasicU128 b) { return raw(a.v_ * b.v_); }
    friend constexpr BasicU128 operator&(BasicU128 a, BasicU128 b) { return raw(a.v_ & b.v_); }
    friend constexpr BasicU128 operator|(BasicU128 a, BasicU128 b) { return raw(a.v_ | b.v_); }
    friend constexpr BasicU128 operator^(BasicU128 a, BasicU128 b) { return raw(a.v_ ^ b.v_); }
    friend constexpr BasicU128 operator~(BasicU128 a) { return raw(~a.v_); }
    friend constexpr BasicU128 operator<<(BasicU128 a, unsigned n) { return n >= 128 ? BasicU128{} : raw(a.v_ << n); }
    friend constexpr BasicU128 operator>>(BasicU128 a, unsigned n) { return n >= 128 ? BasicU128{} : raw(a.v_ >> n); }
    friend constexpr bool operator==(BasicU128 a, BasicU128 b) { return a.v_ == b.v_; }
    friend constexpr std::strong_ordering operator<=>(BasicU128 a, BasicU128 b) {
        return a.v_ < b.v_ ? std::strong_ordering::less
                           : (a.v_ == b.v_ ? std::strong_ordering::equal : std::strong_ordering::greater);
    }

    static constexpr std::pair<BasicU128, BasicU128> divmod(BasicU128 a, BasicU128 b) {
        if (b.v_ == 0) return {BasicU128{}, a};
        return {raw(a.v_ / b.v_), raw(a.v_ % b.v_)};
    }

private:
    static constexpr BasicU128 raw(Raw v) {
        BasicU128 out;
        out.v_ = v;
        return out;
    }

    Raw v_ = 0;
};
#endif

using U128 = BasicU128<detail::has_native_u128>;

// The low `width` bits set (width 0 to 128); no shift by 128 is ever made.
constexpr U128 low_mask(unsigned width) {
    if (width >= 128) return U128::max();
    return (U128{1} << width) - U128{1};
}

}  // namespace veltrana::core::shortcut
