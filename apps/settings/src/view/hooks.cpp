#include "view/hooks.hpp"

#include "view/pages/shortcuts/slots.hpp"
#include "view/pages/shortcuts/validate.hpp"

namespace veltrana::settings::view {

void install_page_hooks(PageHooks& hooks) {
    hooks.validate_trigger = [](const App& app, const RecordedTrigger& trigger, ShortcutSlot slot) {
        return pages::shortcuts::validate_trigger(slot, trigger, app.config);
    };
    hooks.slot_title = [](ShortcutSlot slot) { return pages::shortcuts::slot_label(slot); };
}

}  // namespace veltrana::settings::view
