/*
 * Splits text into pieces and writes numbers out for the shortcut calculators; the splitters
 * return views into the caller's text, so that text must outlive the pieces.
 */
#include "shortcut/common.hpp"

#include "veltrana-base/text/trim.hpp"
#include "veltrana-base/text/utf8.hpp"

#include <algorithm>
#include <cstdio>

namespace veltrana::core::shortcut::detail {

namespace vtext = ::veltrana::base::text;

std::vector<std::string_view> split_trimmed(std::string_view text, std::u32string_view separators) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    auto take = [&](std::size_t end) {
        std::string_view piece = vtext::trim(text.substr(start, end - start));
        if (!piece.empty()) pieces.push_back(piece);
    };
    for (auto [offset, length, c] : vtext::scalar_indices(text)) {
        if (separators.find(c) == std::u32string_view::npos) continue;
        take(offset);
        // A separator can take several bytes in UTF-8, as '；' does, so the next piece starts after
        // its full length.
        start = offset + length;
    }
    take(text.size());
    return pieces;
}

std::vector<std::string_view> split_bytes(std::string_view text, std::string_view separators) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (separators.find(text[i]) == std::string_view::npos) continue;
        pieces.push_back(text.substr(start, i - start));
        start = i + 1;
    }
    // The text after the last separator, so n separators give n + 1 pieces and empty text gives
    // one empty piece.
    pieces.push_back(text.substr(start));
    return pieces;
}

std::string fixed_trimmed(double value, int places) {
    // 1.8e308 written out takes 309 digits before the point.
    char buffer[400];
    int n = std::snprintf(buffer, sizeof buffer, "%.*f", places, value);
    if (n < 0) return {};
    // snprintf returns the length it wanted, which may exceed what the buffer holds, hence the
    // cap.
    std::string out(buffer, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof buffer - 1));
    while (!out.empty() && out.back() == '0') out.pop_back();
    while (!out.empty() && out.back() == '.') out.pop_back();
    return out;
}

// Empty text passes too, so a caller that needs a digit must test for that itself.
bool all_ascii_digits(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char b) { return b >= '0' && b <= '9'; });
}

}  // namespace veltrana::core::shortcut::detail
