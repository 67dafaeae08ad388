#include "veltrana-core/sentence/viterbi.hpp"

#include "veltrana-core/sentence/diverse.hpp"
#include "veltrana-core/sentence/splice.hpp"

#include "veltrana-dictionary/dictionary.hpp"
#include "veltrana-lm/language_model.hpp"

#include <algorithm>
#include <cmath>
#include <compare>
#include <limits>
#include <unordered_map>
#include <unordered_set>

namespace veltrana::core::sentence::viterbi {

namespace {

constexpr double word_offset = 4.0;
constexpr double marked_penalty = 2.0;
constexpr double user_bonus_scale = 0.5;
constexpr std::uint32_t user_bonus_cap = 20;
// With at least this many sentences wanted the search keeps k best paths and
// long inputs get splice and diverse alternatives.
constexpr std::size_t k_best_threshold = 9;
constexpr std::size_t wide_beam = 4;
constexpr std::size_t long_input = 13;

constexpr std::string_view initials = "bpmfdtnlgkhjqxrzcsyw";

bool before(double a, double b) { return std::strong_order(a, b) > 0; }

// Step 1 of the search: a lone trailing vowel letter (i, u, v, a …) after
// whole syllables is left out unless the caller keeps it; a lone initial stays.
std::size_t searched_length(std::span<const SyllableRow> rows, bool keep_trailing_letter) {
    if (rows.empty() || rows.back().empty()) return 0;
    const std::size_t n = rows.size();
    const bool earlier_complete = std::all_of(rows.begin(), rows.end() - 1, [](const SyllableRow& row) {
        return !row.empty() && row.front().complete;
    });
    const auto& last = rows.back().front();
    if (earlier_complete && !keep_trailing_letter && !last.complete && last.text.size() <= 1 &&
        (last.text.empty() || initials.find(last.text.front()) == std::string_view::npos)) {
        return n - 1;
    }
    return n;
}

double dictionary_total(const SearchContext& context) {
    double sum = 0.0;
    for (const auto* dict : context.dictionaries) {
        if (dict != nullptr) sum += static_cast<double>(dict->total_frequency());
    }
    return context.dictionaries.empty() ? 0.0 : std::log(std::max(sum, 1.0));
}

NgramContext history_of(const Lattice& lattice, std::size_t position, std::size_t index) {
    const auto [prev, prev2] = node_pair(lattice, position, index);
    return {prev, prev2};
}

double transition_from(const Lattice& lattice, std::size_t position, std::size_t index, std::string_view word,
                       const lm::LanguageModel* model, const NgramBlend& blend, double fallback) {
    return lattice[position][index].score +
           transition(model, blend, history_of(lattice, position, index), word, fallback);
}

struct Run {
    bool nine_key = false;
    std::size_t beam = 1;
};

// Steps 3 to 7: fills the lattice over the first n rows and prunes position n.
Lattice build_lattice(const SearchContext& context, std::span<const SyllableRow> rows, std::size_t n, Run run,
                      span::SpanCache& cache) {
    const double total = dictionary_total(context);
    const lm::LanguageModel* model = context.language_model;
    const NgramBlend& blend = context.ngram_blend;
    const NgramBlend raw_blend{blend.bigram_weight, blend.confidence_scale, blend.max_weight, blend.trigram_discount,
                               nullptr};
    // Nine-key input has no hints: a scorer that answers 0.0 is the empty one.
    static const CharMatchScorer no_hints;
    const CharMatchScorer& char_match = run.nine_key ? no_hints : context.char_match;
    const std::span<const ToneMark> tone_marks =
        run.nine_key ? std::span<const ToneMark>() : std::span<const ToneMark>(context.tone_marks);

    Lattice lattice(n + 1);
    lattice[0].push_back(LatticeNode{});

    for (std::size_t s = 0; s < n; ++s) {
        prune_position(lattice[s], context.position_node_cap, run.beam);
        if (lattice[s].empty()) continue;
        bool found = false;
        for (std::size_t e = s + 1; e <= std::min(s + max_span, n); ++e) {
            const auto span_rows = rows.subspan(s, e - s);
            std::optional<std::span<const ToneMark>> tones;
            if (e <= tone_marks.size()) tones = tone_marks.subspan(s, e - s);
            const bool whole = std::all_of(span_rows.begin(), span_rows.end(), [](const SyllableRow& row) {
                return std::all_of(row.begin(), row.end(), [](const SyllableAlternative& a) { return a.complete; });
            });
            const std::size_t limit = whole ? context.span_word_limit : context.partial_span_word_limit;
            const span::SpanRequest request{context, span_rows, s, tones, limit, run.nine_key};
            const span::SpanWords list = cache.get_or_compute(span::cache_key(span_rows, tones), request);
            if (!list || list->empty()) continue;
            found = true;
            for (const auto& [index, word] : span::kept::keep_words(*list, limit, s, char_match)) {
                (void)index;
                const double uses = std::min(context.decayed(word->text), user_bonus_cap);
                const double bonus = user_bonus_scale * std::log(uses + 1.0);
                double own = std::log(static_cast<double>(word->count) + 1.0) - total - word_offset;
                if (word->marked) own -= marked_penalty;
                const double match = char_match ? char_match(s, word->text, word->syllables) : 0.0;
                for (const auto& [p_score, j] : predecessors(lattice, s, word->text, model, blend, own, run.beam)) {
                    const LatticeNode& p = lattice[s][j];
                    std::optional<std::string_view> prev_text;
                    if (s > 0) prev_text = p.text;
                    std::optional<double> pair;
                    if (model != nullptr) pair = model->pair_score(prev_text, word->text);
                    LatticeNode node;
                    node.text = word->text;
                    node.syllables = word->syllables;
                    node.start = s;
                    node.predecessor = j;
                    node.score =
                        p_score + bonus - word->cost - word->tone_penalty - word->reading_penalty + match;
                    node.lm_score = p.lm_score + pair.value_or(own);
                    node.cost_sum = p.cost_sum + word->cost;
                    node.word_score = own;
                    lattice[e].push_back(std::move(node));
                }
            }
        }
        if (!found && !rows[s].empty()) {
            const std::string& text = rows[s].front().text;
            const auto [j, best] = best_predecessor(lattice, s, text, nullptr, raw_blend, raw_transition);
            const LatticeNode& p = lattice[s][j];
            LatticeNode node;
            node.text = text;
            node.syllables = {text};
            node.start = s;
            node.predecessor = j;
            node.score = best;
            node.lm_score = p.lm_score + raw_transition;
            node.cost_sum = p.cost_sum;
            node.word_score = raw_transition;
            node.raw = true;
            lattice[s + 1].push_back(std::move(node));
        }
    }
    prune_position(lattice[n], context.position_node_cap, run.beam);
    return lattice;
}

void drop_repeated_texts(std::vector<Sentence>& sentences) {
    std::unordered_set<std::string> seen;
    std::erase_if(sentences, [&](const Sentence& s) { return !seen.insert(s.text).second; });
}

}  // namespace

double transition(const lm::LanguageModel* model, const NgramBlend& blend, const NgramContext& history,
                  std::string_view word, double fallback) {
    std::optional<double> t;
    if (model != nullptr) t = model->triple_score(history.prev2, history.prev, word);
    double score = t.value_or(fallback);
    if (blend.model != nullptr) score = blend.model->bigram_score(history, word, score, blend);
    return score;
}

std::pair<std::size_t, double> best_predecessor(const Lattice& lattice, std::size_t position, std::string_view word,
                                                const lm::LanguageModel* model, const NgramBlend& blend,
                                                double fallback) {
    std::pair<std::size_t, double> best{0, -std::numeric_limits<double>::infinity()};
    if (position >= lattice.size()) return best;
    for (std::size_t i = 0; i < lattice[position].size(); ++i) {
        const double value = transition_from(lattice, position, i, word, model, blend, fallback);
        if (value > best.second) best = {i, value};
    }
    return best;
}

std::vector<std::pair<double, std::size_t>> predecessors(const Lattice& lattice, std::size_t position,
                                                         std::string_view word, const lm::LanguageModel* model,
                                                         const NgramBlend& blend, double fallback, std::size_t beam) {
    if (beam <= 1) {
        const auto [index, value] = best_predecessor(lattice, position, word, model, blend, fallback);
        return {{value, index}};
    }
    std::vector<std::pair<double, std::size_t>> out;
    if (position >= lattice.size()) return out;
    out.reserve(lattice[position].size());
    for (std::size_t i = 0; i < lattice[position].size(); ++i) {
        out.emplace_back(transition_from(lattice, position, i, word, model, blend, fallback), i);
    }
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return before(a.first, b.first); });
    if (out.size() > beam) out.resize(beam);
    return out;
}

