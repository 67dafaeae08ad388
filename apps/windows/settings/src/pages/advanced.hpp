#pragma once
// The advanced page: where configuration, data and logs live, the log
// export, the verbose-log, learning and input-log switches, and deleting
// the input log.

#include "panel/blocks.hpp"

namespace veltrana::panel {

Node advanced_page(Ctx& c, const Settings& s);

}  // namespace veltrana::panel
