#pragma once
// The phrase buffer: a composition committed in several pieces is learned
// as one word once its last piece empties the composition.

#include "veltrana-core/engine/session.hpp"

#include <cstddef>
#include <optional>

namespace veltrana::core::engine {

class Engine;

namespace commit {

// Limits in characters: after a partial-commit sequence, and for one
// sentence committed whole.
inline constexpr std::size_t buffer_limit_sequence = 20;
inline constexpr std::size_t buffer_limit_sentence = 6;

std::optional<PhraseBufferRecord> buffer_phrase(Engine& engine, std::size_t limit);

}  // namespace commit

}  // namespace veltrana::core::engine
