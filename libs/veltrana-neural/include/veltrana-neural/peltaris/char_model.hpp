#pragma once
// Finding and loading a character model: a folder with config.json,
// vocab.json and model.safetensors, or one ".vtm" container holding the same
// as its sections CONF, VOCB and SAFT (and META).

#include "veltrana-neural/config.hpp"
#include "veltrana-neural/error.hpp"
#include "veltrana-neural/peltaris/char_lm.hpp"

#include "veltrana-format/file/metadata.hpp"

#include "veltrana-base/result.hpp"

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace veltrana::neural::peltaris {

// The last prefix a scoring call evaluated and its keys and values.
struct PrefixCache {
    std::vector<std::uint32_t> key;
    KvCache state;
};

// The one-entry prefix cache under its own lock. A holder that leaves the
// locked region by an exception marks it failed; the entry stays valid (it
// is only replaced after a successful pass), so later calls take it over.
struct PrefixSlot {
    std::mutex mutex;
    std::optional<PrefixCache> entry;
    bool failed = false;
};

class CharLm {
public:
    CharLm(CharTransformer model, CharVocab vocab, std::optional<format::file::Metadata> metadata)
        : model_(std::move(model)), vocab_(std::move(vocab)), metadata_(std::move(metadata)),
          slot_(std::make_unique<PrefixSlot>()) {}
    CharLm(CharLm&&) noexcept = default;
    CharLm& operator=(CharLm&&) noexcept = default;

    const CharTransformer& model() const { return model_; }
    const CharVocab& vocab() const { return vocab_; }
    const std::optional<format::file::Metadata>& metadata() const { return metadata_; }
    PrefixSlot& prefix_slot() const { return *slot_; }

    // Whether every character of every text has its own id.
    bool covers_text(std::span<const std::string> texts) const;
    // The model back when its vocabulary has "<sep>", else none.
    static std::optional<CharLm> into_p2c(CharLm model);

private:
    CharTransformer model_;
    CharVocab vocab_;
    std::optional<format::file::Metadata> metadata_;
    std::unique_ptr<PrefixSlot> slot_;
};

// Files larger than this are refused before they are read.
inline constexpr std::size_t max_json_bytes = 64u << 20;

// The ".vtm" file in the folder to load (the first by path), else the folder
// itself when it holds model.safetensors, else none.
std::optional<std::filesystem::path> locate_model(const std::filesystem::path& folder);

// The element type the environment asks for ("f16" exactly: half precision)
// and whether the processor and the environment allow quantisation.
ComputeType compute_type_from_environment();

// Loads the model at a folder or a ".vtm" file, on the calling thread.
base::Result<CharLm, ModelError> load_char_lm(const std::filesystem::path& path);

}  // namespace veltrana::neural::peltaris
