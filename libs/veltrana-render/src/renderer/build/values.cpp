// Theme values resolved in a node's context: colours, fonts, text styles.

#include <algorithm>
#include <cmath>

#include "veltrana-render/renderer/build.hpp"

namespace veltrana::render::renderer {
namespace {

// In field order: size 16, line height 19, weight 400, family 0 and not italic. It stands in when
// a theme names a text style the renderer does not have.
constexpr TextMetrics fallback_metrics{16, 19, 400, 0, false};

}  // namespace

tessaline::Color resolve_color(const theme::ColorSpec& spec, const NodeContext& context, const Renderer& renderer) {
    // A spec is either a plain reference or a switch, so a null plain() is what makes the
    // dereference of switch_() below valid.
    if (const theme::ColorRef* plain = spec.plain()) return renderer.resolve_color(*plain);
    const theme::ColorSwitch& s = *spec.switch_();
    return renderer.resolve_color(context.matches(s.condition) ? s.then : s.otherwise);
}

// There is no node context here to test a condition against, so a switch yields its otherwise
// colour.
tessaline::Color section_color(const theme::ColorSpec& spec, const Renderer& renderer) {
    const theme::ColorRef* plain = spec.plain();
    return renderer.resolve_color(plain ? *plain : spec.switch_()->otherwise);
}

std::optional<TextMetrics> style_metrics(const Renderer& renderer, std::string_view name) {
    const auto e = renderer.text_style(name);
    if (!e) return std::nullopt;
    return TextMetrics{e->size, e->line_height, e->weight, e->family, e->italic};
}

std::optional<float> text_style_size(const Renderer& renderer, std::string_view name) {
    const auto e = renderer.text_style(name);
    if (!e) return std::nullopt;
    return e->size;
}

// Gives the ratio of the user's size to the theme's. Index and preedit follow the candidate ratio,
// which keeps their proportions: a user size of 20 against a theme candidate size of 16 gives
// 1.25, so an index style of 12 becomes 15.
float font_scale(const Renderer& renderer, std::string_view name) {
    std::optional<float> user;
    std::string_view theirs;
    if (name == "candidate" || name == "index" || name == "preedit") {
        user = renderer.candidate_size();
        theirs = "candidate";
    } else if (name == "annotation") {
        user = renderer.annotation_size();
        theirs = "annotation";
    } else {
        return 1;
    }
    const auto size = text_style_size(renderer, theirs);
    // Written as a negated comparison so that a NaN size is rejected along with zero and negative
    // ones.
    if (!user || !size || !(*size > 0)) return 1;
    const float factor = *user / *size;
    return std::isfinite(factor) ? factor : 1;
}

TextMetrics resolve_font(const Renderer& renderer, const theme::FontRef& font) {
    if (const std::string* name = font.named()) {
        TextMetrics m = style_metrics(renderer, *name).value_or(fallback_metrics);
        const float k = font_scale(renderer, *name);
        m.size *= k;
        m.line_height *= k;
        return m;
    }
    const theme::InlineFont& f = *font.inline_font();
    if (f.base) {
        TextMetrics m = style_metrics(renderer, *f.base).value_or(fallback_metrics);
        if (f.size) {
            const float old = m.size;
            m.size = *f.size;
            // Changing only the size keeps the base's line height ratio: a 16/20 base set to size
            // 24 gets 20 * 24 / 16 = 30. A base without a positive size has no ratio, so the new
            // size is used.
            if (f.line_height) m.line_height = *f.line_height;
            else m.line_height = old > 0 ? m.line_height * m.size / old : m.size;
        } else if (f.line_height) {
            m.line_height = *f.line_height;
        }
        if (f.weight) m.weight = *f.weight;
        if (f.style) m.italic = *f.style == theme::FontStyle::Italic;
        // The user's factor is applied after the overrides, so sizes written inline are scaled as
        // well.
        const float k = font_scale(renderer, *f.base);
        m.size *= k;
        m.line_height *= k;
        return m;
    }
    // A font without a base ignores the user's sizes. Its default line height keeps the 19 to 16
    // ratio, so size 32 gives 38.
    TextMetrics m;
    m.size = f.size.value_or(16);
    m.line_height = f.line_height.value_or(19 * m.size / 16);
    m.weight = f.weight.value_or(400);
    m.italic = f.style && *f.style == theme::FontStyle::Italic;
    return m;
}

float bounded_glyph_size(float pixels) {
    // The finite check is needed because clamp would pass NaN through; infinity also becomes 0,
    // not the maximum.
    return std::isfinite(pixels) ? std::clamp(pixels, 0.0f, max_glyph_pixels) : 0.0f;
}

tessaline::TextStyle text_style(const Renderer& renderer, const TextMetrics& metrics, tessaline::Color color,
                                float scale, std::optional<std::pair<float, tessaline::Color>> outline,
                                std::uint8_t decoration) {
    tessaline::TextStyle s;
    s.size = bounded_glyph_size(metrics.size * scale);
    // point_size leaves the scale out, while size and line_height include it.
    s.point_size = bounded_glyph_size(metrics.size);
    s.line_height = bounded_glyph_size(metrics.line_height * scale);
    s.color = color;
    s.gamma = renderer.resolve(renderer.theme().text.gamma);
    s.weight = metrics.weight;
    s.family = metrics.family;
    s.style = metrics.italic ? 1 : 0;
    s.decoration = decoration;
    if (outline && outline->first * scale > 0) {
        s.outline = {true, outline->first * scale, outline->second};
    }
    return s;
}

}  // namespace veltrana::render::renderer
