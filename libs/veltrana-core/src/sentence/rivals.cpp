#include "veltrana-core/sentence/rivals.hpp"

#include <algorithm>
#include <array>
#include <vector>

namespace veltrana::core::sentence::rivals {

namespace {

struct Rival {
    std::string_view word;
    std::string_view rival;
};

// 有 and 又 are both common, so each is the other's rival. Measured and
// left out: 在 against 再 (what follows tells a place no better than the
// model does), 它 against 他 (nor things from people), and 以 against 已,
// 做 against 作 or 像 against 想 (each way: no net gain).
constexpr std::array<Rival, 3> rivals = {{
    {"得", "的"},
    {"有", "又"},
    {"又", "有"},
}};

// Set on the whole development set: a plateau from 0.3 to 0.6, above which
// 得了 ("got") takes the place of 的了 after a possessive.
constexpr double following_weight = 0.45;

}  // namespace

std::optional<std::string_view> rival_of(std::string_view word) {
    for (const Rival& r : rivals) {
        if (r.word == word) return r.rival;
    }
    return std::nullopt;
}

void add_following_bonuses(const lm::LanguageModel& model, std::optional<std::string_view> older,
                           std::string_view previous, std::span<const std::string_view> words, std::span<double> out) {
    const std::optional<std::string_view> rival = rival_of(previous);
    if (!rival) return;
    // Two calls for all the words: asked one word at a time, the model
    // looked both context words up again for each.
    thread_local std::vector<std::optional<double>> after_previous;
    thread_local std::vector<std::optional<double>> after_rival;
    after_previous.assign(words.size(), std::nullopt);
    after_rival.assign(words.size(), std::nullopt);
    model.triple_scores(older, previous, words, after_previous);
    model.triple_scores(older, *rival, words, after_rival);
    add_bonuses(after_previous, after_rival, out);
}

void add_bonuses(std::span<const std::optional<double>> after_previous,
                 std::span<const std::optional<double>> after_rival, std::span<double> out) {
    for (std::size_t i = 0; i < after_previous.size() && i < after_rival.size() && i < out.size(); ++i) {
        double bonus = 0.0;
        if (after_previous[i] && after_rival[i]) {
            bonus = following_weight * std::max(0.0, *after_previous[i] - *after_rival[i]);
        }
        out[i] += bonus;
    }
}

double following_bonus(const lm::LanguageModel& model, std::optional<std::string_view> older, std::string_view previous,
                       std::string_view word) {
    double bonus = 0.0;
    add_following_bonuses(model, older, previous, std::span<const std::string_view>(&word, 1),
                          std::span<double>(&bonus, 1));
    return bonus;
}

}  // namespace veltrana::core::sentence::rivals
