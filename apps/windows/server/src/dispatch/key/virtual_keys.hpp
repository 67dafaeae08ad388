#pragma once
// The virtual-key codes the key handlers test, as the text service reports
// them.

#include "veltrana-platform/virtual_keys.hpp"

namespace veltrana::server::dispatch {

namespace vk = platform::vk;

}  // namespace veltrana::server::dispatch