void prune_position(std::vector<LatticeNode>& nodes, std::size_t position_node_cap, std::size_t beam) {
    std::stable_sort(nodes.begin(), nodes.end(),
                     [](const LatticeNode& a, const LatticeNode& b) { return before(a.score, b.score); });
    if (beam > 1) {
        // How many nodes of each (text, start) are kept so far. The keys view
        // the texts inside `kept`, which never reallocates.
        using Counts = std::vector<std::pair<std::size_t, std::size_t>>;
        std::unordered_map<std::string_view, Counts> counts;
        std::vector<LatticeNode> kept;
        kept.reserve(nodes.size());
        for (auto& node : nodes) {
            auto found = counts.find(node.text);
            if (found == counts.end()) {
                kept.push_back(std::move(node));
                counts[kept.back().text].emplace_back(kept.back().start, 1);
                continue;
            }
            Counts& starts = found->second;
            auto it = std::find_if(starts.begin(), starts.end(), [&](const auto& c) { return c.first == node.start; });
            if (it == starts.end()) {
                starts.emplace_back(node.start, 1);
            } else if (it->second >= beam) {
                continue;
            } else {
                ++it->second;
            }
            kept.push_back(std::move(node));
        }
        nodes = std::move(kept);
    }
    const std::size_t cap = beam * position_node_cap;
    if (nodes.size() > cap) nodes.resize(cap);
}

