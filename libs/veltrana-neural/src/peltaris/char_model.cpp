/*
 * Finds a character model on disk and loads it, either from a single container file or from a
 * folder with two JSON files and the weights. Both routes gather the same three inputs, parse the
 * configuration and vocabulary together, then build the model from the weight bytes. The number
 * format is settled from the environment and the processor on the way. Each failure is returned as
 * an error value and ends the load.
 */
#include "veltrana-neural/peltaris/char_model.hpp"

#include "veltrana-neural/cpu.hpp"

#include "veltrana-format/file.hpp"

#include "veltrana-base/file/read.hpp"
#include "veltrana-base/log/log.hpp"
#include "veltrana-base/mmap/mapped_file.hpp"
#include "veltrana-base/text/utf8.hpp"

#include <algorithm>
#include <cstdlib>
#include <system_error>

namespace veltrana::neural::peltaris {

namespace fs = std::filesystem;
namespace log = base::log;

// True when every character has its own vocabulary entry; an empty list or empty texts count as
// covered.
bool CharLm::covers_text(std::span<const std::string> texts) const {
    for (const std::string& t : texts) {
        for (char32_t c : base::text::scalars(t)) {
            if (!vocab_.char_ids.contains(c)) return false;
        }
    }
    return true;
}

// Takes the model by value, so a caller that moved it in loses it even when the answer is none.
std::optional<CharLm> CharLm::into_p2c(CharLm model) {
    if (!model.vocab_.has_sep) return std::nullopt;
    return std::optional<CharLm>(std::move(model));
}

std::optional<fs::path> locate_model(const fs::path& folder) {
    std::vector<fs::path> containers;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return std::nullopt;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        // A listing error ends the scan, but containers found before it still count.
        if (ec) break;
        const fs::path& p = it->path();
        if (p.extension() == ".vtm" && base::file::is_regular(p)) containers.push_back(p);
    }
    // Directory order is unspecified, so the smallest path is taken to make the choice repeatable.
    // Any container wins over a loose "model.safetensors".
    if (!containers.empty()) return *std::min_element(containers.begin(), containers.end());
    // Returns the folder, not the weights file, because the JSON files beside it are needed too;
    // load_char_lm tells the two layouts apart by this.
    if (base::file::is_regular(folder / "model.safetensors")) return folder;
    return std::nullopt;
}

namespace {

// The variable as valid text, or none when absent or not UTF-8.
std::optional<std::string> dtype_variable() {
    const char* v = std::getenv("VELTRANA_NEURAL_DTYPE");
    if (!v) return std::nullopt;
    std::string s(v);
    if (!base::text::is_valid_utf8(s)) return std::nullopt;
    return s;
}

base::Result<std::string, ModelError> read_json(const fs::path& path) {
    auto bytes = base::file::read_regular(path, max_json_bytes);
    if (!bytes) return base::err(ModelError::io(path.string(), bytes.error().os_message));
    return std::move(*bytes);
}

struct Parts {
    ModelConfig config;
    CharVocab vocab;
};

base::Result<Parts, ModelError> parse_parts(std::string_view config_text, std::string_view vocab_text,
                                            const std::string& config_path, const std::string& vocab_path) {
    auto config = parse_model_config(config_text);
    if (!config) return base::err(ModelError::json(config_path, config.error()));
    auto vocab = parse_char_vocab(vocab_text);
    if (!vocab) {
        ModelError e = std::move(vocab).error();
        // parse_char_vocab does not know its source, so JSON errors get their path here. Its other
        // errors show no path.
        if (e.kind == ModelError::Kind::Json) e.path = vocab_path;
        return base::err(std::move(e));
    }
    return Parts{*config, std::move(*vocab)};
}

base::Result<CharLm, ModelError> build(Parts parts, std::span<const std::byte> weights,
                                       std::optional<format::file::Metadata> metadata, ComputeType dtype) {
    auto reader = safetensors::Reader::parse(weights);
    if (!reader) return base::err(ModelError::tensor(std::move(reader).error()));
    // Ids are token positions and the configuration gives the vocabulary size, so the two counts
    // must agree before the weights are loaded.
    if (parts.vocab.tokens.size() != parts.config.vocab_size) {
        return base::err(ModelError::corrupt("vocab size differs from config"));
    }
    ComputeType compute = dtype;
    const auto& f = cpu::features();
    // Quantised is the default where AVX2 and FMA both exist. Setting the variable to any valid
    // text, even one other than "f16", turns it off and keeps `dtype`.
    const bool quantise = f.avx2 && f.fma && !dtype_variable().has_value();
    if (quantise) compute = ComputeType::Quantised;
    auto model = char_lm::load_weights(*reader, parts.config, compute);
    if (!model) return base::err(std::move(model).error());
    return CharLm(std::move(*model), std::move(parts.vocab), std::move(metadata));
}

}  // namespace

