/*
 * Relates the spellings a user has pinned to the segments of a nine-key path and reorders
 * candidates to suit them. pin_slices() cuts from the pins the piece that falls on each segment,
 * pin_match_count() counts how many pieces a candidate's syllables begin with, and
 * pin_match_order() sorts by that count.
 */
#include "veltrana-core/nine_key/pins.hpp"

#include "veltrana-base/log/log.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace veltrana::core::nine_key {

namespace {

bool is_continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// Pins hold letters; a slice that would split a character means the pin
// state was built wrongly, and going on would show broken text.
[[noreturn]] void split_character_fault() {
    constexpr std::string_view message = "nine-key pin slice splits a character";
    VLOG_ERROR("veltrana_core::nine_key::pins", message);
    std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
    std::abort();
}

}  // namespace

std::vector<PinSlice> pin_slices(const NineKeyPath& path, std::span<const NineKeyPin> pins) {
    std::vector<PinSlice> out;
    for (std::size_t k = 0; k < path.size(); ++k) {
        const std::size_t at = path[k].start;
        // The first pin covering the segment's start wins. Testing p.start <= at first keeps the
        // unsigned subtraction after it from wrapping.
        auto pin = std::find_if(pins.begin(), pins.end(),
                                [&](const NineKeyPin& p) { return p.start <= at && at - p.start < p.text.size(); });
        if (pin == pins.end()) continue;
        const std::size_t from = at - pin->start;
        // The piece stops where the pin's text does: for a segment at 2 of length 3, the pin
        // "niha" starting at 0 gives from = 2, length = 2 and the piece "ha".
        const std::size_t length = std::min(path[k].length, pin->text.size() - from);
        const std::size_t to = from + length;
        if (is_continuation(pin->text[from]) || (to < pin->text.size() && is_continuation(pin->text[to]))) {
            split_character_fault();
        }
        out.push_back({k, pin->text.substr(from, length)});
    }
    return out;
}

std::size_t pin_match_count(std::span<const std::string> syllables, std::span<const PinSlice> slices) {
    return static_cast<std::size_t>(std::count_if(slices.begin(), slices.end(), [&](const PinSlice& s) {
        // A slice for a segment beyond the candidate's last syllable counts as no match.
        return s.segment < syllables.size() && syllables[s.segment].starts_with(s.piece);
    }));
}

void pin_match_order(std::vector<Candidate>& candidates, std::span<const PinSlice> slices) {
    if (slices.empty() || candidates.size() < 2) return;
    struct Keyed {
        std::size_t matches;
        std::size_t position;
    };
    // Small keys are sorted in place of the candidates, so matches are counted once per candidate.
    // The positions are distinct, so the final loop moves from each candidate exactly once.
    std::vector<Keyed> keys;
    keys.reserve(candidates.size());
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        keys.push_back({pin_match_count(candidates[i].syllables.to_vector(), slices), i});
    }
    std::stable_sort(keys.begin(), keys.end(), [](const Keyed& a, const Keyed& b) {
        if (a.matches != b.matches) return a.matches > b.matches;
        return a.position < b.position;
    });
    std::vector<Candidate> sorted;
    sorted.reserve(candidates.size());
    for (const Keyed& k : keys) sorted.push_back(std::move(candidates[k.position]));
    candidates = std::move(sorted);
}

std::vector<std::string> matching_spellings(std::span<const std::string_view> spellings, std::string_view typed) {
    std::vector<std::string> out;
    for (std::string_view spelling : spellings) {
        // Digits in `typed` match any letter here, so only typed letters narrow the list: "n4"
        // keeps "ni" and drops "mi".
        if (chunk_matches(typed, spelling)) out.emplace_back(spelling);
    }
    return out;
}

}  // namespace veltrana::core::nine_key
