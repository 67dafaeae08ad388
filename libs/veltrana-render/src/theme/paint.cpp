/*
 * Turns JSON nodes into fills, gradient stops, borders, carets, shadows and effects. A fill or a
 * stop is tried form by form; a form that fails is dropped without its message, and if none fits
 * the caller gets one untagged error for the whole value. Borders, carets, shadows and effects
 * have a fixed form instead and pass their specific error on. Both gradient forms read their stops
 * through read_stop, and read_effect settles the kind first and then hands the same fields to
 * read_shadow. fill_colors goes the other way and lists the colours held in a finished fill.
 */
#include "veltrana-render/theme/paint.hpp"

#include "theme/read_support.hpp"

#include <fmt/format.h>

namespace veltrana::render::theme {
namespace {

using namespace detail;

// Exactly N numbers; anything else fails (the enclosing fill reports it).
template <std::size_t N>
std::optional<std::array<float, N>> numbers(const Content& node) {
    // The length is checked before any indexing, so items()[i] stays in range; with N = 2, an
    // array of three numbers is refused rather than cut short.
    if (!node.is_array() || node.items().size() != N) return std::nullopt;
    std::array<float, N> out{};
    for (std::size_t i = 0; i < N; ++i) {
        auto v = f32(node.items()[i]);
        if (!v) return std::nullopt;
        out[i] = *v;
    }
    return out;
}

// One unreadable stop fails the whole list, while an empty array is accepted and gives a gradient
// with no stops.
Read<std::vector<StopSpec>> stops(const Content& node) { return list(node, read_stop); }

// The object forms of a fill; each gives nothing when the value is not of
// its form, the caller then tries the next.
std::optional<LinearFill> linear_fill(const Content& node) {
    // The two optionals also serve as "already seen" marks, so a repeated key makes the form fail.
    // Keys other than these two are passed over, so an extra member does not stop a match.
    std::optional<float> angle;
    std::optional<std::vector<StopSpec>> list_of_stops;
    for (const json::Member& m : node.members()) {
        if (m.key == "linear") {
            if (angle) return std::nullopt;
            auto v = f32(m.value);
            if (!v) return std::nullopt;
            angle = *v;
        } else if (m.key == "stops") {
            if (list_of_stops) return std::nullopt;
            auto v = stops(m.value);
            if (!v) return std::nullopt;
            list_of_stops = std::move(*v);
        }
    }
    // Both parts are needed. An object with "stops" but no "linear" gives nothing here and goes on
    // to radial_fill.
    if (!angle || !list_of_stops) return std::nullopt;
    return LinearFill{*angle, std::move(*list_of_stops)};
}

std::optional<RadialFill> radial_fill(const Content& node) {
    std::optional<std::array<float, 2>> radial;
    std::optional<std::vector<StopSpec>> list_of_stops;
    for (const json::Member& m : node.members()) {
        if (m.key == "radial") {
            if (radial) return std::nullopt;
            // Assigned directly, without a temporary, because numbers<2> already returns this
            // optional type; an empty result ends the form on the next line.
            radial = numbers<2>(m.value);
            if (!radial) return std::nullopt;
        } else if (m.key == "stops") {
            if (list_of_stops) return std::nullopt;
            auto v = stops(m.value);
            if (!v) return std::nullopt;
            list_of_stops = std::move(*v);
        }
    }
    if (!radial || !list_of_stops) return std::nullopt;
    return RadialFill{*radial, std::move(*list_of_stops)};
}

std::optional<ImageFill> image_fill(const Content& node) {
    std::optional<std::string> image;
    // The outer optional says whether the key was seen, the inner one whether it held numbers. A
    // single optional could not tell "slice": null from a missing key, and a second "slice" after
    // a null would slip through.
    std::optional<std::optional<std::array<float, 4>>> slice;
    std::optional<float> scale;
    for (const json::Member& m : node.members()) {
        if (m.key == "image") {
            if (image) return std::nullopt;
            const std::string* s = m.value.as_string();
            if (!s) return std::nullopt;
            image = *s;
        } else if (m.key == "slice") {
            if (slice) return std::nullopt;
            if (m.value.is_null()) {
                // Engages the outer optional and leaves the inner one empty: seen, but no slice.
                slice.emplace();
                continue;
            }
            auto v = numbers<4>(m.value);
            if (!v) return std::nullopt;
            slice.emplace(*v);
        } else if (m.key == "scale") {
            if (scale) return std::nullopt;
            // Unlike "slice", a null scale is not taken as absent: f32 refuses null, so the whole
            // image form fails.
            auto v = f32(m.value);
            if (!v) return std::nullopt;
            scale = *v;
        }
    }
    if (!image) return std::nullopt;
    // A missing slice and a null one end up the same, as no slice; a missing scale becomes 1.
    return ImageFill{std::move(*image), slice ? *slice : std::nullopt, scale.value_or(1.0f)};
}

// Shared by borders and carets, which have the same two fields. It relies on the shape listing
// width at 0 and color at 1, as width_color_fields does, because the callback picks the member by
// index alone.
template <class R>
Read<R> width_and_color(const Content& node, const json::RecordShape& shape) {
    R out;
    static constexpr bool defaulted[] = {false, false};
    auto seen = record(node, shape, defaulted, [&](std::size_t f, const Content& v) -> Status {
        if (f == 0) return json::assign(out.width, f32(v));
        return json::assign(out.color, read_color_spec(v));
    });
    if (!seen) return base::err(std::move(seen).error());
    // Neither field has a default, so {"width": 2} is refused for the missing color.
    if (Status st = seen->require({0, 1}); !st) return base::err(std::move(st).error());
    return out;
}

// The order is part of the contract: the readers switch on a field's position here, so moving a
// name means changing the index in the callback, the defaulted flags and the required list too.
constexpr std::string_view width_color_fields[] = {"width", "color"};
constexpr std::string_view shadow_fields[] = {"x", "y", "blur", "spread", "color"};
// The position is cast straight to EffectSpec::Kind, so this order has to follow the values of
// that enum: "inner-shadow" gives 1.
constexpr std::string_view effect_names[] = {"drop-shadow", "inner-shadow"};

// Accepts a name in either mode and a number just in NameOrIndex mode. In the other mode a number
// falls through to the type error at the end, the same as a value that is neither.
Read<EffectSpec::Kind> effect_tag(const Content& tag, EffectTag how) {
    if (const std::string* s = tag.as_string()) {
        for (std::size_t i = 0; i < std::size(effect_names); ++i) {
            if (*s == effect_names[i]) return static_cast<EffectSpec::Kind>(i);
        }
        return base::err(message_at(tag, serde::unknown_variant(*s, effect_names)));
    }
    if (const std::uint64_t* u = tag.as_unsigned(); u && how == EffectTag::NameOrIndex) {
        // The range check has to come before the cast: 0 and 1 pass, 2 is refused with the bound
        // in the message.
        if (*u < std::size(effect_names)) return static_cast<EffectSpec::Kind>(*u);
        return base::err(wrong_value(tag, fmt::format("variant index 0 <= i < {}", std::size(effect_names))));
    }
    return base::err(wrong_type(tag, json::expected::variant_identifier));
}

}  // namespace

// Gradient colours come out in stop order with repeats kept, a plain colour gives one entry and an
// image fill gives an empty list.
std::vector<ColorSpec> fill_colors(const FillSpec& fill) {
    std::vector<ColorSpec> out;
    auto add_stops = [&](const std::vector<StopSpec>& list) {
        for (const StopSpec& s : list) out.push_back(s.color);
    };
    if (const auto* l = std::get_if<LinearFill>(&fill.value)) add_stops(l->stops);
    if (const auto* r = std::get_if<RadialFill>(&fill.value)) add_stops(r->stops);
    if (const auto* c = std::get_if<ColorSpec>(&fill.value)) out.push_back(*c);
    return out;
}

// The order decides when an object fits several forms: with valid "linear", "radial" and "stops"
// it becomes a linear fill, since linear_fill ignores "radial". An object that fits none of the
// three still reaches read_color_spec, because a colour switch is an object as well.
Read<FillSpec> read_fill(const Content& node) {
    if (node.is_object()) {
        if (auto l = linear_fill(node)) return FillSpec{std::move(*l)};
        if (auto r = radial_fill(node)) return FillSpec{std::move(*r)};
        if (auto i = image_fill(node)) return FillSpec{std::move(*i)};
    }
    if (auto c = read_color_spec(node)) return FillSpec{std::move(*c)};
    return base::err(untagged(node, "FillSpec"));
}

Read<StopSpec> read_stop(const Content& node) {
    // A positioned stop is a pair of a colour and a number; both orders are
    // written in the wild and cannot be mistaken for each other.
    if (node.is_array() && node.items().size() == 2) {
        const Content& a = node.items()[0];
        const Content& b = node.items()[1];
        auto is_number = [](const Content& c) { return c.as_unsigned() || c.as_signed() || c.as_float(); };
        if (is_number(b)) {
            // For example, ["#ff0000", 0.5] gives red at 0.5, and [0.5, "#ff0000"] reaches the
            // same stop through the other branch.
            if (auto color = read_color_spec(a)) return StopSpec{std::move(*color), *json::read_f32(b)};
        } else if (is_number(a)) {
            if (auto color = read_color_spec(b)) return StopSpec{std::move(*color), *json::read_f32(a)};
        }
    }
    // A bare colour has no position. A pair that failed above also arrives here, but
    // read_color_spec takes no arrays, so it ends in the untagged error.
    if (auto color = read_color_spec(node)) return StopSpec{std::move(*color), std::nullopt};
    return base::err(untagged(node, "StopSpec"));
}

Read<BorderSpec> read_border(const Content& node) {
    static constexpr json::RecordShape shape{"BorderSpec", width_color_fields, 2};
    return width_and_color<BorderSpec>(node, shape);
}

Read<CaretSpec> read_caret(const Content& node) {
    static constexpr json::RecordShape shape{"CaretSpec", width_color_fields, 2};
    return width_and_color<CaretSpec>(node, shape);
}

Read<ShadowSpec> read_shadow(const Content& node) {
    static constexpr json::RecordShape shape{"ShadowSpec", shadow_fields, 5};
    // Just the color is required: {"color": "#000000"} is a full shadow, and the four lengths keep
    // the values ShadowSpec starts with.
    static constexpr bool defaulted[] = {true, true, true, true, false};
    ShadowSpec out;
    auto seen = record(node, shape, defaulted, [&](std::size_t f, const Content& v) -> Status {
        switch (f) {
            case 0: return json::assign(out.x, f32(v));
            case 1: return json::assign(out.y, f32(v));
            case 2: return json::assign(out.blur, f32(v));
            case 3: return json::assign(out.spread, f32(v));
            default: return json::assign(out.color, read_color_spec(v));
        }
    });
    if (!seen) return base::err(std::move(seen).error());
    if (Status st = seen->require({4}); !st) return base::err(std::move(st).error());
    return out;
}

// In object form the tag sits among the shadow's own keys; in array form it is the first element
// and the shadow fields follow by position. The tag is judged first in both, so an unknown kind is
// reported before a bad shadow field.
Read<EffectSpec> read_effect(const Content& node, EffectTag how) {
    if (node.is_object()) {
        const Content* tag = nullptr;
        // The loop runs on after the first "type" so that a second one is refused before the kind
        // is read.
        for (const json::Member* m : sorted(node)) {
            if (m->key != "type") continue;
            if (tag) return base::err(duplicate(*m));
            tag = &m->value;
        }
        if (!tag) return base::err(missing(node, "type"));
        auto kind = effect_tag(*tag, how);
        if (!kind) return base::err(std::move(kind).error());
        auto shadow = read_shadow(node);  // "type" is no shadow key and is passed over
        if (!shadow) return base::err(std::move(shadow).error());
        return EffectSpec{*kind, std::move(*shadow)};
    }
    if (node.is_array()) {
        auto items = node.items();
        // Besides giving the message, this keeps items[0] and begin() + 1 below valid.
        if (items.empty()) return base::err(missing(node, "type"));
        auto kind = effect_tag(items[0], how);
        if (!kind) return base::err(std::move(kind).error());
        // read_shadow counts positions from 0, so the tag must be cut off: ["drop-shadow", 0, 2,
        // 4, 0, "#000000"] becomes [0, 2, 4, 0, "#000000"], with y = 2 and blur = 4.
        Content rest(std::vector<Content>(items.begin() + 1, items.end()));
        // The new array has no place in the source, so it takes over the original's start and end;
        // errors about it would otherwise not point into the theme.
        rest.set_position(node.position(), node.end());
        auto shadow = read_shadow(rest);
        if (!shadow) return base::err(std::move(shadow).error());
        return EffectSpec{*kind, std::move(*shadow)};
    }
    return base::err(wrong_type(node, "internally tagged enum EffectSpec"));
}

Read<std::vector<EffectSpec>> read_effects(const Content& node, EffectTag how) {
    return list(node, [how](const Content& v) { return read_effect(v, how); });
}

}  // namespace veltrana::render::theme
