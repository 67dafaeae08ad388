#pragma once
// The messages whose work lives with its page (the dictionaries and
// aux-code pages' imports and removals, the key capture): each page module
// adds its handler to page_update in hooks.cpp.

#include "panel/state.hpp"

namespace veltrana::panel {

// True when a page module handled the message.
bool page_update(Settings& state, const SettingsMessage& message);

}  // namespace veltrana::panel
