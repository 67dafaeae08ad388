/*
 * Runs a beam search that continues a pinyin prompt with text. The prompt is the end marker, the
 * encoded pinyin and the separator; everything before the separator fills the cache, and the
 * separator is then fed alone to get the first scores. In each round row i of log_probs and of the
 * cache belongs to beams[i], so survivors, parents and new ids are collected in the same order.
 * Finished and still open beams are ranked together at the end and turned into distinct texts.
 */
#include "veltrana-neural/peltaris/p2c.hpp"

#include "veltrana-base/numbers/float_order.hpp"
#include "veltrana-base/text/utf8.hpp"

#include <algorithm>

namespace veltrana::neural::peltaris::p2c {

namespace {

using base::numbers::total_cmp;

// A partial output. Its score is the sum of its tokens' log-probabilities, and the tokens leave
// out the prompt and the end marker.
struct Beam {
    double score = 0.0;
    std::vector<std::uint32_t> tokens;
};

// A possible one-token extension of beams[parent]. It carries an index, so token lists are copied
// only for candidates that are kept.
struct Candidate {
    double score;
    std::size_t parent;
    std::uint32_t id;
};

struct Entry {
    std::uint32_t id;
    float log_prob;
};

// The `width` best ids of a row, best first, the lower id ahead among equals,
// found while scanning the row once.
void top_tokens(std::span<const float> row, std::size_t width, std::vector<Entry>& list) {
    list.clear();
    auto by_prob = [](const Entry& a, const Entry& b) { return total_cmp(a.log_prob, b.log_prob) > 0; };
    for (std::size_t id = 0; id < row.size(); ++id) {
        const Entry e{static_cast<std::uint32_t>(id), row[id]};
        if (list.size() < width) {
            list.push_back(e);
            // Sorting once the list is full puts the worst entry at the back, which the comparison
            // below depends on. With width 2 and the row [-3, -1, -1], ids 1 and 0 fill the list,
            // then id 2 replaces id 0, leaving 1 and 2.
            if (list.size() == width) std::stable_sort(list.begin(), list.end(), by_prob);
        } else if (e.log_prob > list.back().log_prob) {
            list.back() = e;
            std::stable_sort(list.begin(), list.end(), by_prob);
        }
    }
    // A row shorter than width never fills the list, so it is sorted here instead.
    if (list.size() < width) std::stable_sort(list.begin(), list.end(), by_prob);
}

}  // namespace

// Returns at most width texts with their scores, best first. With max_new 0 the only beam is empty
// and its text is dropped, so the result is empty.
base::Result<std::vector<std::pair<std::string, double>>, ModelError> generate(
    const CharTransformer& model, const CharVocab& vocab, std::uint32_t sep_id, std::string_view pinyin,
    std::size_t width, std::size_t max_new) {
    width = std::max<std::size_t>(width, 1);
    std::vector<std::uint32_t> prompt{CharVocab::end_id};
    for (std::uint32_t id : vocab.encode(pinyin)) prompt.push_back(id);
    prompt.push_back(sep_id);
    // Testing max_new first keeps the unsigned subtraction from wrapping. With a context of 128
    // and max_new 32, the prompt may have up to 96 ids.
    if (max_new > model.config.context || prompt.size() > model.config.context - max_new) {
        return base::err(ModelError::corrupt("珀岩·栖纹的拼音和生成长度超出模型上下文"));
    }
    // The end marker is always in front, so this prefix has at least one id even for empty pinyin.
    auto cache = char_lm::prefill(model, std::span(prompt).first(prompt.size() - 1));
    if (!cache) return base::err(std::move(cache).error());
    auto step = char_lm::next_log_probs(model, Ids{std::span(&sep_id, 1), 1, 1}, &*cache);
    if (!step) return base::err(std::move(step).error());
    std::vector<float> log_probs = std::move(step->log_probs);
    KvCache state = std::move(step->cache);

    const std::size_t vocab_size = model.config.vocab_size;
    // A single empty beam matches the single row of scores from the separator step.
    std::vector<Beam> beams{Beam{}};
    std::vector<std::pair<double, std::vector<std::uint32_t>>> finished;
    std::vector<Entry> list;
    for (std::size_t count = 0; count < max_new; ++count) {
        std::vector<Candidate> candidates;
        for (std::size_t i = 0; i < beams.size(); ++i) {
            top_tokens(std::span(log_probs).subspan(i * vocab_size, vocab_size), width, list);
            for (const Entry& e : list) {
                candidates.push_back({beams[i].score + static_cast<double>(e.log_prob), i, e.id});
            }
        }
        std::stable_sort(candidates.begin(), candidates.end(),
                         [](const Candidate& a, const Candidate& b) { return total_cmp(a.score, b.score) > 0; });
        std::vector<Beam> next;
        std::vector<std::uint32_t> parents, ids;
        for (const Candidate& c : candidates) {
            if (c.id == CharVocab::end_id) {
                // The score includes the end marker's log-probability, but the marker itself is
                // not stored. Such candidates are accepted even when next is already full.
                finished.emplace_back(c.score, beams[c.parent].tokens);
            } else if (next.size() < width) {
                Beam b{c.score, beams[c.parent].tokens};
                b.tokens.push_back(c.id);
                next.push_back(std::move(b));
                parents.push_back(static_cast<std::uint32_t>(c.parent));
                ids.push_back(c.id);
            }
        }
        // Beams that are still open are kept on leaving, so they can compete in the final ranking.
        if (next.empty() || finished.size() >= width) {
            beams = std::move(next);
            break;
        }
        // A parent with two surviving children has its row copied twice, and each copy is then
        // extended by its own new id.
        auto reordered = state.select(parents);
        if (!reordered) return base::err(std::move(reordered).error());
        auto stepped = char_lm::next_log_probs(model, Ids{ids, ids.size(), 1}, &*reordered);
        if (!stepped) return base::err(std::move(stepped).error());
        log_probs = std::move(stepped->log_probs);
        state = std::move(stepped->cache);
        beams = std::move(next);
    }
    // Open beams enter with the score they have, without any end marker term, so texts cut off by
    // max_new can still be returned.
    for (Beam& b : beams) finished.emplace_back(b.score, std::move(b.tokens));
    std::stable_sort(finished.begin(), finished.end(),
                     [](const auto& a, const auto& b) { return total_cmp(a.first, b.first) > 0; });
    std::vector<std::pair<std::string, double>> result;
    for (const auto& [score, tokens] : finished) {
        if (result.size() >= width) break;
        std::string text;
        for (std::uint32_t id : tokens) {
            if (id < vocab.tokens.size()) text += vocab.tokens[id];
        }
        if (text.empty()) continue;
        // Different token sequences can spell the same text. The list is sorted, so the first one
        // met has the best score and later ones are dropped.
        const bool seen = std::any_of(result.begin(), result.end(), [&](const auto& r) { return r.first == text; });
        if (!seen) result.emplace_back(std::move(text), score);
    }
    return result;
}

}  // namespace veltrana::neural::peltaris::p2c
