/*
 * Turns a node's content into canvas calls: a visit over the content variant picks the drawing for
 * a box, text, spans or an icon, and content of another kind draws nothing. A similar visit makes
 * a recoloured copy, which painting uses while a transition carries a colour. The outset variant
 * serves shadow shapes and differs for boxes alone; other content is drawn there at its plain
 * size.
 */
#include "tessaline/scene/draw.hpp"

#include <type_traits>

namespace tessaline {

Content Content::recolor(Color c) const {
    Content copy = *this;
    std::visit(
        [&](auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, BoxContent>) {
                v = scene::draw::recolor(v, c);
            } else if constexpr (std::is_same_v<T, Text> || std::is_same_v<T, Spans>) {
                v.style.color = c;
            } else if constexpr (std::is_same_v<T, IconContent>) {
                v.color = c;
            }
        },
        copy.value);
    return copy;
}

namespace scene::draw {

void draw_content(Canvas& canvas, Fonts& fonts, const Content& content, Rect rect) {
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, BoxContent>) {
                draw_box(canvas, rect, v);
            } else if constexpr (std::is_same_v<T, Content::Text>) {
                // Wrapping wins when both flags are set: such text is never shortened.
                if (v.style.wrap) {
                    fonts.draw_text(canvas, v.text, v.style, rect.x, rect.y, rect.width + 0.5f);
                } else if (v.style.ellipsize) {
                    std::string shortened = text::ellipsize(fonts, v.text, v.style, rect.width);
                    fonts.draw_text(canvas, shortened, v.style, rect.x, rect.y);
                } else {
                    fonts.draw_text(canvas, v.text, v.style, rect.x, rect.y);
                }
            } else if constexpr (std::is_same_v<T, Content::Spans>) {
                std::optional<float> wrap;
                if (v.style.wrap) wrap = rect.width + 0.5f;
                fonts.draw_text(canvas, v.text, v.style, rect.x, rect.y, wrap, v.spans);
            } else if constexpr (std::is_same_v<T, Content::IconContent>) {
                // The icon is a square at the left edge, centred in height: size 24 in a rectangle
                // 40 high at y 10 starts at 10 + 8 = 18.
                if (v.icon) v.icon->paint(canvas, rect.x, rect.y + (rect.height - v.size) / 2, v.size, v.color);
            }
        },
        content.value);
}

void draw_content_outset(Canvas& canvas, Fonts& fonts, const Content& content, Rect rect, float outset) {
    if (const auto* box = std::get_if<BoxContent>(&content.value)) {
        draw_box_outset(canvas, rect, *box, outset);
        return;
    }
    draw_content(canvas, fonts, content, rect);
}

}  // namespace scene::draw
}  // namespace tessaline
