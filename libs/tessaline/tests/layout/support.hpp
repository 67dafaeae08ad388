/*
 * Turns a nested Shape description into a Tree, lays it out and hands back one rectangle per node.
 * run() calls build_into(), which creates the nodes and records each id beside its Shape at the
 * same index of Built. While the layout runs, its measure callback looks an id up in that list and
 * lets measure_shape() answer from the Shape. Built holds pointers into the Shape tree, so that
 * tree must stay alive and unmoved while Built is in use.
 */
#pragma once
// Small trees for layout tests: boxes with styles, leaves whose content has a
// fixed size or is a run of equal words that wraps, and the rectangles the
// layout gives them in preorder.

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "tessaline/layout/tree.hpp"

namespace tessaline::layout::testing {

struct Rect {
    float x = 0, y = 0, w = 0, h = 0;
};

struct Shape {
    Style style;
    std::vector<Shape> children;
    // Wins over words in measure_shape() when both are set.
    std::optional<Size<float>> content;  // a leaf of fixed content size
    int words = 0;                       // a leaf of words 10 wide, lines 10 high
};

inline Shape leaf(float w, float h, Style s = {}) { return {std::move(s), {}, Size<float>{w, h}, 0}; }
inline Shape words(int n, Style s = {}) { return {std::move(s), {}, std::nullopt, n}; }
inline Shape node(Style s, std::vector<Shape> children = {}) { return {std::move(s), std::move(children), std::nullopt, 0}; }

inline Dimension px(float v) { return Dimension::length(v); }
inline Edges<Dimension> margins(float top, float right, float bottom, float left) {
    // Arguments come in top, right, bottom, left order, but Edges is filled left, right, top,
    // bottom.
    return {px(left), px(right), px(top), px(bottom)};
}
inline Edges<float> sides(float top, float right, float bottom, float left) { return {left, right, top, bottom}; }

struct Built {
    Tree tree;
    std::vector<NodeId> order;  // preorder
    std::vector<const Shape*> shapes;
    NodeId root;
};

inline NodeId build_into(Built& b, const Shape& s) {
    std::size_t at = b.order.size();
    // Reserves the parent's slot before the children take theirs, because the tree needs the
    // children's ids first. A root with two leaves gets index 0 although its id is made last.
    b.order.push_back({});
    b.shapes.push_back(&s);
    std::vector<NodeId> kids;
    for (const Shape& k : s.children) kids.push_back(build_into(b, k));
    NodeId id = b.tree.new_with_children(s.style, kids).value();
    if (s.content || s.words > 0) b.tree.set_has_context(id, true);
    b.order[at] = id;
    return id;
}

inline Size<float> measure_shape(const Shape& s, Size<std::optional<float>> known, Size<AvailableSpace> room) {
    Size<float> r{};
    if (s.content) {
        r = *s.content;
    } else if (s.words > 0) {
        int per_line = s.words;
        std::optional<float> limit = known.width ? known.width : room.width.as_definite();
        // A limit of 35 fits 3 words. Below 10 it still gives 1, which keeps the division below
        // from dividing by zero.
        if (limit) per_line = std::max(1, static_cast<int>(std::floor(*limit / 10.0f)));
        else if (room.width.kind == AvailableSpace::Kind::MinContent) per_line = 1;
        per_line = std::min(per_line, s.words);
        // Rounds up: 7 words at 3 per line make (7 + 2) / 3 = 3 lines.
        int lines = (s.words + per_line - 1) / per_line;
        r = {10.0f * static_cast<float>(per_line), 10.0f * static_cast<float>(lines)};
    }
    if (known.width) r.width = *known.width;
    if (known.height) r.height = *known.height;
    return r;
}

inline std::vector<Rect> run(Built& b, const Shape& root, Size<AvailableSpace> room) {
    b.root = build_into(b, root);
    auto measure = [&](NodeId id, Size<std::optional<float>> known, Size<AvailableSpace> r) {
        for (std::size_t i = 0; i < b.order.size(); ++i)
            if (b.order[i] == id) return measure_shape(*b.shapes[i], known, r);
        return Size<float>{};
    };
    auto done = b.tree.compute_layout(b.root, room, measure);
    std::vector<Rect> out;
    // A failed layout yields an empty list, which callers can tell from the node count.
    if (!done) return out;
    for (NodeId id : b.order) {
        const Layout& l = b.tree.layout(id);
        out.push_back({l.location.x, l.location.y, l.size.width, l.size.height});
    }
    return out;
}

inline Size<AvailableSpace> max_content() { return {AvailableSpace::max_content(), AvailableSpace::max_content()}; }

}  // namespace tessaline::layout::testing
