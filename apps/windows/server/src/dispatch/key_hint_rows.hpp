#pragma once
// The key hint's keyboard for a shuangpin layout: the letter keys in their
// keyboard rows, each with what it types under the layout.

#include "ui/handles.hpp"

#include "veltrana-core/shuangpin/layout.hpp"

#include <optional>
#include <vector>

namespace veltrana::server::dispatch {

// Each key shows its zh / ch / sh initial, if it has one, and then its
// finals. While a key waits for its second half, every key shows what the
// two would spell (or is dimmed when they spell nothing), and the waiting
// key itself is marked pressed when it spells nothing with itself.
std::vector<std::vector<ui::KeyHintKey>> shuangpin_key_rows(const core::shuangpin::Layout& layout,
                                                            std::optional<char32_t> pending_initial);

}  // namespace veltrana::server::dispatch
