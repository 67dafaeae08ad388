/*
 * Formats counts, ratios and byte sizes for display. compact and hanzi_count both ask scaled_unit
 * for a shortened number with its unit and fall back to grouped digits when there is none;
 * book_scale builds its sentence from hanzi_count and a ratio. Separators, units and the choice
 * between the two unit tables are read from the text catalog on each call, so nothing is cached
 * between languages.
 */
#include "view/parts/numbers.hpp"

#include <array>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "veltrana-settings-ui/books.hpp"
#include "view/texts.hpp"

namespace veltrana::settings::numbers {

namespace {

struct UnitRow {
    double divisor;
    std::string_view key;
};

// Both tables must run from the largest divisor down, because scale_by stops at the first row the
// value reaches.
constexpr std::array<UnitRow, 3> western{{
    {1'000'000'000.0, "numbers.unit_3"},
    {1'000'000.0, "numbers.unit_2"},
    {1'000.0, "numbers.unit_1"},
}};
// 万亿 is never shown: above 10^12 the count stays in 亿.
constexpr std::array<UnitRow, 2> myriad{{
    {100'000'000.0, "numbers.unit_2"},
    {10'000.0, "numbers.unit_1"},
}};

template <std::size_t N>
std::optional<std::pair<std::string, std::string>> scale_by(const std::array<UnitRow, N>& table, std::uint64_t value) {
    const double v = static_cast<double>(value);
    for (const UnitRow& row : table) {
        if (v >= row.divisor) {
            // With the western table 1,234,567 passes over the first row, stops at 1,000,000 and
            // gives "1.2" with numbers.unit_2.
            return std::pair{one_decimal(v / row.divisor), std::string(view::text(row.key))};
        }
    }
    return std::nullopt;
}

std::string replace_points(std::string digits) {
    const std::string_view separator = view::text("numbers.decimal_separator");
    if (separator == ".") return digits;
    std::string out;
    out.reserve(digits.size() + separator.size());
    for (char c : digits) {
        // The separator is a string that may be longer than one byte, so the text is rebuilt
        // instead of overwriting the point in place.
        if (c == '.') {
            out.append(separator);
        } else {
            out.push_back(c);
        }
    }
    return out;
}

}  // namespace

std::string with_thousands_separator(std::uint64_t value) {
    const std::string digits = fmt::format("{}", value);
    const std::string_view separator = view::text("numbers.thousands_separator");
    std::string out;
    out.reserve(digits.size() + (digits.size() / 3) * separator.size());
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A separator goes in where the digits left are a multiple of 3. For 1234567 that is at i
        // = 1 (6 left) and i = 4 (3 left); i > 0 keeps 123456 from starting with one.
        if (i > 0 && (digits.size() - i) % 3 == 0) out.append(separator);
        out.push_back(digits[i]);
    }
    return out;
}

std::optional<std::pair<std::string, std::string>> scaled_unit(std::uint64_t value) {
    // Past this line both tables have a row that fits, as their smallest divisors are 10,000 and
    // 1,000. 12,345 becomes "1.2" by the myriad table and "12.3" by the western one.
    if (value <= 9'999) return std::nullopt;
    if (view::text("numbers.myriad") == "true") return scale_by(myriad, value);
    return scale_by(western, value);
}

std::string one_decimal(double value) {
    // fmt rounds the exact binary value, ties to even: 1.25 gives 1.2.
    std::string digits = fmt::format("{:.1f}", value);
    // Must come before replace_points, since it looks for a literal point: "3.0" becomes "3".
    if (digits.ends_with(".0")) digits.resize(digits.size() - 2);
    return replace_points(std::move(digits));
}

std::string compact(std::uint64_t value) {
    if (auto scaled = scaled_unit(value)) {
        return view::text_with("numbers.compact", {{"n", scaled->first}, {"unit", scaled->second}});
    }
    return with_thousands_separator(value);
}

std::string hanzi_count(std::uint64_t value) {
    if (auto scaled = scaled_unit(value)) {
        return view::text_with("numbers.hanzi_large", {{"n", scaled->first}, {"unit", scaled->second}});
    }
    return view::text_with("numbers.hanzi", {{"n", with_thousands_separator(value)}});
}

std::string book_scale(std::uint64_t total) {
    if (total == 0) return std::string(view::text("numbers.no_input_yet"));
    const settings_ui::books::BookForTotal found = settings_ui::books::book_for_total(total);
    std::string ratio;
    if (found.ratio >= 10.0) {
        const double rounded = std::round(found.ratio);
        const auto top = static_cast<double>(std::numeric_limits<std::uint64_t>::max());
        // The largest 64-bit integer rounds up to 2^64 as a double, which no longer fits the type.
        // Casting from there on is undefined, hence >= and the fixed result.
        const std::uint64_t whole = rounded >= top ? std::numeric_limits<std::uint64_t>::max()
                                                   : static_cast<std::uint64_t>(rounded);
        ratio = fmt::format("{}", whole);
    } else {
        ratio = one_decimal(found.ratio);
    }
    return view::text_with("numbers.scale", {{"total", hanzi_count(total)},
                                             {"ratio", ratio},
                                             {"book", found.book.title},
                                             {"book_size", hanzi_count(found.book.length)}});
}

std::string megabytes(std::uint64_t bytes) {
    const double mb = static_cast<double>(bytes) / 1'000'000.0;
    if (mb < 10.0) return fmt::format("{:.1f} MB", mb);
    return fmt::format("{} MB", mb);
}

}  // namespace veltrana::settings::numbers
