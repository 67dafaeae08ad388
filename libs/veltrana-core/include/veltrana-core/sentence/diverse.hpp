#pragma once
// Moves sentences that change the same characters as two earlier alternatives
// to the end of the list, so that the first page shows different choices.

#include "veltrana-core/sentence/viterbi.hpp"

#include <vector>

namespace veltrana::core::sentence::viterbi::diverse {

// Reorders in place; the first sentence stays first.
void alternatives(std::vector<Sentence>& sentences);

}  // namespace veltrana::core::sentence::viterbi::diverse
