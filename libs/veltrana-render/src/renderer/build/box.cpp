// Layout boxes, opacity, shadows and motion of theme nodes.

#include <algorithm>
#include <cmath>

#include "tessaline/scene/paint.hpp"
#include "veltrana-render/renderer/build.hpp"

namespace veltrana::render::renderer {
namespace {

using tessaline::layout::Dimension;

// Theme durations in milliseconds become clock durations: a non-finite or
// negative one is 0, and none runs longer than ten minutes (a theme's 1e30
// would not fit the clock).
constexpr float max_duration_ms = 600'000;
tessaline::Duration duration_ms(float ms, float minimum) {
    // The fallback is `minimum`, which is 1 for animations and 0 for transitions, so NaN or -5
    // becomes 1 in the first case and 0 in the second. The clamp must come before lround, whose
    // result is unspecified for a value that does not fit a long.
    float v = std::isfinite(ms) ? ms : minimum;
    v = std::clamp(v, minimum, max_duration_ms);
    return tessaline::Duration::from_millis(static_cast<std::uint64_t>(std::lround(v)));
}

// Keyframe values move and scale a node's layer image, which is a bitmap:
// non-finite values are left out and the rest kept within reach.
std::optional<float> bounded(std::optional<float> v, float limit) {
    // An absent value and a non-finite one both come out as absent. The limit holds on both sides
    // of zero: with a limit of 8, 1e30 gives 8 and -20 gives -8.
    if (!v || !std::isfinite(*v)) return std::nullopt;
    return std::clamp(*v, -limit, limit);
}
constexpr float max_keyframe_offset = 4096;
constexpr float max_keyframe_scale = 8;

tessaline::Easing easing_of(const theme::Easing& e) {
    using K = theme::Easing::Kind;
    using TK = tessaline::Easing::Kind;
    switch (e.kind) {
        case K::Linear: return tessaline::Easing::linear();
        case K::Ease: return tessaline::Easing::named(TK::Ease);
        case K::EaseIn: return tessaline::Easing::named(TK::EaseIn);
        case K::EaseOut: return tessaline::Easing::named(TK::EaseOut);
        case K::EaseInOut: return tessaline::Easing::named(TK::EaseInOut);
        case K::CubicBezier: return tessaline::Easing::cubic_bezier(e.points[0], e.points[1], e.points[2], e.points[3]);
    }
    // Reached only by a Kind that has no case above; it then runs linearly.
    return tessaline::Easing::linear();
}

// Presence decides, not the value: an override of 0 still beats the node's own 50. The result
// refers to one of the two arguments, so it must be copied before that one goes away.
template <class T>
const std::optional<T>& pick(const std::optional<T>& over, const std::optional<T>& own) {
    return over ? over : own;
}

Dimension length_or(const theme::Length& l, float scale, Dimension when_auto) {
    return l.is_auto() ? when_auto : Dimension::length(l.value * scale);
}

}  // namespace

tessaline::Content solid_box(tessaline::Color color, float radius) {
    tessaline::BoxContent b;
    b.fill.value = tessaline::Fill::Solid{color};
    b.radius = radius;
    return tessaline::Content::box(std::move(b));
}

// The numbers go in as final pixels, since no scale is applied here, unlike in style_from_box. An
// edge or size left out keeps the layout style's default.
tessaline::layout::Style placed_style(std::optional<float> left, std::optional<float> right, std::optional<float> top,
                                      std::optional<std::pair<float, float>> size) {
    tessaline::layout::Style s;
    s.position = tessaline::layout::Position::Absolute;
    if (left) s.inset.left = Dimension::length(*left);
    if (right) s.inset.right = Dimension::length(*right);
    if (top) s.inset.top = Dimension::length(*top);
    if (size) s.size = {Dimension::length(size->first), Dimension::length(size->second)};
    return s;
}

// Each optional field is replaced whole: an override margin replaces all four sides, and an
// override effects list, even an empty one, takes the place of the node's own list. The result
// starts from a default BoxSpec, so a field added to that type is lost in the merge until it is
// listed here.
theme::BoxSpec merge_override(const theme::BoxSpec& own, const theme::BoxSpec& over) {
    theme::BoxSpec m;
    m.margin = pick(over.margin, own.margin);
    m.padding = pick(over.padding, own.padding);
    m.inset = pick(over.inset, own.inset);
    m.gap = pick(over.gap, own.gap);
    m.width = pick(over.width, own.width);
    m.height = pick(over.height, own.height);
    m.min_width = pick(over.min_width, own.min_width);
    m.opacity = pick(over.opacity, own.opacity);
    m.align_self = pick(over.align_self, own.align_self);
    m.effects = pick(over.effects, own.effects);
    // Either side can switch these two flags on, but an override cannot switch off what the node
    // itself sets.
    m.position_absolute = own.position_absolute || over.position_absolute;
    m.span_row = own.span_row || over.span_row;
    return m;
}

// Covers the layout part of a box only. Opacity and effects need a scene node and are applied
// after it exists, and span_row is read by table_rows. Lengths are multiplied by scale, so a width
// of 40 at scale 1.5 becomes 60; a field that is absent keeps the layout default.
tessaline::layout::Style style_from_box(const theme::BoxSpec& box, float scale) {
    tessaline::layout::Style s;
    if (box.margin) {
        s.margin.top = length_or(box.margin->top, scale, Dimension::auto_());
        s.margin.right = length_or(box.margin->right, scale, Dimension::auto_());
        s.margin.bottom = length_or(box.margin->bottom, scale, Dimension::auto_());
        s.margin.left = length_or(box.margin->left, scale, Dimension::auto_());
    }
    if (box.padding) {
        // For padding "auto" counts as 0, whereas margin and inset hand it on to the layout.
        auto px = [&](const theme::Length& l) { return l.is_auto() ? 0.0f : l.value * scale; };
        s.padding.top = px(box.padding->top);
        s.padding.right = px(box.padding->right);
        s.padding.bottom = px(box.padding->bottom);
        s.padding.left = px(box.padding->left);
    }
    if (box.inset) {
        s.inset.top = length_or(box.inset->top, scale, Dimension::auto_());
        s.inset.right = length_or(box.inset->right, scale, Dimension::auto_());
        s.inset.bottom = length_or(box.inset->bottom, scale, Dimension::auto_());
        s.inset.left = length_or(box.inset->left, scale, Dimension::auto_());
    }
    if (box.gap) s.gap = {*box.gap * scale, *box.gap * scale};
    if (box.width) s.size.width = Dimension::length(*box.width * scale);
    if (box.height) s.size.height = Dimension::length(*box.height * scale);
    if (box.min_width) s.min_size.width = Dimension::length(*box.min_width * scale);
    if (box.position_absolute) s.position = tessaline::layout::Position::Absolute;
    if (box.align_self) {
        using A = tessaline::layout::Align;
        switch (*box.align_self) {
            case theme::AlignSelf::Start: s.align_self = A::Start; break;
            case theme::AlignSelf::End: s.align_self = A::End; break;
            case theme::AlignSelf::Center: s.align_self = A::Center; break;
            case theme::AlignSelf::Stretch: s.align_self = A::Stretch; break;
        }
    }
    return s;
}

namespace {

template <class ColorOf>
std::vector<tessaline::Shadow> convert_shadows(const std::vector<theme::EffectSpec>& effects, float scale,
                                               ColorOf color_of) {
    std::vector<tessaline::Shadow> shadows;
    shadows.reserve(effects.size());
    for (const theme::EffectSpec& e : effects) {
        tessaline::Shadow s;
        // Scaling comes before the bounding below, so the bounds apply to scaled pixels.
        s.offset_x = e.shadow.x * scale;
        s.offset_y = e.shadow.y * scale;
        s.blur = e.shadow.blur * scale;
        s.spread = e.shadow.spread * scale;
        s.color = color_of(e.shadow.color);
        s.inset = e.kind == theme::EffectSpec::Kind::InnerShadow;
        // Bounded here already, so a blur of 1e30 never reaches a bitmap.
        shadows.push_back(tessaline::scene::paint::bounded_shadow(s));
    }
    return shadows;
}

}  // namespace

// Colours are resolved in the node's context, so a colour switch can depend on it; section_shadows
// does the same conversion for effects that have no node context.
std::vector<tessaline::Shadow> shadows_of(const std::vector<theme::EffectSpec>& effects, const NodeContext& context,
                                          const Renderer& renderer, float scale) {
    return convert_shadows(effects, scale,
                           [&](const theme::ColorSpec& c) { return resolve_color(c, context, renderer); });
}

std::vector<tessaline::Shadow> section_shadows(const std::vector<theme::EffectSpec>& effects, const Renderer& renderer,
                                               float scale) {
    return convert_shadows(effects, scale, [&](const theme::ColorSpec& c) { return section_color(c, renderer); });
}

// The node must already be in the scene, since both settings are made by id. An opacity of 1 or
// more is not set at all, nor is NaN, which fails the comparison.
void finish_box(BuildState& state, tessaline::NodeId id, const theme::BoxSpec& box, const NodeContext& context) {
    if (box.opacity && *box.opacity < 1) state.scene.set_opacity(id, *box.opacity);
    if (box.effects) state.scene.set_shadows(id, shadows_of(*box.effects, context, state.renderer, state.scale));
}

void attach_motion(BuildState& state, const theme::NodeSpec& node, tessaline::NodeId id) {
    if (node.animation) {
        const theme::AnimationSpec& a = *node.animation;
        std::vector<tessaline::Keyframe> frames;
        frames.reserve(a.keyframes.size());
        for (const theme::KeyframeSpec& k : a.keyframes) {
            tessaline::Keyframe f;
            // A keyframe with a non-finite position is kept and placed at 0; a finite position is
            // passed on as written.
            f.at = std::isfinite(k.at) ? k.at : 0;
            // Offsets are scaled first, so the limit is in scaled pixels: 3000 at scale 2 becomes
            // 6000 and is cut to 4096. The rotation, scale and opacity below are not lengths and
            // are not multiplied by the scale.
            f.x = bounded(k.x ? std::optional<float>(*k.x * state.scale) : std::nullopt, max_keyframe_offset);
            f.y = bounded(k.y ? std::optional<float>(*k.y * state.scale) : std::nullopt, max_keyframe_offset);
            f.rotate = bounded(k.rotate, 360'000);
            f.scale = bounded(k.scale, max_keyframe_scale);
            f.opacity = bounded(k.opacity, 1);
            frames.push_back(f);
        }
        state.scene.set_animation(
            id, tessaline::Animation::make(std::move(frames), duration_ms(a.duration, 1), a.loop, easing_of(a.easing)));
    }
    // The transition is registered together with the theme's own node id, so on a node without one
    // it is ignored. The animation above needs no such id.
    if (node.id && node.transition) {
        state.scene.set_transition(id, *node.id, duration_ms(node.transition->duration, 0),
                                   easing_of(node.transition->easing));
    }
}

}  // namespace veltrana::render::renderer
