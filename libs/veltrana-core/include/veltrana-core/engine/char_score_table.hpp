#pragma once
// The choice model's character scores per syllable position, carried from
// the model's decoding to the sentence scoring that rewards the characters
// the model expects.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace veltrana::core::engine {

class CharScoreTable {
public:
    using Vocabulary = std::unordered_map<char32_t, std::uint32_t>;

    // Keeps both and computes each row's largest score, NaN skipped (a row
    // of NaN only, like an empty row, has -infinity).
    CharScoreTable(std::vector<std::vector<float>> rows, std::shared_ptr<const Vocabulary> vocabulary);

    // The score of the character at the position; none for a character
    // outside the vocabulary, a position past the rows or an index past the
    // row.
    std::optional<float> score(std::size_t position, char32_t c) const;

    const std::vector<std::vector<float>>& rows() const { return rows_; }
    const std::vector<float>& row_max() const { return row_max_; }
    const std::shared_ptr<const Vocabulary>& vocabulary() const { return vocabulary_; }

private:
    std::vector<std::vector<float>> rows_;
    std::vector<float> row_max_;
    std::shared_ptr<const Vocabulary> vocabulary_;
};

}  // namespace veltrana::core::engine
