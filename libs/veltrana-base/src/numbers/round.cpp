#include "veltrana-base/numbers/round.hpp"

#include <charconv>
#include <string>

namespace veltrana::base::numbers {
namespace {

// Whether x lies exactly halfway between two multiples of 10^-places. That
// is x = (2k + 1) / (2 * 10^places), and since x is binary, 5^places must
// divide the odd numerator: x * 2^(places+1) is an odd integer. Scaling by a
// power of two is exact; an overflow gives infinity, which is no tie.
template <class F>
bool is_tie(F x, unsigned places) {
    F y = std::ldexp(x, static_cast<int>(places) + 1);
    return std::isfinite(y) && std::trunc(y) == y && std::fmod(y, F(2)) != 0;
}

// Adds one unit in the last place to the magnitude of a fixed-point decimal.
void increment_decimal(std::string& s) {
    std::size_t first = s[0] == '-' ? 1 : 0;
    for (std::size_t i = s.size(); i-- > first;) {
        if (s[i] == '.') continue;
        if (s[i] != '9') {
            ++s[i];
            return;
        }
        s[i] = '0';
    }
    s.insert(first, 1, '1');
}

template <class F>
F round_places(F x, unsigned places) {
    // Every float has at most this many decimals (the smallest subnormal has
    // the most), so rounding to more changes nothing.
    constexpr unsigned all_decimals = std::numeric_limits<F>::digits - std::numeric_limits<F>::min_exponent + 1;
    if (!std::isfinite(x) || x == 0 || places >= all_decimals) return x;
    std::string s(std::numeric_limits<F>::max_exponent10 + places + 8, '\0');
    char* end;
    if (is_tie(x, places)) {
        // The tie has exactly places + 1 decimals, the last a 5: this text is
        // exact, and dropping the 5 and stepping away from zero rounds it.
        end = std::to_chars(s.data(), s.data() + s.size(), x, std::chars_format::fixed,
                            static_cast<int>(places) + 1).ptr;
        s.resize(static_cast<std::size_t>(end - s.data()) - 1);
        if (!s.empty() && s.back() == '.') s.pop_back();
        increment_decimal(s);
    } else {
        // Without a tie, correct rounding to nearest is all there is to do.
        end = std::to_chars(s.data(), s.data() + s.size(), x, std::chars_format::fixed, static_cast<int>(places)).ptr;
        s.resize(static_cast<std::size_t>(end - s.data()));
    }
    F out = x;
    std::from_chars(s.data(), s.data() + s.size(), out, std::chars_format::fixed);
    return out;
}

}  // namespace

double round_to_places(double x, unsigned places) { return round_places(x, places); }
float round_to_places(float x, unsigned places) { return round_places(x, places); }

}  // namespace veltrana::base::numbers
