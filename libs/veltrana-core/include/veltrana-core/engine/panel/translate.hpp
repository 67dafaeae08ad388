#pragma once
// The side panel's translation request, run on every pass of the dispatch
// while the panel is open: once typing in the text box pauses, its text goes
// to the cloud (or is answered from the translations already held).

#include "veltrana-core/engine/panel/draft.hpp"

namespace veltrana::core::engine {
class Engine;
}

namespace veltrana::core::engine::panel::translate {

// Whether the panel's request records changed (the caller repaints it);
// the mark is cleared.
bool request(Engine& engine, Instant now);

}  // namespace veltrana::core::engine::panel::translate
