/*
 * Offers each message to the dictionaries page first and to aux-code only if that declined.
 */
#include "panel/hooks.hpp"

#include "pages/aux_code.hpp"
#include "pages/dictionaries.hpp"

namespace veltrana::panel {

bool page_update(Settings& state, const SettingsMessage& message) {
    return dictionaries_update(state, message) || aux_code_update(state, message);
}

}  // namespace veltrana::panel
