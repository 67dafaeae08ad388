/*
 * Makes a model with random weights and an invented vocabulary, and can write it out as a folder
 * with a configuration, a vocabulary and a tensor file. make_random_model creates tensors under
 * the names and shapes that load_weights asks for, so the two have to change together. The
 * functions after it turn its parts into text or bytes, and write_model_folder saves them.
 */
#include "veltrana-neural/peltaris/random_model.hpp"

#include <cmath>
#include <fstream>
#include <iterator>
#include <random>

namespace veltrana::neural::peltaris {

namespace {

// The first three ids are fixed, so n below 3 still gives three tokens. With sep the last id
// becomes <sep>, which needs n of at least 4: for n = 6, ids 3 and 4 are "n" and "i" and id 5 is
// <sep>. When the characters run out, numbered names follow, starting with "t25" at id 28.
std::vector<std::string> tokens_for(std::size_t n, bool sep) {
    std::vector<std::string> tokens = {"<pad>", "<unk>", "<eos>"};
    static const char* const chars[] = {"n",  "i",  "h",  "a",  "o",  "你", "好", "的", "我", "是", "他", "们", "中",
                                        "国", "人", "大", "小", "上", "下", "天", "地", "日", "月", "水", "火"};
    for (std::size_t i = 0; tokens.size() < n; ++i) {
        if (sep && tokens.size() == n - 1) {
            tokens.emplace_back("<sep>");
        } else if (i < std::size(chars)) {
            tokens.emplace_back(chars[i]);
        } else {
            tokens.push_back("t" + std::to_string(i));
        }
    }
    return tokens;
}

// Binary mode prevents newline translation on Windows, which would damage tensor bytes.
void write_file(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

// All weights come from one generator, so the order of the add calls decides which values a tensor
// gets. Reordering them changes the model for a given seed. spread is the standard deviation.
RandomModel make_random_model(const ModelConfig& c, unsigned seed, bool with_sep, float spread) {
    RandomModel m;
    m.config = c;
    m.tokens = tokens_for(c.vocab_size, with_sep);
    std::mt19937 rng(seed);
    std::normal_distribution<float> normal(0.0f, spread);
    // The element count is the product of the dimensions, so {3, 4} draws 12 values.
    auto add = [&](const std::string& name, std::vector<std::uint64_t> shape) {
        std::uint64_t n = 1;
        for (auto d : shape) n *= d;
        std::vector<float> v(n);
        for (auto& x : v) x = normal(rng);
        m.tensors[name] = safetensors::TensorData{name, shape, std::move(v)};
    };
    const std::uint64_t e = c.n_embd;
    add("tok_emb.weight", {c.vocab_size, e});
    add("pos_emb.weight", {c.context, e});
    for (std::uint64_t i = 0; i < c.n_layer; ++i) {
        const std::string p = "blocks." + std::to_string(i) + ".";
        for (const char* ln : {"ln1", "ln2"}) {
            add(p + ln + ".weight", {e});
            add(p + ln + ".bias", {e});
        }
        // Shapes are [out, in], as the loader expects; for a width of 8 this is {24, 8}.
        add(p + "attn.qkv.weight", {3 * e, e});
        add(p + "attn.qkv.bias", {3 * e});
        add(p + "attn.proj.weight", {e, e});
        add(p + "attn.proj.bias", {e});
        add(p + "mlp.fc.weight", {4 * e, e});
        add(p + "mlp.fc.bias", {4 * e});
        add(p + "mlp.proj.weight", {e, 4 * e});
        add(p + "mlp.proj.bias", {e});
    }
    // No head tensor follows, because load_weights makes the head from tok_emb.weight.
    add("ln_f.weight", {e});
    add("ln_f.bias", {e});
    return m;
}

std::string config_json(const ModelConfig& c) {
    return "{\"vocab_size\": " + std::to_string(c.vocab_size) + ", \"n_layer\": " + std::to_string(c.n_layer) +
           ", \"n_embd\": " + std::to_string(c.n_embd) + ", \"n_head\": " + std::to_string(c.n_head) +
           ", \"context\": " + std::to_string(c.context) + "}";
}

// Tokens are put between quotes as they are, so they must not contain quotes, backslashes or
// control characters; those from tokens_for do not. An empty list gives an empty array.
std::string vocab_json(const std::vector<std::string>& tokens) {
    std::string s = "{\"tokens\": [";
    for (std::size_t i = 0; i < tokens.size(); ++i) s += (i ? ", \"" : "\"") + tokens[i] + "\"";
    return s + "]}";
}

// Copies the tensors into a list for the writer and leaves the model unchanged; half is passed on
// to the writer.
std::string safetensors_bytes(const RandomModel& m, bool half) {
    std::vector<safetensors::TensorData> list;
    for (const auto& [name, t] : m.tensors) list.push_back(t);
    return safetensors::write(list, half);
}

// Creates the folder and its parents if needed. Existing files with these three names are
// replaced.
void write_model_folder(const RandomModel& m, const std::filesystem::path& dir) {
    std::filesystem::create_directories(dir);
    write_file(dir / "config.json", config_json(m.config));
    write_file(dir / "vocab.json", vocab_json(m.tokens));
    write_file(dir / "model.safetensors", safetensors_bytes(m));
}

}  // namespace veltrana::neural::peltaris
