/*
 * Reorders the head of the candidate list with a model's scores, moving at most one candidate
 * forward. rank_candidates picks the candidates that can be scored, builds one request for them
 * and asks the backend's cache; on a miss it leaves the request pending and the order alone, so
 * the scores take effect on a later call. On a hit it adds the model's log-probability, a
 * language-model score and a prior for the original position, then lets the user's own counts
 * favour a long word. The segment functions supply the language-model part from word pairs.
 */
#include "veltrana-core/engine/query/choice_ranking.hpp"

#include "veltrana-base/numbers/float_order.hpp"
#include "veltrana-base/text/utf8.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace veltrana::core::engine::choice {

namespace {

// Folds only A to Z; other bytes, including those of multi-byte characters, must match exactly.
bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

// The last `n` characters of a text (all of it when shorter).
std::string_view last_chars(std::string_view text, std::size_t n) {
    const std::size_t total = base::text::count_scalars(text);
    if (total <= n) {
        return text;
    }
    // Skips whole characters: of 5 with n = 2, three are passed and the offset of the fourth is
    // returned. With n = 0 the loop ends first and the result is empty.
    std::size_t skip = total - n;
    for (const auto& [offset, length, scalar] : base::text::scalar_indices(text)) {
        if (skip == 0) {
            return text.substr(offset);
        }
        --skip;
    }
    return {};
}

// Log-probabilities of the raw scores. Only finite scores take part in the
// normalisation: one NaN or infinity from the model must not poison the
// others, and its own item comes out non-finite, so it can never be picked.
std::vector<double> log_probabilities(std::span<const float> scores) {
    double m = -std::numeric_limits<double>::infinity();
    for (float s : scores) {
        if (std::isfinite(s)) {
            m = std::max(m, static_cast<double>(s));
        }
    }
    double t = 0.0;
    for (float s : scores) {
        if (std::isfinite(s)) {
            // Subtracting the maximum keeps every exponent at or below zero, so exp cannot
            // overflow. Scores 2 and 0 give a sum of about 1.135, whose logarithm is 0.127, and so
            // results of about -0.127 and -2.127.
            t += std::exp(static_cast<double>(s) - m);
        }
    }
    const double log_t = std::log(t);
    std::vector<double> out;
    out.reserve(scores.size());
    for (float s : scores) {
        out.push_back(std::isfinite(s) ? static_cast<double>(s) - m - log_t
                                       : std::numeric_limits<double>::quiet_NaN());
    }
    return out;
}

// Sentences are excluded however long they are; only a Chinese word can profit from the long-word
// rule in rank_candidates.
bool is_long_word(const Candidate& c) {
    return c.kind == CandidateKind::Chinese && base::text::count_scalars(c.text) >= long_word_chars;
}

}  // namespace

// The mark after each text both ends it and records its flag: prefix "ab" with x set and y unset
// gives "ab", the byte 1, then "x|y~". The order of the pairs is part of the key.
std::string request_key(std::string_view prefix, std::span<const std::pair<std::string, bool>> pairs) {
    std::string key(prefix);
    key.push_back('\x01');
    for (const auto& [text, flag] : pairs) {
        key += text;
        key.push_back(flag ? '|' : '~');
    }
    return key;
}

// The base class cannot split text; the empty result sends segment_score to its per-character
// estimate.
std::optional<std::vector<std::vector<std::string>>> Segmenter::segment(std::string_view) const {
    return std::nullopt;
}

const Segmenter& no_segmenter() {
    static const Segmenter segmenter;
    return segmenter;
}

// Sums the score of each word given the one before it, starting from the context's last word and
// carrying on across segment borders. A pair without a score costs unknown_word_score once per
// word; text that cannot be segmented costs it once per character, so three characters cost three
// times as much.
double segment_score(std::optional<std::string_view> previous, std::string_view text, const Segmenter& segmenter,
                     PairScore pair_score) {
    const auto segments = segmenter.segment(text);
    if (!segments) {
        return unknown_word_score * static_cast<double>(base::text::count_scalars(text));
    }
    double sum = 0.0;
    std::optional<std::string_view> prev = previous;
    for (const auto& segment : *segments) {
        for (const std::string& word : segment) {
            sum += pair_score(prev, word).value_or(unknown_word_score);
            prev = word;
        }
    }
    return sum;
}

