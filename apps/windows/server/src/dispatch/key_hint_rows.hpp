#pragma once
// The key hint's keyboard for a shuangpin layout: the letter keys in their
// keyboard rows, each with what it types under the layout.

#include "ui/handles.hpp"

#include "veltrana-core/shuangpin/layout.hpp"

#include <optional>
#include <vector>

namespace veltrana::server::dispatch {

// Each key shows its initial (its own letter for the plain initials, or the
// layout's zh / ch / sh) and then its finals. While a syllable's initial is
// typed and its final is awaited, that initial's key is marked pressed.
std::vector<std::vector<ui::KeyHintKey>> shuangpin_key_rows(const core::shuangpin::Layout& layout,
                                                            std::optional<char32_t> pending_initial);

}  // namespace veltrana::server::dispatch