ComputeType compute_type_from_environment() {
    auto v = dtype_variable();
    // The match is exact: "F16" or an unset variable gives F32.
    return v && *v == "f16" ? ComputeType::F16 : ComputeType::F32;
}

base::Result<CharLm, ModelError> load_char_lm(const fs::path& given) {
    fs::path path = given;
    std::error_code ec;
    if (fs::is_directory(given, ec)) {
        auto found = locate_model(given);
        if (!found) return base::err(ModelError::no_model(given.string()));
        path = *found;
    }
    const ComputeType dtype = compute_type_from_environment();
    // A placeholder that both branches below replace or leave by returning an error.
    base::Result<CharLm, ModelError> loaded = base::err(ModelError::corrupt("not loaded"));
    // Still a directory only when locate_model found loose files; a container path takes the other
    // branch.
    if (fs::is_directory(path, ec)) {
        auto config = read_json(path / "config.json");
        if (!config) return base::err(std::move(config).error());
        auto vocab = read_json(path / "vocab.json");
        if (!vocab) return base::err(std::move(vocab).error());
        auto parts = parse_parts(*config, *vocab, (path / "config.json").string(), (path / "vocab.json").string());
        if (!parts) return base::err(std::move(parts).error());
        // The mapping ends with this branch, and the reader inside build views its bytes in place,
        // so the finished model must not point into it. The same holds for the container's
        // sections below.
        auto mapped = base::mmap::MappedFile::open(path / "model.safetensors");
        if (!mapped) return base::err(ModelError::tensor(mapped.error().describe()));
        loaded = build(std::move(*parts), mapped->bytes(), std::nullopt, dtype);
    } else {
        using format::file::tag;
        auto container = format::file::Container::open(path, format::file::DataKind::Model);
        if (!container) return base::err(ModelError::bad_container(container.error().to_string()));
        auto conf = container->section(tag("CONF"));
        if (!conf) return base::err(ModelError::bad_container(conf.error().to_string()));
        auto vocb = container->section(tag("VOCB"));
        if (!vocb) return base::err(ModelError::bad_container(vocb.error().to_string()));
        auto saft = container->section_bytes(tag("SAFT"));
        if (!saft) return base::err(ModelError::bad_container(saft.error().to_string()));
        // Both texts come from one container, so its path serves for either error.
        auto parts = parse_parts(conf->text(), vocb->text(), path.string(), path.string());
        if (!parts) return base::err(std::move(parts).error());
        loaded = build(std::move(*parts), *saft, container->metadata(), dtype);
    }
    if (!loaded) return loaded;
    const CharLm& lm = *loaded;
    // Logged only after success, with the resolved path rather than the given one. The name is
    // empty for a folder, which has no metadata.
    VLOG_INFO("veltrana_neural::peltaris::scorer", "神经语言模型已加载", log::field("source", path.string()),
              log::field("name", lm.metadata() ? lm.metadata()->name : std::string()),
              log::field("layers", lm.model().config.n_layer), log::field("hidden", lm.model().config.n_embd),
              log::field("vocab", lm.vocab().tokens.size()));
    return loaded;
}

}  // namespace veltrana::neural::peltaris
