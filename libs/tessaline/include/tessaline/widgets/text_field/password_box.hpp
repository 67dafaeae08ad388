#pragma once
// The password box: a single-line text field that shows a bullet for every
// character. Its text never leaves it except through the caller's edit
// messages: the scene holds bullets only, the page search and the named
// elements never see it, copy and cut are refused, the system input method
// stays off, and a composition the state may still hold is not drawn.

#include <optional>
#include <string>

#include "tessaline/widgets/text_field/text_field.hpp"

namespace tessaline::text_field {

struct PasswordBoxOptions {
    const TextFieldState* state = nullptr;
    std::string placeholder;
    // Logical units; none: the layout decides.
    std::optional<float> width;
    bool disabled = false;
    // The text field's filled look (and its height), to match filled text
    // fields beside the box.
    bool filled = false;
};

Result<NodeId> password_box(ui::FrameScene& f, const PasswordBoxOptions& options, const widgets::UiMetrics& m,
                            std::string_view key, std::optional<ui::Message> submit, EditWrapper wrap);

}  // namespace tessaline::text_field
