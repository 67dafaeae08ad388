/*
 * Computes statistics over a list of numbers separated by semicolons and returns them as display
 * strings. evaluate() parses the pieces, sums them, sorts them, and derives the median, the modes
 * and the extremes from that sorted order. For 1;2;2;5 the squared deviations add up to 9, giving
 * variance 2.25, sample variance 3 and standard deviation 1.5. The mode and the sample variance
 * are left out when they do not apply, so a result's position in the list is not fixed.
 */
#include "veltrana-core/shortcut/stat.hpp"

#include "shortcut/common.hpp"
#include "veltrana-base/numbers/float_order.hpp"
#include "veltrana-base/numbers/parse.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace veltrana::core::shortcut::stat {

namespace vnum = ::veltrana::base::numbers;

namespace {

struct ModeGroup {
    double value;
    std::size_t count;
};

// Ascending, NaN last whatever its sign, so that a NaN typed by the user
// cannot disorder the rest.
bool nan_last_less(double a, double b) {
    // Two NaNs are not less than each other in either direction, which std::sort needs of its
    // comparison.
    if (std::isnan(a)) return false;
    if (std::isnan(b)) return true;
    return vnum::total_cmp(a, b) < 0;
}

std::string join(const std::vector<double>& values, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) out += separator;
        out += format_number(values[i]);
    }
    return out;
}

}  // namespace

std::string format_number(double value) {
    // The size test comes first because converting a double beyond the range of int64_t is
    // undefined. NaN and infinities fail it and are handled below.
    if (std::fabs(value) < 1e15 && value == std::trunc(value)) {
        return std::to_string(static_cast<std::int64_t>(value));
    }
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    std::string out = detail::fixed_trimmed(value, 6);
    // A value whose digits are all trimmed away would otherwise show as nothing or as a bare sign.
    if (out.empty() || out == "-") return "0";
    return out;
}

std::vector<std::string> evaluate(std::string_view rest) {
    std::vector<double> numbers;
    for (std::string_view piece : detail::split_trimmed(rest, U";\uFF1B")) {
        auto value = vnum::parse_f64(piece, vnum::PlusSign::Allowed);
        // One piece that is not a number discards the whole list instead of being skipped.
        if (!value) return {};
        numbers.push_back(*value);
    }
    if (numbers.empty()) return {};

    const std::size_t n = numbers.size();
    double sum = 0.0;
    for (double x : numbers) sum += x;
    std::sort(numbers.begin(), numbers.end(), nan_last_less);

    // For an even count the two middle values are averaged: with n = 4 these are indexes 1 and 2.
    const double median = n % 2 == 1 ? numbers[n / 2] : (numbers[n / 2 - 1] + numbers[n / 2]) * 0.5;
    const double mean = sum / static_cast<double>(n);
    double squares = 0.0;
    for (double x : numbers) squares += (x - mean) * (x - mean);

    // Over sorted numbers a new group starts only 1e-9 or more above the
    // last group's value, so only the last group can be within 1e-9 of the
    // next number (infinities and NaN are within 1e-9 of nothing).
    std::vector<ModeGroup> groups;
    for (double x : numbers) {
        if (!groups.empty() && std::fabs(x - groups.back().value) < 1e-9) {
            ++groups.back().count;
        } else {
            groups.push_back({x, 1});
        }
    }
    std::size_t top = 0;
    for (const auto& g : groups) top = std::max(top, g.count);

    std::vector<std::string> out;
    out.push_back(format_number(mean));
    out.push_back(format_number(median));
    // When no value repeats, no mode is listed. Ties are all shown, so 1;1;2;2 gives 1、2.
    if (top > 1) {
        std::vector<double> modes;
        for (const auto& g : groups) {
            if (g.count == top) modes.push_back(g.value);
        }
        out.push_back(join(modes, "、"));
    }
    out.push_back(format_number(squares / static_cast<double>(n)));
    // A single number has no sample variance; n - 1 would be zero.
    if (n > 1) out.push_back(format_number(squares / static_cast<double>(n - 1)));
    out.push_back(format_number(std::sqrt(squares / static_cast<double>(n))));
    out.push_back(format_number(numbers.back() - numbers.front()));
    out.push_back(format_number(numbers.front()) + "\u3000" + format_number(numbers.back()));
    out.push_back(format_number(sum));
    out.push_back(std::to_string(n));
    out.push_back(join(numbers, " "));
    return out;
}

}  // namespace veltrana::core::shortcut::stat
