/*
 * Rates candidate texts by the summed log-probabilities of their tokens. score and score_p2c each
 * lay out a shared prefix and a padded batch with one row per candidate, and run_rows evaluates
 * that batch, reusing the prefix's cache from a slot guarded by a mutex. The scorer classes wrap
 * these functions and turn an error into a warning and an empty result. make_sentence_scorer
 * chooses the class by whether the vocabulary has a separator, after one trial scoring.
 */
#include "veltrana-neural/peltaris/scorer.hpp"

#include "veltrana-neural/peltaris/p2c.hpp"

#include "veltrana-base/log/log.hpp"

#include <algorithm>
#include <exception>

namespace veltrana::neural::peltaris {

namespace log = base::log;

namespace {

#define CORE_SCORER_TARGET "veltrana_neural::peltaris::core_scorer"

// Marks the prefix slot failed when an exception leaves the locked region.
class SlotGuard {
public:
    // Takes the lock and notes how many exceptions are already in flight, so that the destructor
    // can recognise a new one.
    explicit SlotGuard(PrefixSlot& slot) : slot_(slot), lock_(slot.mutex), exceptions_(std::uncaught_exceptions()) {}
    // A higher count means that this scope is being left by an exception; an ordinary error return
    // does not set the flag. The body runs before lock_ is destroyed, so the flag is written while
    // the mutex is still held.
    ~SlotGuard() {
        if (std::uncaught_exceptions() > exceptions_) slot_.failed = true;
    }
    SlotGuard(const SlotGuard&) = delete;
    SlotGuard& operator=(const SlotGuard&) = delete;

private:
    PrefixSlot& slot_;
    std::lock_guard<std::mutex> lock_;
    int exceptions_;
};

// The batch after the prefix, through the slot, then the gathered sums.
base::Result<std::vector<double>, ModelError> run_rows(const CharLm& lm, const std::vector<std::uint32_t>& prefix,
                                                       const std::vector<std::uint32_t>& input,
                                                       const std::vector<std::vector<std::uint32_t>>& targets,
                                                       std::size_t width) {
    // input is [rows, width], and targets[k][p] is the token that position p of row k should
    // predict.
    const std::size_t rows = targets.size();
    std::vector<float> log_probs;
    {
        PrefixSlot& slot = lm.prefix_slot();
        // The lock stays held through the batch as well, because the model reads the cache stored
        // in the slot.
        SlotGuard guard(slot);
        // Only an identical prefix is reused. If prefill fails, the previous entry stays in place
        // with its matching key.
        if (!slot.entry || slot.entry->key != prefix) {
            auto state = char_lm::prefill(lm.model(), prefix);
            if (!state) return base::err(std::move(state).error());
            slot.entry = PrefixCache{prefix, std::move(*state)};
        }
        auto lp = char_lm::token_log_probs(lm.model(), Ids{input, rows, width}, &slot.entry->state);
        if (!lp) return base::err(std::move(lp).error());
        log_probs = std::move(*lp);
    }
    const std::size_t vocab = lm.model().config.vocab_size;
    std::vector<double> scores(rows);
    for (std::size_t k = 0; k < rows; ++k) {
        // Negative zero is the exact neutral element of float addition. A candidate without tokens
        // keeps this value as its score.
        double sum = -0.0;
        for (std::size_t p = 0; p < targets[k].size(); ++p) {
            // With width 4, row k = 1 and p = 2 read the sixth row of log-probabilities counted
            // from 0. Padding is not summed, and since attention looks only backwards it does not
            // affect the positions that are.
            sum += static_cast<double>(log_probs[(k * width + p) * vocab + targets[k][p]]);
        }
        scores[k] = sum;
    }
    return scores;
}

}  // namespace

namespace scorer {

// Scores candidates as continuations of the context, cutting from the left whatever does not fit.
// Scores come back in candidate order.
base::Result<std::vector<double>, ModelError> score(const CharLm& lm, std::string_view context,
                                                    std::span<const std::string> candidates) {
    if (candidates.empty()) return std::vector<double>{};
    const std::size_t ctx_len = lm.model().config.context;
    std::vector<std::uint32_t> prefix{CharVocab::end_id};
    for (std::uint32_t id : lm.vocab().encode(context)) prefix.push_back(id);
    // The last prefix id is fed as the first column of every row, because its output predicts the
    // first candidate token. With an empty context that is the end marker, and the cached prefix
    // is empty.
    const std::uint32_t anchor = prefix.back();
    prefix.pop_back();
    std::vector<std::vector<std::uint32_t>> targets;
    std::size_t longest = 0;
    for (const std::string& c : candidates) {
        auto ids = lm.vocab().encode(c);
        // Keeps the end of an overlong candidate and leaves one place for the anchor: with a
        // context of 8, ten ids lose their first 3.
        if (ids.size() + 1 > ctx_len) ids.erase(ids.begin(), ids.end() - static_cast<std::ptrdiff_t>(ctx_len - 1));
        longest = std::max(longest, ids.size());
        targets.push_back(std::move(ids));
    }
    const std::size_t width = longest + 1;
    // The cut above keeps width within ctx_len, so the subtraction cannot wrap. With a context of
    // 64 and width 5, the latest 59 prefix ids remain.
    if (prefix.size() > ctx_len - width) {
        prefix.erase(prefix.begin(), prefix.end() - static_cast<std::ptrdiff_t>(ctx_len - width));
    }
    std::vector<std::uint32_t> input(targets.size() * width, CharVocab::pad_id);
    for (std::size_t k = 0; k < targets.size(); ++k) {
        // Ids {7, 8} at width 4 give anchor, 7, 8, pad; the first two outputs predict 7 and 8.
        input[k * width] = anchor;
        std::copy(targets[k].begin(), targets[k].end(), input.begin() + static_cast<std::ptrdiff_t>(k * width + 1));
    }
    return run_rows(lm, prefix, input, targets, width);
}

// Scores candidates as outputs for the pinyin. Unlike score, it shortens nothing and reports an
// error when the input does not fit.
base::Result<std::vector<double>, ModelError> score_p2c(const CharLm& lm, std::string_view pinyin,
                                                        std::span<const std::string> candidates) {
    if (!lm.vocab().has_sep) {
        return base::err(ModelError::corrupt("Peltaris Serradel model requires a <sep> token in its vocabulary"));
    }
    if (candidates.empty()) return std::vector<double>{};
    std::vector<std::uint32_t> prefix{CharVocab::end_id};
    for (std::uint32_t id : lm.vocab().encode(pinyin)) prefix.push_back(id);
    std::vector<std::vector<std::uint32_t>> targets;
    // Starts at 1 so that the separator has a column even if all candidates encode to nothing.
    std::size_t width = 1;
    for (const std::string& c : candidates) {
        targets.push_back(lm.vocab().encode(c));
        width = std::max(width, targets.back().size());
    }
    if (prefix.size() + width > lm.model().config.context) {
        return base::err(ModelError::corrupt("P2C scoring exceeds model context"));
    }
    std::vector<std::uint32_t> input(targets.size() * width, CharVocab::pad_id);
    for (std::size_t k = 0; k < targets.size(); ++k) {
        input[k * width] = lm.vocab().sep_id;
        // The last token is predicted but not fed: {7, 8, 9} gives separator, 7, 8. Writing the
        // test as p + 1 < size also keeps an empty target from wrapping around.
        for (std::size_t p = 0; p + 1 < targets[k].size(); ++p) input[k * width + 1 + p] = targets[k][p];
    }
    return run_rows(lm, prefix, input, targets, width);
}

}  // namespace scorer

// Uses the context and ignores the pinyin. An empty result means no scores, whether the text check
// refused or scoring failed.
std::vector<double> CharLmScorer::rescore(std::string_view context, std::string_view,
                                          std::span<const std::string> texts) {
    if (!lm_.covers_text(texts)) return {};
    auto scores = scorer::score(lm_, context, texts);
    if (!scores) {
        VLOG_WARN(CORE_SCORER_TARGET, "神经重打分失败，本次不用", log::field("error", scores.error().to_string()));
        return {};
    }
    return std::move(*scores);
}

// The counterpart that uses the pinyin and ignores the context, with the same meaning for an empty
// result.
std::vector<double> P2cScorer::rescore(std::string_view, std::string_view pinyin, std::span<const std::string> texts) {
    if (!lm_.covers_text(texts)) return {};
    auto scores = scorer::score_p2c(lm_, pinyin, texts);
    if (!scores) {
        VLOG_WARN(CORE_SCORER_TARGET, "P2C 重打分失败，本次不用", log::field("error", scores.error().to_string()));
        return {};
    }
    return std::move(*scores);
}

// count serves as the beam width and so also limits the number of texts. The scores are dropped,
// but the best-first order remains.
std::vector<std::string> P2cScorer::generate(std::string_view pinyin, std::size_t count, std::size_t max_new) {
    if (!lm_.vocab().has_sep) return {};
    auto texts = p2c::generate(lm_.model(), lm_.vocab(), lm_.vocab().sep_id, pinyin, count, max_new);
    if (!texts) {
        VLOG_WARN(CORE_SCORER_TARGET, "P2C 生成失败，本次不用", log::field("error", texts.error().to_string()));
        return {};
    }
    std::vector<std::string> out;
    for (auto& [text, score] : *texts) out.push_back(std::move(text));
    return out;
}

// Takes over the model and returns a ready scorer, or the error from the trial run.
base::Result<std::unique_ptr<core::engine::SentenceScorer>, ModelError> make_sentence_scorer(CharLm lm) {
    if (lm.vocab().has_sep) {
        auto p2c = CharLm::into_p2c(std::move(lm));
        const std::string candidate = "你";
        // The trial borrows the model, so it has to finish before the model is moved into the
        // scorer. It also leaves its prefix in the slot.
        auto warm = scorer::score_p2c(*p2c, "ni", std::span(&candidate, 1));
        if (!warm) return base::err(std::move(warm).error());
        return std::unique_ptr<core::engine::SentenceScorer>(std::make_unique<P2cScorer>(std::move(*p2c)));
    }
    const std::string candidate = "的";
    auto warm = scorer::score(lm, "", std::span(&candidate, 1));
    if (!warm) return base::err(std::move(warm).error());
    return std::unique_ptr<core::engine::SentenceScorer>(std::make_unique<CharLmScorer>(std::move(lm)));
}

}  // namespace veltrana::neural::peltaris
