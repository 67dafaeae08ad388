/*
 * Turns a scene into a list of records, each a fingerprint of what a node draws plus the pixel
 * rectangle it may touch, and compares two such lists to find the rectangles that must be
 * repainted. paint_records walks the tree in paint order and hashes into each record everything
 * that affects the node's pixels, including the opacity and clips inherited from its ancestors.
 * damaged_rects then pairs equal fingerprints of the old and new lists and merges the bounds of
 * whatever stayed unpaired. Both return nullopt when the difference cannot be expressed as
 * rectangles, and the caller then has to paint the whole frame. Bounds may be too large but must
 * not be too small, since a missed pixel would keep its old colour.
 */
#include "tessaline/stage/damage.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>

#include "veltrana-base/hash/siphash.hpp"

namespace tessaline::stage::damage {
namespace {

// The bytes a fingerprint is made of. Shared images and icons count by
// address: the previous frame's scene is still alive while the frames are
// compared, so a new image can never reuse an old one's address.
class Bytes {
public:
    // Every number takes eight bytes whatever its source type, so neighbouring fields cannot run
    // into each other in the byte string.
    Bytes& add(std::uint64_t v) {
        char b[8];
        std::memcpy(b, &v, 8);
        s_.append(b, 8);
        return *this;
    }
    // Floats count by bit pattern, not by value: 0.0 and -0.0 differ, which costs at most a
    // needless repaint, while a NaN equals itself when its bits are the same.
    Bytes& add(float v) { return add(std::uint64_t{std::bit_cast<std::uint32_t>(v)}); }
    Bytes& add(bool v) { return add(std::uint64_t{v}); }
    Bytes& add(Color c) { return add(std::uint64_t{c.value}); }
    Bytes& add(const void* p) { return add(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(p))); }
    // The length goes first so that adjacent texts cannot trade characters: "ab" then "c" gives
    // other bytes than "a" then "bc".
    Bytes& add(std::string_view text) {
        add(std::uint64_t{text.size()});
        s_.append(text);
        return *this;
    }
    Bytes& add(Rect r) { return add(r.x).add(r.y).add(r.width).add(r.height); }
    Bytes& add(const Insets& i) { return add(i.top).add(i.right).add(i.bottom).add(i.left); }
    Bytes& add(const std::vector<GradientStop>& stops) {
        add(std::uint64_t{stops.size()});
        for (const GradientStop& g : stops) add(g.color).add(g.position);
        return *this;
    }
    Bytes& add(const TextStyle& t) {
        add(t.outline.present).add(t.outline.width).add(t.outline.color);
        add(t.size).add(t.point_size).add(t.line_height).add(t.color).add(t.gamma);
        return add(std::uint64_t{t.weight})
            .add(std::uint64_t{t.family})
            .add(std::uint64_t{t.style})
            .add(t.wrap)
            .add(t.ellipsize)
            .add(std::uint64_t{t.decoration});
    }
    // The index of the alternative leads, so two kinds of fill whose fields happen to hold the
    // same bytes still differ. A field added to a fill has to be added here too, or a change of it
    // alone would not be repainted.
    Bytes& add(const Fill& fill) {
        add(std::uint64_t{fill.value.index()});
        if (const auto* f = std::get_if<Fill::Solid>(&fill.value)) add(f->color);
        if (const auto* f = std::get_if<Fill::Linear>(&fill.value)) add(f->angle).add(f->stops);
        if (const auto* f = std::get_if<Fill::Radial>(&fill.value)) add(f->centre_x).add(f->centre_y).add(f->stops);
        if (const auto* f = std::get_if<Fill::Image>(&fill.value))
            add(f->bitmap.get()).add(f->nine_slice).add(f->scale).add(f->insets);
        if (const auto* f = std::get_if<Fill::Svg>(&fill.value))
            add(f->image.get()).add(f->nine_slice).add(f->scale).add(f->insets);
        return *this;
    }
    Bytes& add(const Content& c) {
        add(std::uint64_t{c.value.index()});
        if (const auto* b = std::get_if<BoxContent>(&c.value)) {
            // Whether a border exists is hashed before its fields, so a box without one differs
            // from a box whose border is all zeros.
            add(b->fill).add(b->radius).add(b->border.has_value());
            if (b->border) add(b->border->width).add(b->border->color);
        } else if (const auto* t = std::get_if<Content::Text>(&c.value)) {
            add(std::string_view(t->text)).add(t->style);
        } else if (const auto* s = std::get_if<Content::Spans>(&c.value)) {
            add(std::string_view(s->text)).add(s->style).add(std::uint64_t{s->spans.size()});
            for (const TextSpan& span : s->spans) {
                std::uint32_t rgba = 0;
                std::memcpy(&rgba, span.color.data(), 4);
                add(span.start).add(span.end).add(std::uint64_t{rgba});
            }
        } else if (const auto* i = std::get_if<Content::IconContent>(&c.value)) {
            add(static_cast<const void*>(i->icon.get())).add(i->size).add(i->color);
        }
        return *this;
    }
    Bytes& add(const std::vector<Shadow>& shadows) {
        add(std::uint64_t{shadows.size()});
        for (const Shadow& s : shadows)
            add(s.offset_x).add(s.offset_y).add(s.blur).add(s.spread).add(s.color).add(s.inset);
        return *this;
    }

