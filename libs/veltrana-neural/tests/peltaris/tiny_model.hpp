/*
 * Gives the tests small models, the files that hold them, and an independent answer to compare
 * with. Creating and serialising a model is passed on to the library's random-model helpers, while
 * reference_logits recomputes the transformer with plain loops straight from the named tensors. It
 * favours being easy to check over speed, and log_softmax turns one row of its logits into
 * log-probabilities.
 */
#pragma once
// Tiny character models with random weights, written by the tests
// themselves, and a plain double-precision reference of their forward pass.

#include "veltrana-neural/config.hpp"
#include "veltrana-neural/peltaris/random_model.hpp"
#include "veltrana-neural/safetensors.hpp"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace tiny {

namespace st = veltrana::neural::safetensors;

struct Model : veltrana::neural::peltaris::RandomModel {
    // Looks the tensor up with at(), so a misspelt name throws instead of yielding an empty
    // tensor.
    const std::vector<float>& t(const std::string& name) const { return tensors.at(name).values; }
};

inline Model make(veltrana::neural::ModelConfig c, unsigned seed = 7, bool sep = false, float spread = 0.5f) {
    // Model has no constructor, so the braces initialise its base part directly; adding one would
    // break this line.
    return Model{veltrana::neural::peltaris::make_random_model(c, seed, sep, spread)};
}

using veltrana::neural::peltaris::config_json;
using veltrana::neural::peltaris::vocab_json;

inline std::string weights(const Model& m, bool half = false) {
    return veltrana::neural::peltaris::safetensors_bytes(m, half);
}

