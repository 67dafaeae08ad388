#pragma once
// The central commit: a chosen candidate becomes committed text, and
// everything the choice teaches is written in a fixed order. It is the only
// road by which the engine learns from a choice; the edit snapshot it leaves
// lets a later deletion take that learning back.

#include "veltrana-core/candidate/candidate.hpp"
#include "veltrana-core/engine/learning.hpp"

#include <cstddef>
#include <string>

namespace veltrana::core::engine {

class Engine;

namespace commit {

// The source the log and the usage statistics get for a candidate kind.
WordSource source_for_kind(CandidateKind kind);

// Outputs the candidate's text (as displayed), learns from it (in its
// unconverted form), drains what it consumed from the composition and keeps
// a snapshot. `sense_chosen` and `sense_index` are meaningful only for the
// commit of a translation word.
std::string commit(Engine& engine, const Candidate& candidate, WordSource source, bool sense_chosen,
                   std::size_t sense_index);

}  // namespace commit

}  // namespace veltrana::core::engine