    // Only this 64-bit value is kept and compared later, not the bytes themselves.
    std::uint64_t finish() const { return veltrana::base::hash::siphash<1, 3>(0, 0, s_); }

private:
    std::string s_;
};

std::int32_t floor_i32(double v) { return saturate_i32(std::floor(v)); }
std::int32_t ceil_i32(double v) { return saturate_i32(std::ceil(v)); }

// Rectangles that do not overlap give x0 >= x1 or y0 >= y1. Such a result is left as it is, and
// merged and area_of skip it through empty().
IntRect intersect(IntRect a, IntRect b) {
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

// Rounds away from the middle so that partly covered pixels are included: 1.2 to 3.1 becomes 1 to
// 4. The negated comparisons also catch NaN, which gives an empty rectangle.
IntRect outward(double left, double top, double right, double bottom) {
    if (!(left <= right) || !(top <= bottom)) return {};
    return {floor_i32(left), floor_i32(top), ceil_i32(right), ceil_i32(bottom)};
}

// Glyphs may reach past the text's laid-out box (accents, italic slant,
// a line height below the face's own); anti-aliasing adds a pixel to any edge.
constexpr float edge_slack = 2;
// Half the font size plus the edge slack: a size of 20 gives 12 pixels on each side. The clamp
// keeps a huge size from reaching further than 258.
float text_slack(const Content& c) {
    if (const TextStyle* t = c.text_style(); t && std::isfinite(t->size))
        return std::clamp(t->size, 0.0f, 512.0f) * 0.5f + edge_slack;
    return edge_slack;
}

// Where a text's glyphs may reach: drawn from its box's corner, as wide
// and tall as the text measures when that exceeds the box.
Rect text_reach(Fonts& fonts, const Content& c, Rect rect) {
    std::string_view text;
    const TextStyle* style = nullptr;
    if (const auto* t = std::get_if<Content::Text>(&c.value)) text = t->text, style = &t->style;
    if (const auto* s = std::get_if<Content::Spans>(&c.value)) text = s->text, style = &s->style;
    if (!style) return rect;
    std::optional<float> wrap;
    // The text is measured with half a pixel more than its box, so a box exactly as wide as its
    // text does not wrap from rounding.
    if (style->wrap) wrap = rect.width + 0.5f;
    const TextSize size = fonts.measure(text, *style, wrap);
    // The rectangle only ever grows here: a measurement smaller than the box, or one that is not
    // finite, leaves the box as it is.
    if (std::isfinite(size.width)) rect.width = std::fmax(rect.width, size.width);
    if (std::isfinite(size.height)) rect.height = std::fmax(rect.height, size.height);
    return rect;
}

// One walk over the scene. The parent's record comes before those of its children, so the order of
// `out` is the paint order that damaged_rects relies on. `context` is a running hash of the
// opacities and clips above a node, and `clip` is the pixel area those clips and the bitmap leave
// visible.
struct Walk {
    const Scene& scene;
    std::vector<PaintRecord>& out;
    Fonts& fonts;

    // False when the node cannot be described by records.
    bool node(NodeId id, float ox, float oy, std::uint64_t context, IntRect clip) {
        const NodeVisual* v = scene.visual(id);
        if (!v || !scene.tree().contains(id)) return true;
        // A transform, a transition or an animation moves pixels in ways the layout rectangle does
        // not show. The false travels up through every caller and ends the walk.
        if (v->transform || v->transition_state || v->animation) return false;
        // Painting skips a node of no opacity with everything below it.
        if (!(v->opacity > 0)) return true;
        const layout::Layout& l = scene.tree().layout(id);
        const Rect rect{ox + l.location.x, oy + l.location.y, l.size.width, l.size.height};
        // Opacity joins the context, so fading a parent changes the fingerprints of all its
        // descendants too. The 1 here and the 2 for clips below keep the two kinds of entry apart.
        if (v->opacity < 1) context = Bytes().add(context).add(std::uint64_t{1}).add(v->opacity).finish();

        // A node without an overflow margin gets no record of its own, but its children are still
        // walked.
        const std::optional<float> margin = scene.overflow_margin(id);
        const bool casts_children = v->content.is_none() && !v->shadows.empty();
        std::optional<std::size_t> own;
        Bytes bytes;
        if (margin) {
            bytes.add(context).add(rect).add(v->content).add(v->shadows);
            // The margin is clamped so that a huge one cannot spoil the arithmetic, and text gets
            // additional room for glyphs that leave their line.
            const double m = double(std::clamp(*margin, 0.0f, 1e6f)) + text_slack(v->content);
            const Rect reach = text_reach(fonts, v->content, rect);
            IntRect b = outward(reach.x - m, reach.y - m, double(reach.right()) + m, double(reach.bottom()) + m);
            if (casts_children) {
                // The shadow takes the shape of what the children draw.
                Edges e{rect.x, rect.y, rect.right(), rect.bottom()};
                scene.paint_bounds(id, ox, oy, e);
                const double reach = double(scene.shadow_reach(id)) + edge_slack;
                b = outward(e.left - reach, e.top - reach, double(e.right) + reach, double(e.bottom) + reach);
            }
            // The slot is reserved now, with a fingerprint of 0, to keep the parent ahead of its
            // children. It is remembered by index because pushing the children's records may move
            // the vector's storage.
            own = out.size();
            out.push_back({0, intersect(b, clip)});
        }

        std::uint64_t inner = context;
        if (v->clip) {
            // The clip is hashed into the children's context only. The node's own record keeps the
            // outer context and the outer clip.
            inner = Bytes().add(context).add(std::uint64_t{2}).add(rect).add(*v->clip).finish();
            clip = intersect(clip, outward(rect.x, rect.y, rect.right(), rect.bottom()));
        }
        const std::size_t first_child = out.size();
        for (NodeId child : scene.tree().children(id))
            if (!node(child, rect.x, rect.y, inner, clip)) return false;
        if (own) {
            // A shadow cast by children changes whenever a descendant's drawing does, so the
            // fingerprints of all records below the node go into its own. They are complete at
            // this point because the children have been walked.
            if (casts_children)
                for (std::size_t i = first_child; i < out.size(); ++i) bytes.add(out[i].fingerprint);
            out[*own].fingerprint = bytes.finish();
        }
        return true;
    }
};

// True when the rectangles overlap or lie at most `gap` pixels apart on both axes. With a gap of
// 16, one ending at x 10 is near one starting at 26, but not near one starting at 27.
bool near(const IntRect& a, const IntRect& b, std::int32_t gap) {
    return a.x0 <= b.x1 + gap && b.x0 <= a.x1 + gap && a.y0 <= b.y1 + gap && b.y0 <= a.y1 + gap;
}

IntRect unite(const IntRect& a, const IntRect& b) {
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

// Each rectangle is repainted by a walk of the whole scene: many small ones
// cost more than their bounding box.
constexpr std::size_t max_rects = 4;
constexpr std::int32_t merge_gap = 16;

// Reduces the damage to at most max_rects rectangles that together cover every non-empty input. An
// empty result means nothing visible changed.
std::vector<IntRect> merged(std::vector<IntRect> rects) {
    std::erase_if(rects, [](const IntRect& r) { return r.empty(); });
    // The merging below starts over after each union and compares pairs, which grows too costly
    // for long lists, so beyond 64 rectangles a single bounding box is used.
    if (rects.size() > 64) {
        IntRect all = rects.front();
        for (const IntRect& r : rects) all = unite(all, r);
        return {all};
    }
    // After a union the search starts again from the first pair, because the grown rectangle may
    // now be near one it was already compared with. Each round removes a rectangle, so the loop
    // ends.
    for (bool again = true; again;) {
        again = false;
        for (std::size_t i = 0; i < rects.size() && !again; ++i)
            for (std::size_t j = i + 1; j < rects.size(); ++j) {
                if (!near(rects[i], rects[j], merge_gap)) continue;
                rects[i] = unite(rects[i], rects[j]);
                rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(j));
                again = true;
                break;
            }
    }
    while (rects.size() > max_rects) {
        // The pair whose union adds the least area goes together.
        std::size_t bi = 0, bj = 1;
        std::uint64_t best = UINT64_MAX;
        for (std::size_t i = 0; i < rects.size(); ++i)
            for (std::size_t j = i + 1; j < rects.size(); ++j) {
                // The measure compared is the area of the union itself, so two small rectangles
                // close together are joined before large or distant ones.
                const std::uint64_t a = area_of({unite(rects[i], rects[j])});
                if (a < best) best = a, bi = i, bj = j;
            }
        rects[bi] = unite(rects[bi], rects[bj]);
        rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(bj));
    }
    return rects;
}

}  // namespace

