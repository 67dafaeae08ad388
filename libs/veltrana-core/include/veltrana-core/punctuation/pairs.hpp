#pragma once
// Auto-pairing of brackets and quotation marks: a typed opening mark can
// bring its closing mark with it, the closing mark is then remembered as
// pending, and typing it later swallows it instead of doubling it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veltrana::core::punctuation {

// The closing marks that may be pending at once; an older one drops out.
inline constexpr std::size_t max_pending = 16;

struct PairState {
    // The closing marks still expected, most recent last.
    std::vector<char32_t> pending;
    // The last call inserted a pair.
    bool paired = false;
    // An auto-paired “ (or ‘) waits for its closing mark; the engine reads
    // these for its quote alternation.
    bool double_open = false;
    bool single_open = false;
};

struct PairOutcome {
    enum class Kind : std::uint8_t {
        // Commit the text unchanged.
        Pass,
        // The typed mark was the pending closing mark: commit nothing.
        Skip,
        // Commit `text`: the opening mark followed by its closing mark.
        Pair,
    };
    Kind kind = Kind::Pass;
    // The swallowed mark (Skip).
    char32_t mark = 0;
    // Opening and closing mark (Pair).
    std::string text;
    bool paired = false;

    friend bool operator==(const PairOutcome&, const PairOutcome&) = default;
};

// The closing mark of one of the 13 opening marks: ( [ { " ‘ “ 〈 《 「 『 【 〔 （.
std::optional<char32_t> closing_mark(char32_t opening);

// A text of exactly one character: a pending closing mark is swallowed
// (auto-pairing on or off), an opening mark is paired when `auto_pair` is on.
// Everything else, invalid UTF-8 included, passes.
PairOutcome pairs(PairState& state, std::string_view text, bool auto_pair);

// As pairs, but with auto-pairing a ” or ’ that closes nothing opens a new
// pair (as “ or ‘), and the quote flags follow the outcome.
PairOutcome pair_quote(PairState& state, std::string_view text, bool auto_pair);

}  // namespace veltrana::core::punctuation
