/*
 * Runs a transformer over a [rows, t] matrix of token ids, optionally continuing from the keys and
 * values of earlier positions. forward does the whole pass: embeddings, then attention and a
 * feed-forward step per block, then a final norm and the output head. The entry points at the end
 * run it inside pool::run_pass and differ in what they keep: a cache, log-probabilities for each
 * position, or those of the last position plus a longer cache. KvCache::select regroups cached
 * rows so that a search can continue from the rows it kept. In F16 mode intermediate results are
 * rounded to half precision between stages, while storage stays 32-bit.
 */
#include "veltrana-neural/peltaris/char_lm.hpp"

#include "veltrana-neural/half.hpp"
#include "veltrana-neural/pool.hpp"

#include <algorithm>
#include <cmath>
#include <string>

namespace veltrana::neural::peltaris {

namespace {

// Added to the attention score of a future position. Once the row maximum is subtracted, exp of
// about -10000 underflows to 0 in float, so the position gets no weight while real scores stay far
// smaller than this.
constexpr float masked = -10000.0f;
// Keeps the divisor above zero when all values of a row are equal: with var 0 the factor is 1 /
// sqrt(1e-5), about 316, applied to differences of 0.
constexpr float ln_epsilon = 1e-5f;


// Imitates half-precision arithmetic with a round trip through 16 bits. Other compute types return
// at once and keep full float values.
void round_if_half(const CharTransformer& m, std::vector<float>& v) {
    if (m.compute != ComputeType::F16) return;
    std::vector<std::uint16_t> h(v.size());
    half::from_f32(v, h);
    half::to_f32(h, v);
}

// Normalises each of the n rows on its own, dividing the variance by c rather than c - 1. The row
// [1, 3] has mean 2 and variance 1, so it becomes about [-1, 1] before the learned weight and bias
// are applied.
std::vector<float> layer_norm(const LayerNorm& ln, std::span<const float> x, std::size_t n, std::size_t c) {
    std::vector<float> y(n * c);
    for (std::size_t r = 0; r < n; ++r) {
        const float* in = x.data() + r * c;
        float mean = 0.0f;
        for (std::size_t j = 0; j < c; ++j) mean += in[j];
        mean /= static_cast<float>(c);
        float var = 0.0f;
        for (std::size_t j = 0; j < c; ++j) var += (in[j] - mean) * (in[j] - mean);
        var /= static_cast<float>(c);
        const float inv = 1.0f / std::sqrt(var + ln_epsilon);
        float* out = y.data() + r * c;
        for (std::size_t j = 0; j < c; ++j) out[j] = (in[j] - mean) * inv * ln.weight[j] + ln.bias[j];
    }
    return y;
}

// Turns each row of logits into log-probabilities in place. Subtracting the maximum first makes
// the largest exponential exp(0) = 1, so big logits cannot overflow: [1000, 1000] gives a sum of 2
// and about -0.693 twice. The width is also the loop step, so it must not be 0.
void log_softmax_rows(std::vector<float>& v, std::size_t width) {
    for (std::size_t at = 0; at < v.size(); at += width) {
        float* row = v.data() + at;
        float mx = -INFINITY;
        for (std::size_t j = 0; j < width; ++j) mx = std::max(mx, row[j]);
        float sum = 0.0f;
        for (std::size_t j = 0; j < width; ++j) sum += std::exp(row[j] - mx);
        const float log_sum = std::log(sum);
        for (std::size_t j = 0; j < width; ++j) row[j] = row[j] - mx - log_sum;
    }
}

}  // namespace

// Builds a new cache whose row i is a copy of row order[i]; this cache is left as it was. Indices
// may repeat, so {1, 1, 0} yields three rows, two of them equal.
base::Result<KvCache, ModelError> KvCache::select(std::span<const std::uint32_t> order) const {
    KvCache out;
    out.rows = order.size();
    out.len = len;
    // All indices are checked before any copying, because take does no bounds checks of its own.
    for (std::uint32_t r : order) {
        if (r >= rows) return base::err(ModelError::tensor("cache row " + std::to_string(r) + " out of range"));
    }
    auto take = [&](const std::vector<float>& t) {
        // The size of a row comes from the tensor itself, so heads, length and head width need not
        // be known here. The test on rows avoids a division by zero for an empty cache.
        const std::size_t per_row = rows ? t.size() / rows : 0;
        std::vector<float> o(order.size() * per_row);
        for (std::size_t i = 0; i < order.size(); ++i) {
            std::copy_n(t.begin() + static_cast<std::ptrdiff_t>(order[i] * per_row), per_row,
                        o.begin() + static_cast<std::ptrdiff_t>(i * per_row));
        }
        return o;
    };
    for (const auto& k : keys) out.keys.push_back(take(k));
    for (const auto& v : values) out.values.push_back(take(v));
    return out;
}

namespace char_lm {

// Logits come back row-major as [rows, positions, vocab], where positions is 1 with last_only and
// t otherwise. The given cache is only read; a requested new one holds the cached positions
// followed by the t new ones.
base::Result<Output, ModelError> forward(const CharTransformer& m, Ids ids, const KvCache* cache, bool want_cache,
                                         bool last_only) {
    const ModelConfig& cfg = m.config;
    const std::size_t rows = ids.rows, t = ids.t;
    // Later steps index ids as r * t + p and read position t - 1, so an empty or wrongly sized
    // matrix has to stop here.
    if (rows == 0 || t == 0 || ids.ids.size() != rows * t) {
        return base::err(ModelError::tensor("ids must be a non-empty [rows, t] matrix"));
    }
    // Each head owns hd = n_embd / n_head consecutive columns, so a remainder would leave columns
    // that belong to no head.
    if (cfg.n_head == 0 || cfg.n_embd % cfg.n_head != 0) {
        return base::err(ModelError::tensor("n_embd is not divisible by n_head"));
    }
    // A cache of length 0 counts as no cache, which also skips the row and block checks below.
    const KvCache* past_cache = cache && cache->len > 0 ? cache : nullptr;
    const std::size_t past = past_cache ? past_cache->len : 0;
    // A one-row cache may serve any number of input rows, which lets many candidates share one
    // prefix. Otherwise the counts must match: 2 cached rows with 5 input rows are refused.
    if (past_cache && past_cache->rows != 1 && past_cache->rows != rows) {
        return base::err(ModelError::tensor("cache rows " + std::to_string(past_cache->rows) + " do not match ids rows " +
                                            std::to_string(rows)));
    }
    if (past_cache && (past_cache->keys.size() != m.blocks.size() || past_cache->values.size() != m.blocks.size())) {
        return base::err(ModelError::tensor("cache does not match the model's blocks"));
    }
    // Positions past to total - 1 index the position table, which has cfg.context rows. With a
    // context of 64 and 60 cached positions, 4 new ids fit and 5 do not.
    const std::size_t total = past + t;
    if (total > cfg.context) {
        return base::err(ModelError::tensor("positions " + std::to_string(total) + " exceed the context of " +
                                            std::to_string(cfg.context)));
    }
    const std::size_t c = cfg.n_embd, nh = cfg.n_head, hd = c / nh, vocab = cfg.vocab_size;
    const std::size_t n = rows * t;

    // Embeddings: token rows plus the positions past .. past + t - 1.
    std::vector<float> x(n * c);
    for (std::size_t r = 0; r < rows; ++r) {
        for (std::size_t p = 0; p < t; ++p) {
            const std::uint32_t id = ids.ids[r * t + p];
            if (id >= vocab) return base::err(ModelError::tensor("token id " + std::to_string(id) + " out of range"));
            float* out = x.data() + (r * t + p) * c;
            // A filled half-precision table takes precedence and is expanded one row at a time;
            // otherwise the float table is copied from.
            if (!m.token_table_half.empty()) {
                half::to_f32(std::span(m.token_table_half).subspan(id * c, c), std::span(out, c));
            } else {
                std::copy_n(m.token_table.data() + id * c, c, out);
            }
            const float* pos = m.position_table.data() + (past + p) * c;
            for (std::size_t j = 0; j < c; ++j) out[j] += pos[j];
        }
    }
    round_if_half(m, x);

    Output result;
    KvCache next;
    if (want_cache) {
        next.rows = rows;
        next.len = total;
    }
    // Dividing by the square root of the head width keeps dot products from growing with it, which
    // would make the softmax too sharp.
    const double scale = 1.0 / std::sqrt(static_cast<double>(hd));
    std::vector<double> scores(total);
    std::vector<float> att(total);
    for (std::size_t b = 0; b < m.blocks.size(); ++b) {
        const Block& blk = m.blocks[b];
        auto h = layer_norm(blk.ln1, x, n, c);
        round_if_half(m, h);
        // Each output row has 3 * c columns: queries, then keys, then values, each split by head.
        // With c = 8 and 2 heads, head 1 has its query in columns 4..7, its key in 12..15 and its
        // value in 20..23.
        auto qkv = blk.qkv.forward(h, n);
        round_if_half(m, qkv);
        // Full keys and values [rows, nh, total, hd], the cached part first.
        std::vector<float> keys(rows * nh * total * hd), values(rows * nh * total * hd);
        for (std::size_t r = 0; r < rows; ++r) {
            for (std::size_t head = 0; head < nh; ++head) {
                float* kd = keys.data() + ((r * nh + head) * total) * hd;
                float* vd = values.data() + ((r * nh + head) * total) * hd;
                if (past_cache) {
                    // All input rows read row 0 of a shared one-row cache.
                    const std::size_t cr = past_cache->rows == 1 ? 0 : r;
                    // Cached heads are spaced by past positions but the new buffer spaces them by
                    // total, so each head has to be copied separately.
                    const float* ks = past_cache->keys[b].data() + ((cr * nh + head) * past) * hd;
                    const float* vs = past_cache->values[b].data() + ((cr * nh + head) * past) * hd;
                    std::copy_n(ks, past * hd, kd);
                    std::copy_n(vs, past * hd, vd);
                }
                for (std::size_t p = 0; p < t; ++p) {
                    const float* row = qkv.data() + (r * t + p) * 3 * c;
                    std::copy_n(row + c + head * hd, hd, kd + (past + p) * hd);
                    std::copy_n(row + 2 * c + head * hd, hd, vd + (past + p) * hd);
                }
            }
        }
        std::vector<float> y(n * c, 0.0f);
        for (std::size_t r = 0; r < rows; ++r) {
            for (std::size_t head = 0; head < nh; ++head) {
                const float* kd = keys.data() + ((r * nh + head) * total) * hd;
                const float* vd = values.data() + ((r * nh + head) * total) * hd;
                for (std::size_t i = 0; i < t; ++i) {
                    const float* q = qkv.data() + (r * t + i) * 3 * c + head * hd;
                    for (std::size_t j = 0; j < total; ++j) {
                        // The dot product is summed and scaled in double and narrowed to float
                        // only when the mask is added.
                        double s = 0.0;
                        for (std::size_t d = 0; d < hd; ++d) s += static_cast<double>(q[d]) * kd[j * hd + d];
                        scores[j] = s * scale;
                    }
                    float mx = -INFINITY;
                    for (std::size_t j = 0; j < total; ++j) {
                        // New position i stands at absolute position past + i and sees everything
                        // up to and including itself. With past = 3 and i = 1, j = 0..4 are
                        // visible and j = 5 is masked.
                        att[j] = static_cast<float>(scores[j]) + (j <= past + i ? 0.0f : masked);
                        mx = std::max(mx, att[j]);
                    }
                    // With finite scores the maximum contributes exp(0) = 1, so the sum is at
                    // least 1 and the division below is well defined.
                    float sum = 0.0f;
                    for (std::size_t j = 0; j < total; ++j) {
                        att[j] = std::exp(att[j] - mx);
                        sum += att[j];
                    }
                    // Heads write to separate column ranges of y, which places their results side
                    // by side for the projection.
                    float* out = y.data() + (r * t + i) * c + head * hd;
                    for (std::size_t j = 0; j < total; ++j) {
                        const float w = att[j] / sum;
                        for (std::size_t d = 0; d < hd; ++d) out[d] += w * vd[j * hd + d];
                    }
                }
            }
        }
        round_if_half(m, y);
        auto projected = blk.proj.forward(y, n);
        // Residual step: the block adds to x instead of replacing it, so projected must have the
        // same n * c layout.
        for (std::size_t k = 0; k < x.size(); ++k) x[k] += projected[k];
        round_if_half(m, x);
        // The buffers are moved out only now, after attention has read them. They cover all input
        // rows, so a shared one-row prefix becomes a full cache with one row per input row.
        if (want_cache) {
            next.keys.push_back(std::move(keys));
            next.values.push_back(std::move(values));
        }
        auto h2 = layer_norm(blk.ln2, x, n, c);
        round_if_half(m, h2);
        auto u = blk.fc.forward(h2, n);
        // This is the exact GELU, using erf rather than the tanh approximation: 0 stays 0, 1
        // becomes about 0.841, and large negative values go towards 0.
        for (float& v : u) v = 0.5f * v * (1.0f + std::erf(v / std::sqrt(2.0f)));
        round_if_half(m, u);
        auto mlp = blk.fc_proj.forward(u, n);
        for (std::size_t k = 0; k < x.size(); ++k) x[k] += mlp[k];
        round_if_half(m, x);
    }
    auto xf = layer_norm(m.ln_f, x, n, c);
    round_if_half(m, xf);
    // Projecting one position per row instead of t saves most of the head's work on long inputs.
    // With 2 rows and t = 3, the rows taken from xf are 2 and 5.
    if (last_only) {
        std::vector<float> last(rows * c);
        for (std::size_t r = 0; r < rows; ++r) std::copy_n(xf.data() + (r * t + t - 1) * c, c, last.data() + r * c);
        result.logits = m.head.forward(last, rows);
        result.positions = 1;
    } else {
        result.logits = m.head.forward(xf, n);
        result.positions = t;
    }
    round_if_half(m, result.logits);
    // The cache is set only on request, so callers that dereference it must pass want_cache as
    // true.
    if (want_cache) result.cache = std::move(next);
    return result;
}

// Runs the ids as a single row and keeps just the cache. Asking for the last position limits the
// head to one row of logits, which is dropped. Empty ids return an empty cache without running the
// model, since forward would refuse them.
base::Result<KvCache, ModelError> prefill(const CharTransformer& m, std::span<const std::uint32_t> ids) {
    if (ids.empty()) return KvCache{};
    return pool::run_pass([&]() -> base::Result<KvCache, ModelError> {
        auto out = forward(m, Ids{ids, 1, ids.size()}, nullptr, true, true);
        if (!out) return base::err(std::move(out).error());
        return std::move(*out->cache);
    });
}

// Returns log-probabilities for every input position, laid out [rows, t, vocab]. Entry p of a row
// scores the token that follows input p.
base::Result<std::vector<float>, ModelError> token_log_probs(const CharTransformer& m, Ids ids, const KvCache* cache) {
    return pool::run_pass([&]() -> base::Result<std::vector<float>, ModelError> {
        auto out = forward(m, ids, cache, false);
        if (!out) return base::err(std::move(out).error());
        log_softmax_rows(out->logits, m.config.vocab_size);
        return std::move(out->logits);
    });
}

// Returns one row of log-probabilities per input row, for the token after its last id, with a
// cache that already includes the ids given here. Passing that cache back continues the sequence.
base::Result<Next, ModelError> next_log_probs(const CharTransformer& m, Ids ids, const KvCache* cache) {
    return pool::run_pass([&]() -> base::Result<Next, ModelError> {
        auto out = forward(m, ids, cache, true, true);
        if (!out) return base::err(std::move(out).error());
        log_softmax_rows(out->logits, m.config.vocab_size);
        return Next{std::move(out->logits), std::move(*out->cache)};
    });
}

}  // namespace char_lm

}  // namespace veltrana::neural::peltaris