inline void write_file(const std::filesystem::path& p, const std::string& bytes) {
    // Binary mode keeps the bytes unchanged, and opening replaces earlier content, which lets a
    // test overwrite one file of a good folder.
    std::ofstream out(p, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline void write_folder(const Model& m, const std::filesystem::path& dir) {
    veltrana::neural::peltaris::write_model_folder(m, dir);
}

// Logits [t, vocab] of one row of ids, in plain double precision.
inline std::vector<double> reference_logits(const Model& m, const std::vector<std::uint32_t>& ids) {
    // The width must be divisible by the number of heads. Width 16 with 2 heads gives 8 columns
    // for each head.
    const std::size_t c = m.config.n_embd, nh = m.config.n_head, hd = c / nh, V = m.config.vocab_size;
    const std::size_t t = ids.size();
    std::vector<double> x(t * c);
    // Each position starts as its token row plus its position row. There must be no more ids than
    // the context has positions, and each id must be below the vocabulary size, because the
    // indexing does not check.
    for (std::size_t p = 0; p < t; ++p)
        for (std::size_t j = 0; j < c; ++j) x[p * c + j] = double(m.t("tok_emb.weight")[ids[p] * c + j]) +
                                                           m.t("pos_emb.weight")[p * c + j];
    auto norm = [&](const std::vector<double>& in, const std::string& pre) {
        std::vector<double> out(in.size());
        for (std::size_t p = 0; p < t; ++p) {
            double mean = 0, var = 0;
            for (std::size_t j = 0; j < c; ++j) mean += in[p * c + j];
            mean /= double(c);
            for (std::size_t j = 0; j < c; ++j) var += (in[p * c + j] - mean) * (in[p * c + j] - mean);
            // The variance divides by the full width, not the width minus one. The small constant
            // added to it below keeps a row of equal values from dividing by zero.
            var /= double(c);
            for (std::size_t j = 0; j < c; ++j)
                out[p * c + j] = (in[p * c + j] - mean) / std::sqrt(var + 1e-5) * m.t(pre + ".weight")[j] +
                                 m.t(pre + ".bias")[j];
        }
        return out;
    };
    auto linear = [&](const std::vector<double>& in, std::size_t inw, std::size_t outw, const std::string& pre,
                      bool bias = true) {
        std::vector<double> out(t * outw);
        const auto& w = m.t(pre + ".weight");
        for (std::size_t p = 0; p < t; ++p)
            for (std::size_t o = 0; o < outw; ++o) {
                double s = bias ? m.t(pre + ".bias")[o] : 0.0;
                // Weights are stored with one row for each output, so output o reads inw
                // consecutive values from o * inw.
                for (std::size_t i = 0; i < inw; ++i) s += in[p * inw + i] * w[o * inw + i];
                out[p * outw + o] = s;
            }
        return out;
    };
    for (std::size_t b = 0; b < m.config.n_layer; ++b) {
        const std::string pre = "blocks." + std::to_string(b) + ".";
        auto h = norm(x, pre + "ln1");
        // One projection yields queries, keys and values side by side, each c wide. For width 16
        // and 8 columns per head, the key of head 1 starts at 16 + 8 = 24 and its value at 32 + 8
        // = 40.
        auto qkv = linear(h, c, 3 * c, pre + "attn.qkv");
        std::vector<double> y(t * c, 0.0);
        for (std::size_t head = 0; head < nh; ++head)
            for (std::size_t i = 0; i < t; ++i) {
                std::vector<double> s(i + 1);
                double mx = -1e300;
                // A position attends to itself and earlier ones only. Later ids therefore cannot
                // change earlier rows, and one pass can score several targets.
                for (std::size_t j = 0; j <= i; ++j) {
                    double d = 0;
                    for (std::size_t k = 0; k < hd; ++k)
                        d += qkv[i * 3 * c + head * hd + k] * qkv[j * 3 * c + c + head * hd + k];
                    // Scaled by the root of the width of one head, not of the whole model.
                    s[j] = d / std::sqrt(double(hd));
                    mx = std::max(mx, s[j]);
                }
                double sum = 0;
                // Subtracting the maximum keeps each exponential at 1 or below, so nothing
                // overflows and the sum is at least 1. The weights are replaced in place and
                // summed in the same step.
                for (auto& v : s) sum += (v = std::exp(v - mx));
                for (std::size_t j = 0; j <= i; ++j)
                    for (std::size_t k = 0; k < hd; ++k)
                        y[i * c + head * hd + k] += s[j] / sum * qkv[j * 3 * c + 2 * c + head * hd + k];
            }
        auto pr = linear(y, c, c, pre + "attn.proj");
        // The attention output is added to the input as it was before normalising; the second half
        // of the block does the same.
        for (std::size_t k = 0; k < x.size(); ++k) x[k] += pr[k];
        auto h2 = norm(x, pre + "ln2");
        auto u = linear(h2, c, 4 * c, pre + "mlp.fc");
        // The exact GELU with the error function, not the tanh approximation, which would give
        // slightly different values.
        for (auto& v : u) v = 0.5 * v * (1 + std::erf(v / std::sqrt(2.0)));
        auto mp = linear(u, 4 * c, c, pre + "mlp.proj");
        for (std::size_t k = 0; k < x.size(); ++k) x[k] += mp[k];
    }
    auto xf = norm(x, "ln_f");
    std::vector<double> logits(t * V);
    for (std::size_t p = 0; p < t; ++p)
        for (std::size_t v = 0; v < V; ++v) {
            double s = 0;
            // The token embedding serves as the output layer too, without a bias: each logit is
            // the dot product of the final state with that token's row.
            for (std::size_t j = 0; j < c; ++j) s += xf[p * c + j] * m.t("tok_emb.weight")[v * c + j];
            logits[p * V + v] = s;
        }
    return logits;
}

inline std::vector<double> log_softmax(std::vector<double> row) {
    double mx = -1e300, s = 0;
    for (double v : row) mx = std::max(mx, v);
    for (double v : row) s += std::exp(v - mx);
    // Works from the maximum for the same reason as the attention weights. A row of two zeros
    // gives 0 - 0 - log(2), about -0.693, for both.
    for (double& v : row) v = v - mx - std::log(s);
    return row;
}

}  // namespace tiny
