#pragma once
// What the page modules hand the settings shell: the shortcut recorder's
// check, the shown titles of the shortcut rows, and phrase import and export.

#include "settings/app.hpp"

namespace veltrana::settings::view {

void install_page_hooks(PageHooks& hooks);

}  // namespace veltrana::settings::view
