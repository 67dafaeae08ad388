#pragma once
// What the panel's pieces share: the message a press on the panel sends,
// the keys the host looks elements up by, and the panel's text style.

#include <string>
#include <utility>

#include "clipboard_app/app.hpp"
#include "tessaline/interact/frame.hpp"
#include "tessaline/widgets/metrics.hpp"
#include "tessaline/widgets/text_field/edit.hpp"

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

inline tessaline::ui::WidgetKey card_key(const std::string& id) {
    return tessaline::ui::key::Builder(0).text("card").text(id).finish();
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

// Ends the building function with the first error of adding a node.
#define TRY_NODE(var, expr)      \
    auto var = (expr);           \
    if (!var) return var

}  // namespace veltrana::clipboard_app::view
