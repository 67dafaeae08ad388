#include "veltrana-base/numbers/float_format.hpp"

#include <charconv>
#include <cmath>
#include <cstring>

namespace veltrana::base::numbers {
namespace {

// std::to_chars gives the shortest round-trip digits of the type (it is Ryu
// inside libstdc++); only the layout is ryu-crate specific. `max_point` is the
// largest decimal exponent kept in positional form: 16 digits for f64, 13 for f32.
template <class F>
char* layout(char* out, F value, int max_point) {
    if (std::isnan(value)) {
        std::memcpy(out, "NaN", 3);
        return out + 3;
    }
    char* p = out;
    if (std::signbit(value)) *p++ = '-';
    if (std::isinf(value)) {
        std::memcpy(p, "inf", 3);
        return p + 3;
    }
    if (value == 0) {
        std::memcpy(p, "0.0", 3);
        return p + 3;
    }

    // "d.ddde±x" (or "de±x" for one digit) of the magnitude.
    char sci[32];
    auto r = std::to_chars(sci, sci + sizeof sci, std::fabs(value), std::chars_format::scientific);
    char digits[20];
    int n = 0;
    const char* s = sci;
    for (; s < r.ptr && *s != 'e'; ++s) {
        if (*s != '.') digits[n++] = *s;
    }
    int exp10 = 0;
    std::from_chars(s + 1 + (s[1] == '+'), r.ptr, exp10);
    // value = digits × 10^(kk - n): kk digits stand before the decimal point.
    const int kk = exp10 + 1;

    if (n <= kk && kk <= max_point) {
        // 1234e7 -> 12340000000.0
        std::memcpy(p, digits, static_cast<std::size_t>(n));
        std::memset(p + n, '0', static_cast<std::size_t>(kk - n));
        p += kk;
        std::memcpy(p, ".0", 2);
        return p + 2;
    }
    if (0 < kk && kk <= max_point) {
        // 1234e-2 -> 12.34
        std::memcpy(p, digits, static_cast<std::size_t>(kk));
        p[kk] = '.';
        std::memcpy(p + kk + 1, digits + kk, static_cast<std::size_t>(n - kk));
        return p + n + 1;
    }
    if (-5 < kk && kk <= 0) {
        // 1234e-6 -> 0.001234
        std::memcpy(p, "0.", 2);
        std::memset(p + 2, '0', static_cast<std::size_t>(-kk));
        p += 2 - kk;
        std::memcpy(p, digits, static_cast<std::size_t>(n));
        return p + n;
    }
    // 1e30, 1234e30 -> 1.234e33
    *p++ = digits[0];
    if (n > 1) {
        *p++ = '.';
        std::memcpy(p, digits + 1, static_cast<std::size_t>(n - 1));
        p += n - 1;
    }
    *p++ = 'e';
    return std::to_chars(p, p + 8, kk - 1).ptr;
}

}  // namespace

char* format_shortest(char* out, double value) { return layout(out, value, 16); }
char* format_shortest(char* out, float value) { return layout(out, value, 13); }

std::string format_shortest(double value) {
    std::string out;
    append_shortest(out, value);
    return out;
}

std::string format_shortest(float value) {
    std::string out;
    append_shortest(out, value);
    return out;
}

void append_shortest(std::string& out, double value) {
    char buf[max_shortest_length];
    out.append(buf, format_shortest(buf, value));
}

void append_shortest(std::string& out, float value) {
    char buf[max_shortest_length];
    out.append(buf, format_shortest(buf, value));
}

}  // namespace veltrana::base::numbers
