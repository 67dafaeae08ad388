/*
 * Completes an opening mark with its closing one and lets a closing mark typed by hand step over
 * the one already inserted. The closers still awaited sit in the state's pending list, innermost
 * last, and only that last one can be stepped over. Quotes go through a wrapper that first picks
 * their direction and then keeps the open-quote flags in line with the outcome.
 */
#include "veltrana-core/punctuation/pairs.hpp"

#include "veltrana-base/text/utf8.hpp"

#include <array>
#include <utility>

namespace veltrana::core::punctuation {
namespace {

constexpr std::array<std::pair<char32_t, char32_t>, 13> pair_table{{
    {U'(', U')'},
    {U'[', U']'},
    {U'{', U'}'},
    {U'"', U'"'},
    {U'\u2018', U'\u2019'},
    {U'\u201C', U'\u201D'},
    {U'\u3008', U'\u3009'},
    {U'\u300A', U'\u300B'},
    {U'\u300C', U'\u300D'},
    {U'\u300E', U'\u300F'},
    {U'\u3010', U'\u3011'},
    {U'\u3014', U'\u3015'},
    {U'\uFF08', U'\uFF09'},
}};

bool last_pending_is(const PairState& state, char32_t mark) {
    return !state.pending.empty() && state.pending.back() == mark;
}

}  // namespace

std::optional<char32_t> closing_mark(char32_t opening) {
    for (auto [open, close] : pair_table) {
        if (open == opening) return close;
    }
    return std::nullopt;
}

PairOutcome pairs(PairState& state, std::string_view text, bool auto_pair) {
    state.paired = false;
    // Invalid bytes give no scalar, so a malformed text never matches a mark.
    auto c = base::text::single_scalar(text);
    if (!c) return {};
    // Tested before the table, since a straight quote opens and closes with the same character:
    // the first one pairs, the second finds itself pending and is skipped. This happens with
    // auto_pair off too.
    if (last_pending_is(state, *c)) {
        state.pending.pop_back();
        return {PairOutcome::Kind::Skip, *c, {}, false};
    }
    auto close = auto_pair ? closing_mark(*c) : std::nullopt;
    if (!close) return {};
    // A full list forgets its oldest, outermost closer, so the innermost ones can still be
    // skipped.
    if (state.pending.size() >= max_pending) state.pending.erase(state.pending.begin());
    state.pending.push_back(*close);
    state.paired = true;
    std::string both = base::text::encode_utf8(*c);
    base::text::append_utf8(both, *close);
    return {PairOutcome::Kind::Pair, 0, std::move(both), true};
}

PairOutcome pair_quote(PairState& state, std::string_view text, bool auto_pair) {
    std::string_view typed = text;
    // A closing quote that is not the innermost pending mark is taken as an opening one. With
    // nothing pending, a typed ” yields the pair “”; the next ” is then skipped and clears
    // double_open.
    if (auto_pair && text == "\u201D" && !last_pending_is(state, U'\u201D')) typed = "\u201C";
    if (auto_pair && text == "\u2019" && !last_pending_is(state, U'\u2019')) typed = "\u2018";
    PairOutcome outcome = pairs(state, typed, auto_pair);
    if (outcome.kind == PairOutcome::Kind::Skip) {
        if (outcome.mark == U'\u2019') state.single_open = false;
        if (outcome.mark == U'\u201D') state.double_open = false;
    } else if (outcome.kind == PairOutcome::Kind::Pair) {
        if (outcome.text.starts_with("\u201C")) state.double_open = true;
        if (outcome.text.starts_with("\u2018")) state.single_open = true;
    }
    return outcome;
}

}  // namespace veltrana::core::punctuation
