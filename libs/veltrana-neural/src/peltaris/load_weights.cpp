/*
 * Builds a CharTransformer from named tensors once the configuration has passed its range checks.
 * Loader reads each tensor with the shape the configuration implies, and the first error ends the
 * load. Linear layers go through make_projection, which stores either an 8-bit matrix or plain
 * floats, and Projection::forward multiplies with whichever is there. The output head has no
 * tensor of its own: it is made from the token embedding table.
 */
#include "veltrana-neural/peltaris/char_lm.hpp"

#include "veltrana-neural/half.hpp"

#include <Eigen/Core>

#include <string>

namespace veltrana::neural::peltaris {

namespace {

using RowMatrix = Eigen::Matrix<float, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;

// Rounds every value to the nearest half-precision value.
void round_to_half(std::vector<float>& values) {
    std::vector<std::uint16_t> h(values.size());
    half::from_f32(values, h);
    half::to_f32(h, values);
}

// Rejects sizes outside the supported limits before they are used in tensor shapes. A model with
// n_layer 0 is accepted.
base::Result<void, ModelError> check_config(const ModelConfig& c) {
    auto refuse = [](std::string why) { return base::err(ModelError::tensor(std::move(why))); };
    // This has to come before the divisibility test, which would otherwise divide by zero.
    if (c.n_head == 0) return refuse("n_head is 0");
    if (c.n_embd == 0 || c.n_embd > max_width) return refuse("n_embd " + std::to_string(c.n_embd) + " is out of range");
    if (c.n_embd % c.n_head != 0) {
        return refuse("n_embd " + std::to_string(c.n_embd) + " is not divisible by n_head " + std::to_string(c.n_head));
    }
    if (c.n_layer > max_layers) return refuse("n_layer " + std::to_string(c.n_layer) + " is out of range");
    if (c.context == 0 || c.context > max_context) {
        return refuse("context " + std::to_string(c.context) + " is out of range");
    }
    // Ids 0, 1 and 2 have a fixed meaning in every model.
    if (c.vocab_size < 3 || c.vocab_size > max_vocab) {
        return refuse("vocab_size " + std::to_string(c.vocab_size) + " is out of range");
    }
    return {};
}

// Holds the store by reference, so a Loader must not outlive the reader it was given.
struct Loader {
    const safetensors::Reader& store;
    ComputeType compute;

    // Passes the expected shape to the store and turns its error into a ModelError. In F16 mode
    // the values are rounded on load but stay in 32-bit floats, in line with the rounding between
    // stages of the forward pass.
    base::Result<std::vector<float>, ModelError> read(const std::string& name, std::vector<std::uint64_t> shape,
                                                      bool keep_single = false) const {
        auto values = store.read_f32(name, shape);
        if (!values) return base::err(ModelError::tensor(std::move(values).error()));
        if (compute == ComputeType::F16 && !keep_single) round_to_half(*values);
        return std::move(*values);
    }

    // Reads the scale and offset vectors of one normalisation, each with one value per column.
    base::Result<LayerNorm, ModelError> layer_norm(const std::string& prefix, std::uint64_t width) const {
        LayerNorm ln;
        auto w = read(prefix + ".weight", {width});
        if (!w) return base::err(std::move(w).error());
        auto b = read(prefix + ".bias", {width});
        if (!b) return base::err(std::move(b).error());
        ln.weight = std::move(*w);
        ln.bias = std::move(*b);
        return ln;
    }