Sentence backtrack(const Lattice& lattice, std::size_t position, std::size_t index) {
    Sentence sentence;
    if (position >= lattice.size() || index >= lattice[position].size()) return sentence;
    const LatticeNode& last = lattice[position][index];
    sentence.score = last.score;
    sentence.lm_score = last.lm_score;
    sentence.cost_sum = last.cost_sum;
    while (position > 0 && index < lattice[position].size()) {
        const LatticeNode& node = lattice[position][index];
        sentence.segments.push_back({node.text, node.syllables, node.raw});
        // Every word starts before it ends; anything else would loop.
        if (node.start >= position) break;
        position = node.start;
        index = node.predecessor;
    }
    std::reverse(sentence.segments.begin(), sentence.segments.end());
    for (const auto& segment : sentence.segments) {
        sentence.text += segment.text;
        sentence.syllables.insert(sentence.syllables.end(), segment.syllables.begin(), segment.syllables.end());
    }
    return sentence;
}

std::pair<std::optional<std::string_view>, std::optional<std::string_view>> node_pair(const Lattice& lattice,
                                                                                     std::size_t position,
                                                                                     std::size_t index) {
    if (position == 0 || position >= lattice.size() || index >= lattice[position].size()) return {};
    const LatticeNode& node = lattice[position][index];
    std::optional<std::string_view> before_text;
    if (node.start > 0 && node.predecessor < lattice[node.start].size()) {
        before_text = std::string_view(lattice[node.start][node.predecessor].text);
    }
    return {std::string_view(node.text), before_text};
}

std::vector<Sentence> search(const SearchContext& context, std::span<const SyllableRow> rows,
                             bool keep_trailing_letter, std::size_t max_results, span::SpanCache& cache) {
    const std::size_t n = searched_length(rows, keep_trailing_letter);
    if (max_results == 0 || n == 0) return {};
    const std::size_t beam = max_results >= k_best_threshold ? wide_beam : 1;
    const Lattice lattice = build_lattice(context, rows, n, Run{false, beam}, cache);
    if (lattice[n].empty()) return {};

    std::vector<Sentence> sentences;
    std::unordered_set<std::string> held;
    for (std::size_t i = 0; i < lattice[n].size() && sentences.size() < max_results; ++i) {
        Sentence sentence = backtrack(lattice, n, i);
        if (held.insert(sentence.text).second) sentences.push_back(std::move(sentence));
    }

    if (max_results >= k_best_threshold && n >= long_input) {
        auto spliced = splice::search(lattice, n, max_results, context.language_model, context.ngram_blend);
        sentences.insert(sentences.end(), std::make_move_iterator(spliced.begin()),
                         std::make_move_iterator(spliced.end()));
        if (sentences.size() >= 2) {
            std::stable_sort(sentences.begin(), sentences.end(),
                             [](const Sentence& a, const Sentence& b) { return before(a.score, b.score); });
        }
        drop_repeated_texts(sentences);
        diverse::alternatives(sentences);
        if (sentences.size() > max_results) sentences.resize(max_results);
    }
    return sentences;
}

std::optional<Sentence> nine_key_search(const SearchContext& context, std::span<const SyllableRow> rows,
                                        span::SpanCache& cache) {
    const std::size_t n = searched_length(rows, false);
    if (n == 0) return std::nullopt;
    const Lattice lattice = build_lattice(context, rows, n, Run{true, 1}, cache);
    if (lattice[n].empty()) return std::nullopt;
    return backtrack(lattice, n, 0);
}

}  // namespace veltrana::core::sentence::viterbi
