#pragma once
// A ready-made popup list for Scene::add_popup_list: a rounded, bordered
// panel with a drop shadow holding one text row per item, one of which may
// be highlighted. The caller lays the scene out and paints it as usual.

#include <cstdint>
#include <string>
#include <vector>

#include "tessaline/color.hpp"
#include "tessaline/scene/scene.hpp"

namespace tessaline {

struct PopupListRequest {
    // Whether any row is highlighted; then the row at `selected`, if any.
    bool highlight = false;
    std::uint64_t selected = 0;
    std::vector<std::string> items;
};

// Theme values, unscaled: every length is multiplied by `scale`.
struct PopupListStyle {
    float size = 16;
    float line_height = 19;
    // Index into the family table and 0 normal, 1 italic, 2 oblique.
    std::uint16_t family = 0;
    std::uint8_t style = 0;
    float scale = 1;
    Color text_color;
    Color background;
    Color border_color;
    Color highlight_color;
    Color shadow_color;
    float gamma = 1;
    float radius = 0;
};

struct PopupList {
    // The panel, which the caller places; no parent is given to it.
    NodeId container;
    // In item order.
    std::vector<NodeId> rows;
};

}  // namespace tessaline