    // Weights are stored as [out, in], one row per output, which both the 8-bit matrix and the
    // transposed product in Projection::forward rely on. For a width of 8, the qkv weight is {24,
    // 8}.
    base::Result<Projection, ModelError> projection(const std::string& prefix, std::uint64_t in,
                                                    std::uint64_t out) const {
        auto w = read(prefix + ".weight", {out, in});
        if (!w) return base::err(std::move(w).error());
        auto b = read(prefix + ".bias", {out});
        if (!b) return base::err(std::move(b).error());
        return make_projection(std::move(*w), std::move(*b), in, out, compute == ComputeType::Quantised);
    }
};

}  // namespace

// Quantising is a request, not a guarantee: Q8Matrix::quantize gives nothing when the input width
// is not a multiple of its block size, and the float weight is kept instead. An empty bias means
// that none is added.
Projection make_projection(std::vector<float> weight, std::vector<float> bias, std::size_t in, std::size_t out,
                           bool quantise) {
    Projection p;
    p.in = in;
    p.out = out;
    p.bias = std::move(bias);
    // The weight is only read here, so it is still intact for the move on the next line if
    // quantising gave no result.
    if (quantise) p.q8 = Q8Matrix::quantize(weight, out, in);
    if (!p.q8) p.weight = std::move(weight);
    return p;
}

// Multiplies rows input vectors by the matrix and adds the bias. x must hold at least rows * in
// floats; the result is [rows, out].
std::vector<float> Projection::forward(std::span<const float> x, std::size_t rows) const {
    std::vector<float> y;
    if (q8) {
        // The 8-bit matrix returns its product in the same [rows, out] order, so the bias step
        // below serves both cases.
        y = q8->matmul(x.first(rows * in), rows);
    } else {
        y.resize(rows * out);
        Eigen::Map<const RowMatrix> X(x.data(), static_cast<Eigen::Index>(rows), static_cast<Eigen::Index>(in));
        Eigen::Map<const RowMatrix> W(weight.data(), static_cast<Eigen::Index>(out), static_cast<Eigen::Index>(in));
        Eigen::Map<RowMatrix> Y(y.data(), static_cast<Eigen::Index>(rows), static_cast<Eigen::Index>(out));
        // noalias lets Eigen write straight into Y without a temporary. This is correct because y
        // was allocated just above and overlaps neither operand.
        Y.noalias() = X * W.transpose();
    }
    if (!bias.empty()) {
        for (std::size_t r = 0; r < rows; ++r) {
            float* row = y.data() + r * out;
            for (std::size_t j = 0; j < out; ++j) row[j] += bias[j];
        }
    }
    return y;
}

namespace char_lm {

// Tensors are read one after another, and any missing or misshapen one returns its error and drops
// the partly built model.
base::Result<CharTransformer, ModelError> load_weights(const safetensors::Reader& store, const ModelConfig& config,
                                                       ComputeType compute) {
    // The check must run first, because the shapes and the loop below take the configuration's
    // numbers as they are.
    if (auto st = check_config(config); !st) return base::err(std::move(st).error());
    const Loader load{store, compute};
    const std::uint64_t c = config.n_embd;
    CharTransformer m;
    m.config = config;
    m.compute = compute;
    // The table is only looked up and quantised into the head, so in
    // quantised mode it is kept in half precision.
    auto tok = load.read("tok_emb.weight", {config.vocab_size, c});
    if (!tok) return base::err(std::move(tok).error());
    auto pos = load.read("pos_emb.weight", {config.context, c});
    if (!pos) return base::err(std::move(pos).error());
    m.position_table = std::move(*pos);
    for (std::uint64_t i = 0; i < config.n_layer; ++i) {
        // Gives names such as "blocks.0.attn.qkv.weight" once the part and the suffix are added.
        const std::string p = "blocks." + std::to_string(i) + ".";
        Block b;
        auto ln1 = load.layer_norm(p + "ln1", c);
        if (!ln1) return base::err(std::move(ln1).error());
        // One matrix produces query, key and value together, hence 3 * c outputs; the forward pass
        // slices them in that order.
        auto qkv = load.projection(p + "attn.qkv", c, 3 * c);
        if (!qkv) return base::err(std::move(qkv).error());
        auto proj = load.projection(p + "attn.proj", c, c);
        if (!proj) return base::err(std::move(proj).error());
        auto ln2 = load.layer_norm(p + "ln2", c);
        if (!ln2) return base::err(std::move(ln2).error());
        // The feed-forward step widens to 4 * c, and the next projection brings it back to c so
        // that the result can be added to the residual.
        auto fc = load.projection(p + "mlp.fc", c, 4 * c);
        if (!fc) return base::err(std::move(fc).error());
        auto fc_proj = load.projection(p + "mlp.proj", 4 * c, c);
        if (!fc_proj) return base::err(std::move(fc_proj).error());
        b.ln1 = std::move(*ln1);
        b.qkv = std::move(*qkv);
        b.proj = std::move(*proj);
        b.ln2 = std::move(*ln2);
        b.fc = std::move(*fc);
        b.fc_proj = std::move(*fc_proj);
        m.blocks.push_back(std::move(b));
    }
    auto ln_f = load.layer_norm("ln_f", c);
    if (!ln_f) return base::err(std::move(ln_f).error());
    m.ln_f = std::move(*ln_f);
    // The head is quantised from values that went through half precision, the same ones that
    // embedding lookups will read. token_table stays empty in this mode, and forward looks at
    // token_table_half first.
    if (compute == ComputeType::Quantised) {
        m.token_table_half.resize(tok->size());
        half::from_f32(*tok, m.token_table_half);
        std::vector<float> head(tok->size());
        half::to_f32(m.token_table_half, head);
        m.head = make_projection(std::move(head), {}, c, config.vocab_size, true);
    } else {
        // The head gets a copy because the next line moves the same values into the lookup table.
        // Swapping the two lines would hand the head an emptied vector.
        m.head = make_projection(*tok, {}, c, config.vocab_size, false);
        m.token_table = std::move(*tok);
    }
    return m;
}

}  // namespace char_lm

}  // namespace veltrana::neural::peltaris
