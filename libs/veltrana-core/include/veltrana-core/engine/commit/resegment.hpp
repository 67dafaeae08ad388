#pragma once
// A committed sentence's words, recovered by converting the typed input
// again and accepting the result only when it gives exactly the committed
// text.

#include "veltrana-core/sentence/viterbi.hpp"

#include <optional>
#include <string_view>
#include <vector>

namespace veltrana::core::engine {

class Engine;

namespace commit {

std::optional<std::vector<sentence::viterbi::SentenceSegment>> resegment_sentence(Engine& engine, std::string_view committed);

}  // namespace commit

}  // namespace veltrana::core::engine
