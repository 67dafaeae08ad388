/*
 * Finds which bytes of one candidate differ from a reference, walking both texts character by
 * character. It answers only for two sentence-like candidates of equal length, at least four
 * characters, that share a character at the same position.
 */
#include "veltrana-core/engine/differing_ranges.hpp"

#include "veltrana-base/text/utf8.hpp"

namespace veltrana::core::engine::extras {

namespace {

bool sentence_like(CandidateKind kind) {
    return kind == CandidateKind::Chinese || kind == CandidateKind::Cloud || kind == CandidateKind::Sentence ||
           kind == CandidateKind::Generated;
}

}  // namespace

std::vector<ByteRange> differing_ranges(const Candidate& reference, const Candidate& other) {
    if (!sentence_like(reference.kind) || !sentence_like(other.kind)) return {};
    const std::size_t chars = base::text::count_scalars(reference.text);
    if (chars < 4 || base::text::count_scalars(other.text) != chars) return {};

    std::vector<ByteRange> ranges;
    bool matched = false;
    // The equal counts checked above keep this iterator from running past its end, as the loop
    // tests only the other one.
    auto ours = base::text::scalars(reference.text).begin();
    for (auto theirs = base::text::scalar_indices(other.text).begin(),
              end = base::text::scalar_indices(other.text).end();
         theirs != end; ++theirs, ++ours) {
        const auto [offset, length, c] = *theirs;
        if (c == *ours) {
            matched = true;
            continue;
        }
        // Neighbouring differences join: three-byte characters at 3 and 6 give one range from 3 to
        // 9.
        if (!ranges.empty() && ranges.back().end == offset) {
            ranges.back().end = offset + length;
        } else {
            ranges.push_back({offset, offset + length});
        }
    }
    // With nothing in common the whole text would be marked, so no range is given.
    if (!matched) return {};
    return ranges;
}

}  // namespace veltrana::core::engine::extras
