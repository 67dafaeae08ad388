/*
 * Builds the scene nodes that pages are put together from and picks the option a code-table menu
 * marks as chosen. The node builders work from the inside out: children are added to the scene
 * first, and their ids are then handed to the parent node. Widget keys come from the frame's seed
 * and the visible text, so the same text used twice in one frame gives the same key. The two menu
 * functions share one search and differ only in how they read an option's name.
 */
#include "view/parts/sections.hpp"

#include <algorithm>

#include "library/library.hpp"
#include "veltrana-base/text/trim.hpp"
#include "view/parts/rows.hpp"

namespace veltrana::settings::view::parts {

namespace layout = tessaline::layout;
using tessaline::Content;

Result<NodeId> section(ui::FrameScene& f, const Look& look, std::string heading) {
    // The key is made before the heading is moved away below; the spot behind the text and the
    // interactive entry both use it.
    const ui::WidgetKey key = ui::key::derive(f.seed, "section", heading);
    // The spot reaches a little beyond the text so the mark reads as a band.
    VIEW_TRY_NODE(spot, search_spot(f, look, key, 5, 4));
    VIEW_TRY_NODE(label, text(f, look, heading, look.m.info_text_size + 1, 600, look.m.muted_text_color));
    layout::Style s;
    s.margin.top = units(look, 8);
    s.padding = {4 * look.s, 4 * look.s, 0, 0};
    VIEW_TRY_NODE(node, f.scene.add_node(s, Content::none(), {*spot, *label}));
    f.register_element(*node, std::move(heading), std::nullopt, {}, {});
    // No handler is set, but the entry ties the key to the node: build_search_index looks for the
    // interactive with the element's node to learn which key a hit should mark.
    f.add_interactive(key, *node, ui::Interactive{});
    return node;
}

Result<NodeId> card(ui::FrameScene& f, const Look& look, const std::vector<NodeId>& children) {
    std::vector<NodeId> items;
    // With no rows, 2 * 0 - 1 would wrap round to the largest size_t and reserve would throw;
    // three rows reserve 5.
    items.reserve(children.empty() ? 0 : 2 * children.size() - 1);
    for (std::size_t i = 0; i < children.size(); ++i) {
        if (i > 0) {
            layout::Style line;
            line.size.height = units(look, 1);
            // Keeps the line at its full height when the column is short of room.
            line.flex_shrink = 0;
            VIEW_TRY_NODE(rule, f.scene.add_node(line, Content::box(solid(look.m.border_color, 0)), {}));
            items.push_back(*rule);
        }
        items.push_back(children[i]);
    }
    layout::Style s;
    s.flex_direction = layout::FlexDirection::Column;
    s.padding = {16 * look.s, 16 * look.s, 0, 0};
    tessaline::BoxContent box = solid(look.card_fill(), 1.5f * look.m.corner_radius * look.s);
    box.border = tessaline::Border{look.s, look.m.border_color};
    return f.scene.add_node(s, Content::box(std::move(box)), items);
}

Result<NodeId> action_buttons(ui::FrameScene& f, const Look& look,
                              const std::vector<std::pair<std::string, Action>>& buttons, const Messages& messages) {
    std::vector<NodeId> nodes;
    nodes.reserve(buttons.size());
    for (const auto& [label, action] : buttons) {
        VIEW_TRY_NODE(b, controls::button(f, look, {label, false, false}, ui::key::derive(f.seed, "action", label),
                                          messages.run_action(action)));
        nodes.push_back(*b);
    }
    layout::Style s;
    s.gap = {8 * look.s, 8 * look.s};
    s.align_items = layout::Align::Center;
    return f.scene.add_node(s, Content::none(), nodes);
}

namespace {

template <class Name>
std::optional<std::string> pick(std::string_view configured, std::span<const std::string> skip, std::size_t count,
                                const Name& name) {
    // The configured name wins even when it is on the skip list, which only limits the fallback.
    // With options a, b and skip list {a}, " a " gives a, while an empty or unknown name gives b.
    const std::string_view wanted = base::text::trim(configured);
    if (!wanted.empty()) {
        for (std::size_t i = 0; i < count; ++i) {
            if (name(i) == wanted) return std::string(name(i));
        }
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (std::find(skip.begin(), skip.end(), name(i)) == skip.end()) return std::string(name(i));
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> pick_code_table(std::string_view configured, std::span<const std::string> skip,
                                           std::span<const std::string> options) {
    // The lambda hands out views into the options, and pick copies the chosen one, so the result
    // doesn't depend on the span afterwards.
    return pick(configured, skip, options.size(), [&](std::size_t i) -> std::string_view { return options[i]; });
}

std::optional<std::string> pick_code_table(
    std::string_view configured, std::span<const std::string> skip,
    std::span<const std::reference_wrapper<const library::LibraryEntry>> options) {
    // Entries are matched by id, and the id is what comes back.
    return pick(configured, skip, options.size(),
                [&](std::size_t i) -> std::string_view { return options[i].get().id; });
}

}  // namespace veltrana::settings::view::parts