// The origin is where the root's parent corner lies in the bitmap. Bounds are cut to the bitmap,
// so a drawing wholly outside it still gets a record but adds no damage.
std::optional<std::vector<PaintRecord>> paint_records(const Scene& scene, NodeId root, float origin_x, float origin_y,
                                                      std::uint32_t bitmap_width, std::uint32_t bitmap_height,
                                                      Fonts& fonts) {
    std::vector<PaintRecord> out;
    Walk walk{scene, out, fonts};
    const IntRect bitmap{0, 0, saturate_i32(double(bitmap_width)), saturate_i32(double(bitmap_height))};
    if (!walk.node(root, origin_x, origin_y, 0, bitmap)) return std::nullopt;
    return out;
}

std::optional<std::vector<IntRect>> damaged_rects(const std::vector<PaintRecord>& before,
                                                  const std::vector<PaintRecord>& after) {
    // Each drawing of the new frame is matched with the first unmatched
    // equal drawing of the old one.
    std::unordered_map<std::uint64_t, std::vector<std::size_t>> old_at;
    // Indices are pushed in ascending order, so equal drawings, such as a row of identical icons,
    // are paired first with first.
    old_at.reserve(before.size());
    for (std::size_t i = 0; i < before.size(); ++i) old_at[before[i].fingerprint].push_back(i);
    // How many old records of each fingerprint are already paired, which is also the position of
    // the next free one in its list.
    std::unordered_map<std::uint64_t, std::size_t> taken;
    std::vector<bool> matched(before.size(), false);
    std::vector<IntRect> rects;
    std::size_t last = 0;
    bool any = false;
    for (const PaintRecord& r : after) {
        auto found = old_at.find(r.fingerprint);
        std::size_t& next = taken[r.fingerprint];
        // A new or changed drawing has no partner left. Its new bounds are added here and the old
        // ones in the loop below, so both the place it left and the place it reached are
        // repainted.
        if (found == old_at.end() || next >= found->second.size()) {
            rects.push_back(r.bounds);
            continue;
        }
        const std::size_t i = found->second[next++];
        // Paired drawings must keep their relative order. If A, B became B, A, then B pairs with
        // index 1 and A with index 0, which is below 1: the stacking changed although no
        // fingerprint did, so no rectangles are given.
        if (any && i < last) return std::nullopt;
        any = true;
        last = i;
        matched[i] = true;
    }
    for (std::size_t i = 0; i < before.size(); ++i)
        if (!matched[i]) rects.push_back(before[i].bounds);
    return merged(std::move(rects));
}

// Sums the areas without subtracting overlaps, so rectangles that overlap count twice. The sides
// are widened to 64 bits before subtracting and multiplying, which keeps large rectangles from
// overflowing.
std::uint64_t area_of(const std::vector<IntRect>& rects) {
    std::uint64_t a = 0;
    for (const IntRect& r : rects)
        if (!r.empty()) a += std::uint64_t(std::int64_t{r.x1} - r.x0) * std::uint64_t(std::int64_t{r.y1} - r.y0);
    return a;
}

}  // namespace tessaline::stage::damage
