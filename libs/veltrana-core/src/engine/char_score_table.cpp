#include "veltrana-core/engine/char_score_table.hpp"

#include <cmath>
#include <limits>

namespace veltrana::core::engine {

CharScoreTable::CharScoreTable(std::vector<std::vector<float>> rows, std::shared_ptr<const Vocabulary> vocabulary)
    : rows_(std::move(rows)), vocabulary_(std::move(vocabulary)) {
    row_max_.reserve(rows_.size());
    for (const std::vector<float>& row : rows_) {
        float best = -std::numeric_limits<float>::infinity();
        for (float v : row) {
            if (!std::isnan(v) && v > best) best = v;
        }
        row_max_.push_back(best);
    }
}

std::optional<float> CharScoreTable::score(std::size_t position, char32_t c) const {
    if (!vocabulary_ || position >= rows_.size()) return std::nullopt;
    const auto found = vocabulary_->find(c);
    if (found == vocabulary_->end()) return std::nullopt;
    const std::vector<float>& row = rows_[position];
    if (found->second >= row.size()) return std::nullopt;
    return row[found->second];
}

}  // namespace veltrana::core::engine
