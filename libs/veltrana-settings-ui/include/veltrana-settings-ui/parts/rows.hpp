#pragma once
// The smallest parts of a settings page: text leaves, the wrapping
// information line, the focus ring, the search spot, and the settings row
// (title, information line, badge, tip, controls).

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessaline/image/svg.hpp"
#include "tessaline/interact/frame.hpp"
#include "veltrana-settings-ui/parts/look.hpp"

namespace veltrana::settings_ui::parts {

using tessaline::Color;
using tessaline::NodeId;
using tessaline::Result;
namespace ui = tessaline::ui;

// A node's result or, on failure, the toolkit error returned from the caller.
#define VIEW_TRY_NODE(name, expr) \
    auto name = (expr);           \
    if (!name) return veltrana::base::err(name.error())

// A box filled with one colour, corners of `radius` pixels, an optional border.
tessaline::BoxContent solid(Color c, float radius, std::optional<tessaline::Border> border = std::nullopt);

// Lengths for the layout: n units at the look's scale.
tessaline::layout::Dimension units(const Look& look, float n);

// A text leaf that does not wrap: `size` units, line height round(size x 21 / 15) units.
Result<NodeId> text(ui::FrameScene& f, const Look& look, std::string text, float size, std::uint16_t weight,
                    Color color);
// The same text leaf wrapping inside its parent instead of widening it.
Result<NodeId> wrapping_text(ui::FrameScene& f, const Look& look, std::string text, float size, std::uint16_t weight,
                             Color color);
// A wrapping information line of 12.5 units, muted unless a colour is given.
Result<NodeId> info_text(ui::FrameScene& f, const Look& look, std::string text, std::optional<Color> color = {});
// The focus ring for a control whose corners have `radius` pixels.
// A picture `height` units high in its own proportions (none for a picture
// without height), never shrunk by its row.
Result<NodeId> emblem(ui::FrameScene& f, const Look& look, std::shared_ptr<const tessaline::SvgImage> picture,
                      float height);
Result<NodeId> indicator(ui::FrameScene& f, const Look& look, float radius);
// The highlight behind an element the page search points at, `v` units
// inside at top and bottom and `h` units outside at the sides (negative
// values the other way); fully transparent unless `key` is the spot target.
Result<NodeId> search_spot(ui::FrameScene& f, const Look& look, ui::WidgetKey key, float v, float h);

struct RowSpec {
    std::optional<NodeId> under_info;
    std::optional<NodeId> control;
    std::optional<NodeId> below;
    std::vector<NodeId> extra_controls;
    std::string title;
    std::vector<std::string> search_words;
    std::optional<std::string> info;
    std::optional<std::string> badge;
    std::optional<std::string> tip;
    bool stacked = false;
    // The tip's own click, in place of the documentation link the frame's
    // hook would give the title.
    std::optional<ui::Message> tip_message;
};

// The key of the row with this title: ("row", title).
ui::WidgetKey row_key(const ui::FrameScene& f, std::string_view title);
Result<NodeId> row(ui::FrameScene& f, const Look& look, RowSpec spec);

// A row of nodes `gap` units apart, items centred.
Result<NodeId> gap_row(ui::FrameScene& f, const Look& look, float gap, const std::vector<NodeId>& children);
// A column of nodes `gap` units apart.
Result<NodeId> column(ui::FrameScene& f, const Look& look, float gap, const std::vector<NodeId>& children);

}  // namespace veltrana::settings_ui::parts

