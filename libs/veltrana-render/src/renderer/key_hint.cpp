/*
 * Renders a keyboard hint as rows of key boxes and returns the image as a frame. render_key_hint
 * works out one scale and one key size for the whole keyboard, places the keys, checks the total
 * size, then lays the scene out and draws it. A key with roots goes to root_key_node, any other to
 * plain_key_node; both take their colours from key_colors and finish in key_box, which needs the
 * child ids and so comes last. The first error ends the work and drops the local scene with it.
 */
#include "veltrana-render/renderer/key_hint.hpp"

#include <algorithm>
#include <cmath>

#include "veltrana-render/renderer/icons.hpp"

namespace veltrana::render::renderer {
namespace key_hint {
namespace {

using tessaline::Content;
using tessaline::NodeId;
using tessaline::layout::Dimension;
using tessaline::layout::Style;

tessaline::Result<NodeId> add_text(tessaline::Scene& scene, const std::string& text, const KeyHintContext& c,
                                   const TextMetrics& metrics, tessaline::Color color, Style style) {
    return scene.add_node(std::move(style), Content::text(text, text_style(c.renderer, metrics, color, c.scale)), {});
}

// Lengths handed to the layout are scaled pixels: at scale 2 this margin is 8.
float margin(const KeyHintContext& c) { return 4 * c.scale; }
float label_line(const KeyHintContext& c) { return c.label_font.line_height * c.scale; }

tessaline::Result<NodeId> key_box(tessaline::Scene& scene, const KeyHintContext& c, const KeyColors& colors, float x,
                                  float y, const std::vector<NodeId>& children) {
    const theme::KeyboardSpec& spec = c.renderer.theme().keyboard;
    return scene.add_node(placed_style(x, std::nullopt, y, std::pair{c.width, c.height}),
                          solid_box(colors.fill, spec.key_radius * c.scale), children);
}

}  // namespace

// The colours stand in the order fill, text, initial, label. Pressed and Dimmed use one colour for
// the three kinds of text, and Dimmed keeps the normal fill; Next changes only the fill and the
// label colour.
KeyColors key_colors(const KeyState& state, const KeyHintContext& context) {
    const theme::KeyboardSpec& k = context.renderer.theme().keyboard;
    auto c = [&](const theme::ColorRef& ref) { return context.renderer.resolve_color(ref); };
    if (std::holds_alternative<KeyState::Pressed>(state.value))
        return {c(k.pressed_fill), c(k.pressed_text), c(k.pressed_text), c(k.pressed_text)};
    if (std::holds_alternative<KeyState::Next>(state.value))
        return {c(k.next_fill), c(k.key_text), c(k.initial), c(k.next_text)};
    if (std::holds_alternative<KeyState::Dimmed>(state.value))
        return {c(k.key_fill), c(k.dimmed_text), c(k.dimmed_text), c(k.dimmed_text)};
    return {c(k.key_fill), c(k.key_text), c(k.initial), c(k.label)};
}

tessaline::Result<NodeId> plain_key_node(tessaline::Scene& scene, const KeyHintKey& key, const KeyHintContext& c,
                                         float x, float y) {
    const KeyColors colors = key_colors(key.state, c);
    const float m = margin(c);
    std::vector<NodeId> children;
    auto name = add_text(scene, key.key, c, c.key_font, colors.text, placed_style(m, std::nullopt, m, std::nullopt));
    if (!name) return name;
    children.push_back(*name);
    if (key.initial) {
        auto id = add_text(scene, *key.initial, c, c.label_font, colors.initial,
                           placed_style(std::nullopt, m, m, std::nullopt));
        if (!id) return id;
        children.push_back(*id);
    }
    // A key in the Next state shows that state's text in place of its labels. The vector is
    // declared out here so that the pointer to it stays valid through the loop.
    std::vector<std::string> next;
    const std::vector<std::string>* labels = &key.labels;
    if (const auto* n = std::get_if<KeyState::Next>(&key.state.value)) {
        next = {n->text};
        labels = &next;
    }
    const float k = static_cast<float>(labels->size());
    for (std::size_t j = 0; j < labels->size(); ++j) {
        const float top = c.height - m - (k - static_cast<float>(j)) * label_line(c);
        auto id = add_text(scene, (*labels)[j], c, c.label_font, colors.label,
                           placed_style(m, std::nullopt, top, std::nullopt));
        if (!id) return id;
        children.push_back(*id);
    }
    return key_box(scene, c, colors, x, y, children);
}

tessaline::Result<NodeId> root_key_node(tessaline::Scene& scene, const KeyHintKey& key, const KeyHintContext& c,
                                        float x, float y) {
    const KeyColors colors = key_colors(key.state, c);
    const float m = margin(c), l = label_line(c);
    // Four roots to a row, rounded up: 5 roots give 8 / 4 = 2 rows. The minimum of 1 keeps the
    // next line from dividing by zero.
    const std::size_t rows = std::max<std::size_t>((key.roots.size() + 3) / 4, 1);
    const float cell = std::fmin((c.width - 2 * m) * 0.25f, ((c.height - 2 * m) - l) / static_cast<float>(rows));
    // cell already carries the scale, so it is divided out for the comparison with the unscaled
    // font size, and the result is scaled once.
    const float glyph = bounded_glyph_size(c.scale * std::fmin(c.root_font.size, (cell / c.scale) * 0.88f));
    std::vector<NodeId> children;
    for (std::size_t i = 0; i < key.roots.size(); ++i) {
        Style g;
        g.size = {Dimension::length(glyph), Dimension::length(glyph)};
        auto icon = scene.add_node(g, Content::icon(std::make_shared<icons::RootIcon>(key.roots[i]), glyph, colors.label),
                                   {});
        if (!icon) return icon;
        // A holder of the cell's size centres the glyph. Root 5 lands in column 1 of row 1,
        // counting from 0.
        Style holder = placed_style(m + static_cast<float>(i % 4) * cell, std::nullopt,
                                    m + static_cast<float>(i / 4) * cell, std::pair{cell, cell});
        holder.align_items = tessaline::layout::Align::Center;
        holder.justify_content = tessaline::layout::Distribute::Center;
        auto id = scene.add_node(holder, Content::none(), {*icon});
        if (!id) return id;
        children.push_back(*id);
    }
    // The name and the initial share the line reserved at the bottom.
    const float top = c.height - m - l;
    auto name = add_text(scene, key.key, c, c.label_font, colors.text, placed_style(m, std::nullopt, top, std::nullopt));
    if (!name) return name;
    children.push_back(*name);
    if (key.initial) {
        auto id = add_text(scene, *key.initial, c, c.label_font, colors.initial,
                           placed_style(std::nullopt, m, top, std::nullopt));
        if (!id) return id;
        children.push_back(*id);
    }
    return key_box(scene, c, colors, x, y, children);
}

}  // namespace key_hint

tessaline::Result<RenderedFrame> render_key_hint(RenderedWindow& window,
                                                 const std::vector<std::vector<KeyHintKey>>& rows,
                                                 const Renderer& renderer, float dpi_scale, float size_factor) {
    dpi_scale = bounded_scale(dpi_scale);
    float ratio = 1;
    // A candidate size set on the renderer resizes the keyboard in proportion: 24 against an own
    // size of 16 gives 1.5. If either size is absent, or the own size is 0, the ratio stays 1.
    if (const auto own = text_style_size(renderer, "candidate"); renderer.candidate_size() && own && *own > 0)
        ratio = *renderer.candidate_size() / *own;
    // Bounded again because the product can leave the range that dpi_scale was held to.
    const float s = bounded_scale(((ratio * dpi_scale) * 1.3f) * size_factor);

    // The ratio already carries the candidate size into s, so this copy is made without size
    // overrides; keeping them would count that size twice.
    const Renderer r = renderer.with_font_sizes(std::nullopt, std::nullopt);
    window.use_families(r);
    const theme::KeyboardSpec& spec = r.theme().keyboard;
    // One key with roots switches the whole keyboard to the root key size, so the columns keep an
    // even pitch.
    const bool with_roots = std::any_of(rows.begin(), rows.end(), [](const auto& row) {
        return std::any_of(row.begin(), row.end(), [](const KeyHintKey& k) { return !k.roots.empty(); });
    });
    key_hint::KeyHintContext c{r,
                               s,
                               resolve_font(r, spec.key_font),
                               resolve_font(r, spec.label_font),
                               resolve_font(r, spec.root_font),
                               (with_roots ? spec.root_key_width : spec.key_width) * s,
                               (with_roots ? spec.root_key_height : spec.key_height) * s};
    const float g = spec.gap * s, p = spec.padding * s;

    tessaline::Scene scene;
    std::vector<tessaline::NodeId> keys;
    float right = 0;
    for (std::size_t ri = 0; ri < rows.size(); ++ri) {
        // Rows 1 and 2 are shifted by 0.3 and 0.8 of a key width. With width 50, gap 6 and padding
        // 10, key 2 of row 1 sits at 2 * 56 + 15 + 10 = 137.
        const float stagger = ri == 0 ? 0.0f : ri == 1 ? 0.3f : ri == 2 ? 0.8f : 0.0f;
        for (std::size_t i = 0; i < rows[ri].size(); ++i) {
            const float x = static_cast<float>(i) * (c.width + g) + (stagger * c.width + p);
            const float y = static_cast<float>(ri) * (c.height + g) + p;
            const KeyHintKey& key = rows[ri][i];
            auto id = key.roots.empty() ? key_hint::plain_key_node(scene, key, c, x, y)
                                        : key_hint::root_key_node(scene, key, c, x, y);
            if (!id) return base::err(id.error());
            keys.push_back(*id);
            right = std::fmax(right, x + c.width);
        }
    }
    const float n = static_cast<float>(rows.size());
    const float width = std::ceil(right + p);
    // fmax keeps the gap count at 0 when there are no rows. Three rows of 50 with gap 6 and
    // padding 10 come to 12 + 150 + 20 = 182.
    const float height = std::ceil(std::fmax(n - 1, 0.0f) * g + (n * c.height + 2 * p));

    if (auto fits = check_window_size(width, height, window.work_area_or_default()); !fits)
        return base::err(fits.error());
    tessaline::layout::Style root_style;
    root_style.size = {tessaline::layout::Dimension::length(width), tessaline::layout::Dimension::length(height)};
    auto root = scene.add_node(root_style, solid_box(r.resolve_color(spec.background), spec.radius * s), keys);
    if (!root) return base::err(root.error());
    scene.set_shadows(*root, section_shadows(spec.effects, r, s));
    auto size = scene.compute_layout(*root, window.fonts);
    if (!size) return base::err(size.error());
    // The lengths in the scene already include s, so the image is given the display scale alone.
    auto image = tessaline::Scene::render_node_image(window.fonts, scene, *root, width, height, dpi_scale);
    if (!image) return base::err(image.error());
    return frame_of_image(*image);
}

}  // namespace veltrana::render::renderer
