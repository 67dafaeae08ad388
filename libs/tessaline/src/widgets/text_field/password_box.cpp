#include "tessaline/widgets/text_field/password_box.hpp"

namespace tessaline::text_field {

Result<NodeId> password_box(ui::FrameScene& f, const PasswordBoxOptions& o, const widgets::UiMetrics& m,
                            std::string_view key, std::optional<ui::Message> submit, EditWrapper wrap) {
    // The flow draws a composition as typed, so a secret one is left out.
    TextFieldState shown = o.state ? *o.state : TextFieldState{};
    shown.preedit.clear();
    shown.multiline = false;
    TextFieldOptions fo;
    fo.state = &shown;
    fo.placeholder = o.placeholder;
    fo.width = o.width;
    fo.disabled = o.disabled;
    fo.filled = o.filled;
    fo.secret = true;
    return text_field(f, fo, m, key, std::nullopt, std::move(submit), std::nullopt, std::move(wrap));
}

}  // namespace tessaline::text_field
