/*
 * Turns a text into its likeliest space-separated readings by ranking each character's readings by
 * weight and extending every combination so far with those kept.
 */
#include "veltrana-dictionary/dictionary/readings.hpp"

#include "veltrana-base/text/utf8.hpp"

#include <algorithm>
#include <limits>

namespace veltrana::dictionary::readings {

std::vector<std::string> text_readings(std::string_view text, const ReadingWeights& weights) {
    // More combinations than a candidate list shows are of no use to the
    // supplement builder.
    constexpr std::size_t max_readings = 4;
    // A reading after the first is kept only when it carries this share of
    // the character's weight.
    constexpr double min_share = 0.25;

    // The one empty prefix gives the first character something to extend; empty text returns it as
    // a single empty string.
    std::vector<std::string> combined(1);
    std::vector<std::pair<std::string_view, std::uint64_t>> ranked;
    for (char32_t c : base::text::scalars(text)) {
        auto found = weights.find(c);
        // One character without weights voids the whole text, giving an empty list.
        if (found == weights.end()) return {};
        ranked.clear();
        std::uint64_t total = 0;
        for (const auto& [reading, weight] : found->second) {
            ranked.emplace_back(reading, weight);
            // The sum stops at the maximum, since a wrapped, small total would let rare readings
            // pass the share test.
            total = weight > std::numeric_limits<std::uint64_t>::max() - total
                        ? std::numeric_limits<std::uint64_t>::max()
                        : total + weight;
        }
        std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
            if (a.second != b.second) return a.second > b.second;
            return a.first < b.first;
        });
        std::vector<std::string_view> kept;
        for (std::size_t i = 0; i < ranked.size(); ++i) {
            // Weights 60, 30 and 10 need 25, so two stay; if all are zero, every reading stays.
            if (i == 0 || static_cast<double>(ranked[i].second) >= min_share * static_cast<double>(total)) {
                kept.push_back(ranked[i].first);
            }
        }

        std::vector<std::string> next;
        for (const std::string& prefix : combined) {
            for (std::string_view reading : kept) {
                // Earlier prefixes fill the list first: four prefixes with two readings each leave
                // only the first two prefixes extended.
                if (next.size() == max_readings) break;
                next.push_back(prefix.empty() ? std::string(reading) : prefix + " " + std::string(reading));
            }
        }
        combined = std::move(next);
    }
    return combined;
}

}  // namespace veltrana::dictionary::readings
