#pragma once
// The choice model: an 8-bit ONNX graph run through ONNX Runtime with its
// tokenizer and unified vocabulary. It scores candidate texts after a
// context and the units of what was typed, and predicts characters per
// syllable for whole-sentence conversion. Every failure is a value.

#include "veltrana-neural/error.hpp"
#include "veltrana-neural/tavun/bpe.hpp"
#include "veltrana-neural/tavun/input.hpp"

#include "veltrana-core/engine/collaborators.hpp"

#include "veltrana-base/result.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace veltrana::neural::tavun {

inline constexpr std::string_view graph_file = "mova.int8g.onnx";
inline constexpr std::string_view vocab_file = "unified_vocab.json";
inline constexpr std::string_view tokenizer_file = "tokenizer.json";

class ChoiceForward;

class ChoiceModel final : public core::engine::ChoiceScorer {
public:
    // The session first (the process's runtime environment on the first
    // load), then the vocabulary, then the tokenizer.
    static base::Result<std::shared_ptr<ChoiceModel>, ModelError> load(const std::filesystem::path& folder,
                                                                        const std::string& runtime_library,
                                                                        unsigned intra_threads);
    ~ChoiceModel() override;

    // The flat scores of the candidates, or the error; logs nothing.
    base::Result<std::vector<float>, ModelError> run(std::string_view context, std::span<const std::uint32_t> units,
                                                     std::span<const std::string> candidates) const;
    // The rows of per-syllable character scores.
    base::Result<std::vector<std::vector<float>>, ModelError> char_rows(std::string_view context,
                                                                       std::span<const std::uint32_t> units) const;
    // The load's warm-up: "ni" scored as "ni" and "nin".
    base::Result<void, ModelError> warm_up() const;

    // The engine's interface.
    std::optional<std::vector<std::uint32_t>> build_inputs(std::string_view typed,
                                                           std::span<const std::string> syllables) const override;
    std::optional<std::vector<std::uint32_t>> encode_text(std::string_view text) const override;
    std::vector<float> score_choices(std::string_view context, std::span<const std::uint32_t> units,
                                     std::span<const std::string> choices) const override;
    std::shared_ptr<const core::engine::choice::CharDistribution> decode_syllables(
        std::string_view context, std::span<const std::pair<std::string, bool>> syllables) const override;

    const bpe::Tokenizer& tokenizer() const { return tokenizer_; }
    const UnitTable& units() const { return units_; }

private:
    ChoiceModel(std::unique_ptr<ChoiceForward> forward, bpe::Tokenizer tokenizer, UnifiedVocab vocab);

    bpe::Tokenizer tokenizer_;
    std::unique_ptr<ChoiceForward> forward_;
    UnitTable units_;
};

}  // namespace veltrana::neural::tavun
