#pragma once
// What the panel's pieces share: the message a press on the panel sends,
// the keys the host looks elements up by, and the panel's text style.

#include <string>
#include <string_view>
#include <utility>

#include "clipboard_app/app.hpp"
#include "tessaline/interact/frame.hpp"
#include "tessaline/widgets/metrics.hpp"
#include "tessaline/widgets/text_field/edit.hpp"
#include "tessaline/widgets/text_field/text_field.hpp"

namespace veltrana::clipboard_app::view {

// What a press on the panel means to the App, or to the view's own fields.
struct ViewMessage {
    enum class Kind { App, SearchEdit, EditorEdit, NameEdit, AddressEdit, CodeEdit };
    Kind kind = Kind::App;
    Message app{message::CloseMenu{}};
    tessaline::text_field::TextEdit edit;
};

inline tessaline::ui::Message to_app(Message m) {
    return tessaline::ui::Message::of(ViewMessage{ViewMessage::Kind::App, std::move(m), {}});
}

// The edits of one of the view's own fields, as a message to the view.
inline tessaline::text_field::EditWrapper edits(ViewMessage::Kind kind) {
    return [kind](tessaline::text_field::TextEdit e) {
        return tessaline::ui::Message::of(ViewMessage{kind, message::CloseMenu{}, std::move(e)});
    };
}

inline tessaline::ui::WidgetKey card_key(const std::string& id) {
    return tessaline::ui::key::Builder(0).text("row").text(id).finish();
}
inline tessaline::ui::WidgetKey root_key() { return tessaline::ui::key::Builder(0).text("root").finish(); }

// The panel's text at `size` points.
inline tessaline::TextStyle text_style(const tessaline::widgets::UiMetrics& m, float size, std::uint16_t weight,
                                       tessaline::Color color) {
    tessaline::TextStyle style;
    style.size = size * m.scale;
    style.point_size = size;
    style.line_height = m.line_height_for(size);
    style.color = color;
    style.weight = weight;
    style.family = m.family;
    return style;
}

// The panel's small buttons: the label's size, and a button's width for a
// label `label_width` pixels wide.
inline constexpr float panel_button_size = 13;
float panel_button_width(float label_width, const tessaline::widgets::UiMetrics& m);
// A small button of the panel, keyed `key`; a primary one in the accent.
tessaline::Result<tessaline::NodeId> panel_button(tessaline::ui::FrameScene& f, const tessaline::widgets::UiMetrics& m,
                                                  std::string_view key, std::string label, tessaline::ui::Message click,
                                                  bool primary);

// Ends the building function with the first error of adding a node.
#define TRY_NODE(var, expr)      \
    auto var = (expr);           \
    if (!var) return var

}  // namespace veltrana::clipboard_app::view
