#pragma once
// An editable text field for the frame: the text flowed by the toolkit's
// text flow, a caret that blinks with the interaction's phase, the input
// method's composition at the caret, and handlers that turn keys, text and
// pointer presses into the caller's edit messages. The state lives with the
// application (TextFieldState); the field keeps none between frames.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "tessaline/interact/frame.hpp"
#include "tessaline/widgets/metrics.hpp"
#include "tessaline/widgets/text_field/edit.hpp"

namespace tessaline::text_field {

struct TextFieldOptions {
    std::optional<std::uint64_t> max_rows;
    // Logical units; none: the layout decides.
    std::optional<float> width;
    const TextFieldState* state = nullptr;
    std::string placeholder;
    std::uint64_t rows = 3;
    bool secret = false;
    bool filled = false;
    bool disabled = false;
    // The field takes the focus when nothing has it (the element's
    // autofocus flag, the first such element winning).
    bool autofocus = false;
    // Drawn before the text, 13 x 13 units, in the muted text colour.
    std::shared_ptr<const Icon> icon;
};

using EditWrapper = std::function<ui::Message(TextEdit)>;

// The key handler: which keys become edits, submit or cancel.
ui::Handler<const ui::KeyInput&> key_adapter(std::optional<ui::Message> submit, std::optional<ui::Message> cancel,
                                             bool multiline, bool secret, EditWrapper wrap);

Result<NodeId> text_field(ui::FrameScene& f, const TextFieldOptions& options, const widgets::UiMetrics& m,
                          std::string_view key, std::optional<std::uint64_t> index,
                          std::optional<ui::Message> submit, std::optional<ui::Message> cancel, EditWrapper wrap);

}  // namespace tessaline::text_field
