#pragma once
// Pinyin-to-character generation: the model is given the pinyin and the
// separator and writes the text after it, by beam search.

#include "veltrana-neural/config.hpp"
#include "veltrana-neural/error.hpp"
#include "veltrana-neural/peltaris/char_lm.hpp"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace veltrana::neural::peltaris::p2c {

// Up to `width` distinct texts with their summed log-probabilities, best
// first; at most `max_new` generated tokens each.
base::Result<std::vector<std::pair<std::string, double>>, ModelError> generate(
    const CharTransformer& model, const CharVocab& vocab, std::uint32_t sep_id, std::string_view pinyin,
    std::size_t width, std::size_t max_new);

}  // namespace veltrana::neural::peltaris::p2c
