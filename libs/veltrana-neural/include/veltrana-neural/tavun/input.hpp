#pragma once
// The choice model's inputs: what the user typed turned into unit ids, and
// one request laid out as the graph reads it.

#include "veltrana-neural/tavun/bpe.hpp"

#include "veltrana-base/result.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace veltrana::neural::tavun {

struct UnifiedVocab {
    std::vector<std::string> units;
    std::string letters;
    std::vector<std::string> chars;
};

// The JSON text of "unified_vocab.json"; the error is the reader's message.
base::Result<UnifiedVocab, std::string> parse_unified_vocab(std::string_view json);

// The unit ids of typed syllables ("f:" whole, "p:" a prefix) and letters,
// and the character columns of the per-syllable output.
class UnitTable {
public:
    explicit UnitTable(UnifiedVocab vocab);

    // One unit per syllable, consuming the typed text; none when a syllable
    // shares nothing with what is left, a unit is unknown or text is left over.
    std::optional<std::vector<std::uint32_t>> encode_syllables(std::string_view typed,
                                                               std::span<const std::string> syllables) const;
    // Letter units; characters that are no letter are skipped.
    std::vector<std::uint32_t> encode_text(std::string_view text) const;
    std::optional<std::uint32_t> find(const std::string& key) const;

    using CharColumns = std::unordered_map<char32_t, std::uint32_t>;
    const std::shared_ptr<const CharColumns>& chars() const { return chars_; }

private:
    std::vector<char32_t> letters_;
    std::unordered_map<std::string, std::uint32_t> units_;
    std::shared_ptr<const CharColumns> chars_;
};

struct ChoiceInputs {
    std::vector<std::uint32_t> input_ids;
    std::vector<std::uint32_t> unit_ids;
    std::vector<std::uint32_t> markers;
};

inline constexpr std::size_t max_context_tokens = 128;
inline constexpr std::size_t max_units = 24;
inline constexpr std::size_t max_candidate_tokens = 16;

namespace input {
// 2, the last context tokens, 1, a 4 per unit, 1, per candidate a 4 and its
// first tokens (of " " + candidate), 1.
ChoiceInputs build(const bpe::Tokenizer& tokenizer, std::string_view context, std::span<const std::uint32_t> units,
                   std::span<const std::string> candidates);
}  // namespace input

// The positions, ascending, whose unit id is not 0.
std::vector<std::uint32_t> slot_positions(std::span<const std::uint32_t> unit_ids);

}  // namespace veltrana::neural::tavun
