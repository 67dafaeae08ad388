/*
 * Builds a settings row and, when the notice belongs to the given anchor, stacks its text under
 * that row in a column.
 */
#include "view/parts/rows.hpp"

namespace veltrana::settings::view::parts {

namespace layout = tessaline::layout;
using tessaline::Content;

Result<NodeId> row_with_notice(ui::FrameScene& f, const Look& look, RowSpec spec, std::string_view anchor,
                               const Notice& notice) {
    // notice.text is dereferenced only past this check. Elsewhere the plain row is returned
    // without a wrapping node.
    if (!notice.shown_at(anchor)) return row(f, look, std::move(spec));
    auto line = row(f, look, std::move(spec));
    if (!line) return line;
    auto message = info_text(f, look, *notice.text, look.m.accent_color);
    if (!message) return message;
    layout::Style s;
    s.flex_direction = layout::FlexDirection::Column;
    s.padding = {0, 0, 0, 10 * look.s};
    return f.scene.add_node(s, Content::none(), {*line, *message});
}

}  // namespace veltrana::settings::view::parts
