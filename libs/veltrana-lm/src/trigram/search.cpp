// The context search of the trigram model. Every call builds its
// per-position lists and drops them; the model is only read.

#include "veltrana-lm/trigram/search.hpp"

#include "veltrana-lm/trigram/model.hpp"

#include "veltrana-base/numbers/float_order.hpp"
#include "veltrana-base/text/utf8.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <utility>

namespace veltrana::lm::trigram {
namespace {

constexpr double minus_infinity = -std::numeric_limits<double>::infinity();
// The bytes of a line's end that hold its last `context_window` characters
// whatever they are: a character takes at most 4 bytes, and a cut inside one
// only adds loose bytes in front, each its own unit, before the units fall
// in step with the whole line's.
constexpr std::size_t context_bytes = 4 * (context_window + 1);

// One word the search may take from a position: where it ends, and its
// index (none for a character passed without a "<unk>" word).
struct Step {
    std::size_t end = 0;
    std::optional<std::uint32_t> word;
};

// Adds `next` to the states of its end position: a state of the same
// history keeps the better score, the earlier one on a tie.
void arrive(std::vector<SearchState>& states, const SearchState& next) {
    for (SearchState& here : states) {
        if (!here.same_history(next)) continue;
        if (next.score > here.score || (std::isnan(here.score) && !std::isnan(next.score))) here.score = next.score;
        return;
    }
    states.push_back(next);
}

}  // namespace

void Units::append(std::string_view text) {
    text_.reserve(text_.size() + text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        // At least one byte, so the walk always moves on.
        const std::size_t length = std::max<std::size_t>(base::text::decode_utf8(text, pos).length, 1);
        text_.append(text.substr(pos, length));
        bounds_.push_back(text_.size());
        pos += length;
    }
}

void Units::truncate(std::size_t n) {
    if (n >= size()) return;
    bounds_.resize(n + 1);
    text_.resize(bounds_.back());
}

void Units::keep_last(std::size_t n) {
    if (n >= size()) return;
    const std::size_t drop = size() - n;
    const std::size_t cut = bounds_[drop];
    text_.erase(0, cut);
    bounds_.erase(bounds_.begin(), bounds_.begin() + static_cast<std::ptrdiff_t>(drop));
    for (std::size_t& b : bounds_) b -= cut;
}

bool scores_higher(double a, double b) {
    if (std::isnan(a)) return false;
    if (std::isnan(b)) return true;
    return base::numbers::total_cmp(a, b) > 0;
}

void keep_best(std::vector<SearchState>& states, std::size_t limit) {
    if (states.size() >= 2) {
        std::stable_sort(states.begin(), states.end(),
                         [](const SearchState& a, const SearchState& b) { return scores_higher(a.score, b.score); });
    }
    if (states.size() > limit) states.resize(limit);
}

std::vector<SearchState> search(const TrigramModel& model, const Units& units, std::size_t start,
                                std::vector<SearchState> states) {
    const std::size_t n = units.size();
    if (start > n) return {};
    std::vector<std::vector<SearchState>> at(n + 1);
    at[start] = std::move(states);
    const std::optional<std::uint32_t> unknown = model.unknown_word();

    std::vector<Step> steps;
    steps.reserve(longest_word + 1);
    for (std::size_t a = start; a < n; ++a) {
        std::vector<SearchState> here;
        here.swap(at[a]);
        if (here.empty()) continue;
        keep_best(here);

        steps.clear();
        const std::size_t longest = std::min(longest_word, n - a);
        for (std::size_t j = 1; j <= longest; ++j) {
            if (auto w = model.find_word(units.join(a, j))) steps.push_back({a + j, *w});
        }
        // Every position can be passed, whatever the vocabulary lacks.
        if (steps.empty() || steps.front().end != a + 1) steps.push_back({a + 1, unknown});

        for (const SearchState& state : here) {
            for (const Step& step : steps) {
                const double score = step.word ? model.score(state.older, state.previous, *step.word)
                                               : unknown_word_penalty;
                arrive(at[step.end], SearchState{state.previous, step.word, state.score + score});
            }
        }
    }
    return std::move(at[n]);
}

std::vector<double> score_continuations(const TrigramModel& model, std::string_view context,
                                        std::span<const std::string> candidates) {
    const std::size_t line_break = context.find_last_of("\r\n");
    std::string_view line = line_break == std::string_view::npos ? context : context.substr(line_break + 1);
    if (line.size() > context_bytes) line.remove_prefix(line.size() - context_bytes);
    Units units(line);
    units.keep_last(context_window);

    std::vector<SearchState> states;
    if (units.empty()) {
        states.push_back(SearchState{});
    } else {
        states = search(model, units, 0, {SearchState{}});
        if (states.empty()) return std::vector<double>(candidates.size(), minus_infinity);
        keep_best(states);
    }
    const double base = states.front().score;
    const std::size_t start = units.size();

    std::vector<double> out;
    out.reserve(candidates.size());
    for (const std::string& candidate : candidates) {
        units.truncate(start);
        units.append(candidate);
        double best = minus_infinity;
        for (const SearchState& s : search(model, units, start, states)) {
            if (scores_higher(s.score, best)) best = s.score;
        }
        out.push_back(best == minus_infinity ? minus_infinity : (best - base) * std::numbers::ln10);
    }
    return out;
}

std::vector<double> TrigramModel::score_continuations(std::string_view context,
                                                      std::span<const std::string> candidates) const {
    return trigram::score_continuations(*this, context, candidates);
}

}  // namespace veltrana::lm::trigram
