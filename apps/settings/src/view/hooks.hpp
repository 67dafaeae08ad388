#pragma once
// What the page modules hand the settings shell: the shortcut recorder's
// check and the shown titles of the shortcut rows.

#include "settings/app.hpp"

namespace veltrana::settings::view {

void install_page_hooks(PageHooks& hooks);

}  // namespace veltrana::settings::view
