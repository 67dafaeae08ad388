/*
 * Judges typed lines one by one and folds the outcomes into a summary. The rank of the expected
 * text feeds the top shares and the keystroke count; the edit distance feeds the character
 * accuracy. Distances and reference lengths are counted in the same units, so their ratio is
 * meaningful. Totals are summed before dividing, so a long line weighs more than a short one in
 * the per-character figures, while the top shares count each line once.
 */
#include "metrics.hpp"

#include "veltrana-base/text/utf8.hpp"

#include <algorithm>
#include <cmath>

namespace veltrana::tools::eval {

namespace {

std::u32string scalars_of(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const auto decoded = base::text::decode_utf8(text, pos);
        if (!decoded.valid) {
            // A stray byte counts as one unit of its own, kept apart from
            // every scalar.
            out.push_back(char32_t(0x110000) + static_cast<unsigned char>(text[pos]));
            ++pos;
            continue;
        }
        out.push_back(decoded.scalar);
        pos += decoded.length;
    }
    return out;
}

}  // namespace

// Keeps one row of the usual table: row[j] is the distance from the first i units of x to the
// first j of y, and `diagonal` saves the value a step up and left before it is overwritten. For
// "ab" and "b" the row goes 0 1, then 1 1, then 2 1, so the distance is 1.
std::size_t edit_distance(std::string_view a, std::string_view b) {
    const std::u32string x = scalars_of(a);
    const std::u32string y = scalars_of(b);
    std::vector<std::size_t> row(y.size() + 1);
    for (std::size_t j = 0; j <= y.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= x.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= y.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (x[i - 1] == y[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[y.size()];
}

std::optional<std::size_t> rank_of(std::span<const std::string> candidates, std::string_view reference) {
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (candidates[i] == reference) return i;
    }
    return std::nullopt;
}

std::size_t keystrokes(std::size_t letters, std::optional<std::size_t> rank, std::size_t reference_chars) {
    if (!rank) return letters + reference_chars;
    // Rank counts from 0: 12 letters and rank 7 give 12 + 7 / 5 + 1 = 14 keys, one of them a page
    // key.
    return letters + *rank / pick_page + 1;
}

double percentile(std::span<const double> sorted, double q) {
    if (sorted.empty()) return 0;
    q = std::clamp(q, 0.0, 1.0);
    const auto n = static_cast<double>(sorted.size());
    const auto rank = static_cast<std::size_t>(std::ceil(q * n));
    // For five values and q = 0.5, ceil(2.5) is 3, so index 2 is taken. With q = 0 the rank is 0
    // and the first value stands in, which avoids an index below zero.
    return sorted[rank == 0 ? 0 : rank - 1];
}

LineOutcome judge_line(std::string_view pinyin, std::string_view reference, std::span<const std::string> candidates) {
    LineOutcome out;
    out.letters = pinyin.size();
    out.reference_chars = scalars_of(reference).size();
    out.rank = rank_of(candidates, reference);
    // With no candidates, the empty text is compared, so every reference character counts as
    // wrong.
    out.distance = edit_distance(candidates.empty() ? std::string_view() : std::string_view(candidates.front()),
                                 reference);
    return out;
}

Summary summarize(std::span<const LineOutcome> lines, std::vector<double>& key_micros) {
    Summary s;
    s.lines = lines.size();
    std::size_t top1 = 0, top5 = 0, distance = 0, chars = 0, keys = 0;
    for (const LineOutcome& line : lines) {
        if (line.rank && *line.rank == 0) ++top1;
        if (line.rank && *line.rank < top_k) ++top5;
        distance += line.distance;
        chars += line.reference_chars;
        keys += keystrokes(line.letters, line.rank, line.reference_chars);
    }
    if (s.lines > 0) {
        s.top1 = double(top1) / double(s.lines);
        s.top5 = double(top5) / double(s.lines);
    }
    if (chars > 0) {
        // The distance can exceed the reference length: 6 edits against 4 characters would give
        // -0.5, held at 0.
        s.char_accuracy = std::max(0.0, 1.0 - double(distance) / double(chars));
        s.keystrokes_per_char = double(keys) / double(chars);
    }
    // Needed before percentile(), which expects sorted values, and before the last value is read
    // as the maximum.
    std::sort(key_micros.begin(), key_micros.end());
    s.keys = key_micros.size();
    s.p50_us = percentile(key_micros, 0.50);
    s.p99_us = percentile(key_micros, 0.99);
    s.max_us = key_micros.empty() ? 0 : key_micros.back();
    return s;
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    if (values.size() % 2 == 1) return values[mid];
    return (values[mid - 1] + values[mid]) / 2;
}

}  // namespace veltrana::tools::eval
