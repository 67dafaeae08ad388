#pragma once
// Pieces shared by the shortcut calculators.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace veltrana::core::shortcut::detail {

// Counts the nesting of a recursive-descent parser. Typed input reaches the
// parsers unfiltered, so "((((…" or "~~~~…" must end in a failed parse long
// before the stack runs out.
class DepthGuard {
public:
    DepthGuard(int& depth, int limit) : depth_(depth), ok_(++depth_ <= limit) {}
    ~DepthGuard() { --depth_; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;
    bool ok() const { return ok_; }

private:
    int& depth_;
    bool ok_;
};

// Splits at every character of `separators`, trims each piece of Unicode
// white space and drops the empty ones.
std::vector<std::string_view> split_trimmed(std::string_view text, std::u32string_view separators);

// Splits at every byte of `separators` (ASCII), keeping empty pieces.
std::vector<std::string_view> split_bytes(std::string_view text, std::string_view separators);

// `value` with exactly `places` decimals, then trailing '0' and then
// trailing '.' characters removed: 2.5000000000 → "2.5", 1e20 → "1" and 20 zeros.
std::string fixed_trimmed(double value, int places);

constexpr bool is_ascii_digit(char32_t c) { return c >= U'0' && c <= U'9'; }
constexpr bool is_ascii_letter(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }
bool all_ascii_digits(std::string_view text);

}  // namespace veltrana::core::shortcut::detail
