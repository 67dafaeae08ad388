#pragma once
// The character transformer: a small decoder-only model over single
// characters, its attention keys and values kept per evaluated position so
// that a shared prefix is evaluated once, and the three evaluations that
// scoring and generation call. Each evaluation runs in the neural pool.

#include "veltrana-neural/config.hpp"
#include "veltrana-neural/error.hpp"
#include "veltrana-neural/peltaris/q8_matrix.hpp"
#include "veltrana-neural/safetensors.hpp"

#include "veltrana-base/result.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace veltrana::neural::peltaris {

// How the model computes: single precision, half precision (weights and
// activations rounded to half precision), or quantised (8-bit projections,
// single-precision activations, token table kept in half precision).
enum class ComputeType { F32, F16, Quantised };

// Sizes a loaded model may have; beyond them a configuration is refused.
inline constexpr std::uint64_t max_width = 1u << 14;
inline constexpr std::uint64_t max_layers = 256;
inline constexpr std::uint64_t max_context = 1u << 16;
inline constexpr std::uint64_t max_vocab = 1u << 22;

struct Projection {
    std::size_t in = 0;
    std::size_t out = 0;
    std::vector<float> weight;  // [out, in], empty in quantised form
    std::optional<Q8Matrix> q8;
    std::vector<float> bias;  // [out] or empty

    // `rows` inputs of `in` values → `rows` outputs of `out` values.
    std::vector<float> forward(std::span<const float> x, std::size_t rows) const;
    bool quantised() const { return q8.has_value(); }
};

// A dense projection, or a quantised one when `quantise` is set and the
// in-width is a multiple of 32.
Projection make_projection(std::vector<float> weight, std::vector<float> bias, std::size_t in, std::size_t out,
                           bool quantise);

struct LayerNorm {
    std::vector<float> weight;
    std::vector<float> bias;
};

struct Block {
    LayerNorm ln1;
    Projection qkv;
    Projection proj;
    LayerNorm ln2;
    Projection fc;
    Projection fc_proj;
};

struct CharTransformer {
    ModelConfig config;
    ComputeType compute = ComputeType::F32;
    std::vector<Block> blocks;
    LayerNorm ln_f;
    Projection head;
    // [vocab_size, n_embd]: in f32, or as half-precision bits in quantised mode.
    std::vector<float> token_table;
    std::vector<std::uint16_t> token_table_half;
    std::vector<float> position_table;  // [context, n_embd]
};

// Keys and values of evaluated positions, per block [rows, n_head, len, head_dim].
struct KvCache {
    std::vector<std::vector<float>> keys;
    std::vector<std::vector<float>> values;
    std::size_t rows = 0;
    std::size_t len = 0;

    // Rows taken in the order of `order` (repeats allowed); len stays.
    base::Result<KvCache, ModelError> select(std::span<const std::uint32_t> order) const;
};

// Token ids, `rows` rows of `t` positions, row-major.
struct Ids {
    std::span<const std::uint32_t> ids;
    std::size_t rows = 0;
    std::size_t t = 0;
};

namespace char_lm {

// Reads every tensor of the model, checks the sizes and shapes, and builds the
// transformer; `quantise` turns projections whose in-width is a multiple of
// 32 into 8-bit matrices.
base::Result<CharTransformer, ModelError> load_weights(const safetensors::Reader& store, const ModelConfig& config,
                                                       ComputeType compute);

struct Output {
    // [rows, positions, vocab_size]; positions is t, or 1 for the last only.
    std::vector<float> logits;
    std::size_t positions = 0;
    std::optional<KvCache> cache;
};

// One evaluation on the calling thread; the others below run it in the pool.
base::Result<Output, ModelError> forward(const CharTransformer& model, Ids ids, const KvCache* cache, bool want_cache,
                                         bool last_only = false);

// The cache of one row of ids; an empty list gives an empty cache.
base::Result<KvCache, ModelError> prefill(const CharTransformer& model, std::span<const std::uint32_t> ids);
// Log-probabilities [rows, t, vocab_size] after the cache (or none).
base::Result<std::vector<float>, ModelError> token_log_probs(const CharTransformer& model, Ids ids,
                                                             const KvCache* cache);

struct Next {
    std::vector<float> log_probs;  // [rows, vocab_size] of the last position
    KvCache cache;
};
base::Result<Next, ModelError> next_log_probs(const CharTransformer& model, Ids ids, const KvCache* cache);

}  // namespace char_lm

}  // namespace veltrana::neural::peltaris
