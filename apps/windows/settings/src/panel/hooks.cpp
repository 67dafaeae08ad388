#include "panel/hooks.hpp"

namespace veltrana::panel {

bool page_update(Settings&, const SettingsMessage&) { return false; }

}  // namespace veltrana::panel
