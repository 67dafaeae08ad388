#include "settings/app.hpp"

namespace veltrana::settings {

bool App::dark() const {
    using platform::config::Appearance;
    switch (config.general.appearance.value_or(Appearance::System)) {
        case Appearance::Light: return false;
        case Appearance::Dark: return true;
        case Appearance::System: break;
    }
    return system_dark;
}

std::string App::field_text(TextFieldId id) const {
    auto it = text_fields.find(id);
    return it == text_fields.end() ? std::string() : it->second.text;
}

}  // namespace veltrana::settings