std::optional<std::string> context_last_word(std::string_view context, const Segmenter& segmenter) {
    char32_t last = 0;
    for (char32_t c : base::text::scalars(context)) {
        last = c;
    }
    // Only a context ending in a character from U+4E00 to U+9FFF has a last word to link to. After
    // punctuation, a Latin letter or no text, the next word is scored without a predecessor.
    if (context.empty() || last < 0x4E00 || last > 0x9FFF) {
        return std::nullopt;
    }
    const auto segments = segmenter.segment(context);
    if (!segments || segments->empty() || segments->back().empty()) {
        return std::nullopt;
    }
    return segments->back().back();
}

std::optional<RankingOutcome> rank_candidates(std::vector<Candidate>& candidates, const RankingInput& in,
                                              ChoiceBackend& backend) {
    // A tier beyond the table uses its last entry instead of reading past the end.
    const std::size_t tier = std::min<std::size_t>(in.tier, ranked_candidates.size() - 1);
    const std::size_t limit = std::min(ranked_candidates[tier], candidates.size());

    std::vector<ChoiceItem> items;
    for (std::size_t i = 0; i < limit; ++i) {
        const Candidate& c = candidates[i];
        // Candidates already among the converted texts are left out but keep their place, so
        // positions in items and in candidates differ; each item stores its own index for that
        // reason.
        if (std::find(in.converted_texts.begin(), in.converted_texts.end(), c.text) != in.converted_texts.end()) {
            continue;
        }
        std::optional<std::vector<std::uint32_t>> units;
        if ((c.kind == CandidateKind::Chinese || c.kind == CandidateKind::Sentence) && !in.english) {
            // Only candidates of the current language get units, and an English word that merely
            // repeats the input gets none. A candidate without units takes no part in the ranking.
            units = backend.build_inputs(in.input, c.syllables.to_vector());
        } else if (c.kind == CandidateKind::English && in.english && !equals_ignoring_ascii_case(c.text, in.input)) {
            units = backend.encode_text(in.input);
        }
        if (units) {
            items.push_back({i, std::move(*units)});
        }
    }
    // A ranking needs something to compare, so fewer than two items leave the order as it is.
    if (items.size() < 2) {
        return std::nullopt;
    }

    std::size_t n = context_characters[tier];
    if (in.english) {
        // English gets half as many characters again, so 20 becomes 30.
        n += n / 2;
    }
    ChoiceRequest request;
    if (in.surrounding_text) {
        request.context = std::string(last_chars(*in.surrounding_text, n));
        request.host_context = true;
    } else {
        request.context = in.recent_history(n);
    }
    request.english = in.english;
    request.units = items.front().units;
    for (const ChoiceItem& item : items) {
        request.texts.push_back(candidates[item.index].text);
    }

    const std::optional<CachedScores> cached = backend.cached_result(request);
    if (!cached) {
        // The candidates are untouched on a miss; a later call that builds the same request can
        // find the scores in the cache.
        backend.store_pending(std::move(request));
        return std::nullopt;
    }
    // Scores belong to items purely by position, so a different count cannot be matched up.
    if (cached->scores.size() != items.size()) {
        return std::nullopt;
    }
    const std::vector<double> model = log_probabilities(cached->scores);

    std::optional<std::vector<double>> sentence;
    std::optional<std::string> context_word;
    if (!in.english) {
        sentence = backend.sentence_scores(request.context, request.texts);
        // Sentence scores are used for all items or for none; a wrong count falls back to the
        // word-pair score, so totals from two different scales are not compared.
        if (sentence && sentence->size() != items.size()) {
            sentence.reset();
        }
        context_word = backend.context_last_word(request.context);
    }

    RankingOutcome outcome;
    for (std::size_t k = 0; k < items.size(); ++k) {
        const std::size_t p = items[k].index;
        const Candidate& c = candidates[p];
        ChoiceScore score{c.text, p, model[k], 0.0, 0.0};
        if (in.english) {
            // The prior depends on the place in the full list, not among the items, and places
            // past the table share its last value.
            score.prior = english_prior[std::min<std::size_t>(p, english_prior.size() - 1)] * english_prior_scale;
        } else {
            const double lm = sentence ? (*sentence)[k] : backend.segment_score(context_word, c.text);
            const double w = c.kind == CandidateKind::Sentence ? sentence_weight : 1.0;
            // The sentence weight scales the language-model score and the prior but leaves the
            // model's own score as it is.
            score.lm = lm * w;
            score.prior = w * chinese_prior[std::min<std::size_t>(p, chinese_prior.size() - 1)];
        }
        outcome.scores.push_back(std::move(score));
    }

    std::optional<std::size_t> pick;
    double best = 0.0;
    for (std::size_t k = 0; k < outcome.scores.size(); ++k) {
        const ChoiceScore& s = outcome.scores[k];
        const double total = s.model + s.lm + s.prior;
        if (!std::isfinite(total)) {
            continue;
        }
        // The first finite total is taken unconditionally, because best starts at 0 and totals may
        // be negative. On equal totals the later candidate wins.
        if (!pick || base::numbers::total_cmp(total, best) >= 0) {
            pick = k;
            best = total;
        }
    }
    if (!pick) {
        return std::nullopt;
    }

    std::size_t chosen = *pick;
    // A long word whose total is not finite is no more eligible here than
    // for the pick above: the user's counts must not carry it past the rest.
    auto eligible_long = [&](std::size_t k) {
        const ChoiceScore& s = outcome.scores[k];
        return is_long_word(candidates[items[k].index]) && std::isfinite(s.model + s.lm + s.prior);
    };
    std::size_t first_long = 0;
    while (first_long < items.size() && !eligible_long(first_long)) {
        ++first_long;
    }
    if (first_long != items.size()) {
        std::size_t long_pick = first_long;
        std::uint32_t long_count = 0;
        for (std::size_t k = long_pick; k < items.size(); ++k) {
            const Candidate& c = candidates[items[k].index];
            if (!eligible_long(k)) {
                continue;
            }
            // Finds the eligible long word the user has chosen most under this input; with equal
            // counts the later one is kept.
            const std::uint32_t count = backend.count_under_input(in.input, c.text);
            if (k == long_pick || count >= long_count) {
                long_pick = k;
                long_count = count;
            }
        }
        // The long word must have been chosen strictly more often than the pick: 4 against 3
        // replaces it, 3 against 3 does not. If the pick is that long word, nothing changes.
        if (long_count > backend.count_under_input(in.input, candidates[items[*pick].index].text)) {
            chosen = long_pick;
        }
    }

    const std::size_t from = items[chosen].index;
    const std::size_t to = items.front().index;
    // Items are in ascending order of index, so the difference cannot wrap. With items at 1, 2 and
    // 4 and the last one chosen, it moves to 1, the candidates from 1 to 3 slide down by one, and
    // shift is 3. Candidate 0 stays in front.
    outcome.last_choice.shift = from - to;
    outcome.last_choice.context_chars = base::text::count_scalars(request.context);
    outcome.last_choice.reply_value = cached->reply_value;
    outcome.last_choice.host_context = request.host_context;
    if (from != to) {
        // The candidate is moved out before the erase destroys its slot. The indices in
        // outcome.scores still refer to the order before this move.
        Candidate moved = std::move(candidates[from]);
        candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(from));
        candidates.insert(candidates.begin() + static_cast<std::ptrdiff_t>(to), std::move(moved));
    }
    return outcome;
}

}  // namespace veltrana::core::engine::choice
