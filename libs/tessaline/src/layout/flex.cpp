// Flex containers, after the CSS flexible box algorithm: flex base sizes,
// line breaking, resolving flexible lengths with freezing, cross sizes with
// stretch, main-axis distribution with automatic margins, cross-axis
// alignment and the distribution of lines. Baseline alignment and reversed
// directions are not part of it: no view uses them.

#include <cmath>
#include <vector>

#include "compute.hpp"

namespace tessaline::layout::detail {

namespace {

template <class T>
T& main_of(Size<T>& s, bool row) { return row ? s.width : s.height; }
template <class T>
T& cross_of(Size<T>& s, bool row) { return row ? s.height : s.width; }

struct Item : ItemBase {
    bool auto_main_start = false, auto_main_end = false, auto_cross_start = false, auto_cross_end = false;
    float margin_main = 0, margin_cross = 0;
    std::optional<float> size_main, size_cross, min_main, max_main, min_cross, max_cross;
    float pb_main = 0, pb_cross = 0;
    Align align = Align::Stretch;
    float basis = 0, hypothetical = 0, target = 0;
    float min_used = 0;  // the used minimum main size
    bool min_known = false;
    bool frozen = false;
    float violation = 0;
    float cross = 0;  // hypothetical, then final cross size
    float main_offset = 0, cross_offset = 0;
    bool stretches() const {
        return align == Align::Stretch && !size_cross && !auto_cross_start && !auto_cross_end;
    }
};

struct Line {
    std::size_t begin = 0, end = 0;
    float cross = 0;
    float offset = 0;
};

void resolve_flexible_lengths(std::vector<Item>& items, const Line& line, float inner_main, float gap) {
    std::size_t count = line.end - line.begin;
    float gaps = count > 1 ? gap * static_cast<float>(count - 1) : 0.0f;
    float used = gaps;
    for (std::size_t i = line.begin; i < line.end; ++i) used += items[i].hypothetical + items[i].margin_main;
    // The sum of hypothetical sizes says whether the line grows or shrinks.
    bool growing = used < inner_main;
    for (std::size_t i = line.begin; i < line.end; ++i) {
        Item& it = items[i];
        it.target = it.hypothetical;
        float factor = growing ? it.style->flex_grow : it.style->flex_shrink;
        // Inflexible items keep their hypothetical size: no factor, or a
        // base size already clamped the wrong way by min or max.
        it.frozen = factor == 0 || (growing && it.basis > it.hypothetical) || (!growing && it.basis < it.hypothetical);
    }
    auto free_space = [&] {
        float f = inner_main - gaps;
        for (std::size_t i = line.begin; i < line.end; ++i)
            f -= (items[i].frozen ? items[i].target : items[i].basis) + items[i].margin_main;
        return f;
    };
    float initial_free = free_space();
    // Every round freezes at least one item, so count + 1 rounds suffice.
    for (std::size_t round = 0; round <= count; ++round) {
        bool all_frozen = true;
        for (std::size_t i = line.begin; i < line.end; ++i) all_frozen &= items[i].frozen;
        if (all_frozen) break;
        float free = free_space();
        float factors = 0;
        for (std::size_t i = line.begin; i < line.end; ++i)
            if (!items[i].frozen) factors += growing ? items[i].style->flex_grow : items[i].style->flex_shrink;
        // Factors summing below one hand out only that share of the space.
        if (factors < 1) {
            float share = initial_free * factors;
            if (std::fabs(share) < std::fabs(free)) free = share;
        }
        if (growing) {
            for (std::size_t i = line.begin; i < line.end; ++i)
                if (!items[i].frozen && factors > 0)
                    items[i].target = items[i].basis + free * items[i].style->flex_grow / factors;
        } else {
            // Shrinking is weighted by the base size, so big items give more.
            float scaled = 0;
            for (std::size_t i = line.begin; i < line.end; ++i)
                if (!items[i].frozen) scaled += items[i].style->flex_shrink * items[i].basis;
            for (std::size_t i = line.begin; i < line.end; ++i)
                if (!items[i].frozen)
                    items[i].target = scaled > 0 ? items[i].basis + free * items[i].style->flex_shrink *
                                                                        items[i].basis / scaled
                                                 : items[i].basis;
        }
        // Clamp to min and max; the sign of the total violation decides
        // which items freeze this round.
        float total = 0;
        for (std::size_t i = line.begin; i < line.end; ++i) {
            Item& it = items[i];
            if (it.frozen) continue;
            float clamped = std::max(clamp_size(it.target, it.min_used, it.max_main), it.pb_main);
            it.violation = clamped - it.target;
            total += it.violation;
            it.target = clamped;
        }
        for (std::size_t i = line.begin; i < line.end; ++i) {
            Item& it = items[i];
            if (it.frozen) continue;
            if (total == 0 || (total > 0 && it.violation > 0) || (total < 0 && it.violation < 0)) it.frozen = true;
        }
    }
}

}  // namespace

Size<float> compute_flex(Context& c, NodeId id, OptSize known, Avail available, Mode mode) {
    const Style& s = c.tree.node(id).style;
    const bool row = s.flex_direction == FlexDirection::Row;
    const bool wrap = s.flex_wrap == FlexWrap::Wrap;
    Box b = box_of(s);
    const float pb_main = row ? b.pb_x() : b.pb_y();
    const float pb_cross = row ? b.pb_y() : b.pb_x();
    const float pb_main_start = row ? b.pb.left : b.pb.top;
    const float pb_cross_start = row ? b.pb.top : b.pb.left;
    std::optional<float> inner_main_known = minus(main_of(known, row), pb_main);
    std::optional<float> inner_cross_known = minus(cross_of(known, row), pb_cross);
    AvailableSpace avail_main = inner_main_known ? AvailableSpace::definite(*inner_main_known)
                                                 : shrink(main_of(available, row), pb_main);
    AvailableSpace avail_cross = inner_cross_known ? AvailableSpace::definite(*inner_cross_known)
                                                   : shrink(cross_of(available, row), pb_cross);
    const float gap_main = row ? s.gap.width : s.gap.height;
    const float gap_cross = row ? s.gap.height : s.gap.width;

    std::vector<Item> items = in_flow_items<Item>(c, id);
    for (Item& it : items) {
        const Style& cs = *it.style;
        it.auto_main_start = row ? cs.margin.left.automatic : cs.margin.top.automatic;
        it.auto_main_end = row ? cs.margin.right.automatic : cs.margin.bottom.automatic;
        it.auto_cross_start = row ? cs.margin.top.automatic : cs.margin.left.automatic;
        it.auto_cross_end = row ? cs.margin.bottom.automatic : cs.margin.right.automatic;
        it.margin_main = row ? it.margin.left + it.margin.right : it.margin.top + it.margin.bottom;
        it.margin_cross = row ? it.margin.top + it.margin.bottom : it.margin.left + it.margin.right;
        Box cb = box_of(cs);
        it.pb_main = row ? cb.pb_x() : cb.pb_y();
        it.pb_cross = row ? cb.pb_y() : cb.pb_x();
        it.size_main = (row ? cs.size.width : cs.size.height).resolved();
        it.size_cross = (row ? cs.size.height : cs.size.width).resolved();
        it.min_main = (row ? cs.min_size.width : cs.min_size.height).resolved();
        it.max_main = (row ? cs.max_size.width : cs.max_size.height).resolved();
        it.min_cross = (row ? cs.min_size.height : cs.min_size.width).resolved();
        it.max_cross = (row ? cs.max_size.height : cs.max_size.width).resolved();
        it.align = resolve_align(cs.align_self, s.align_items);
    }

    // The cross size a stretched item of a single-line container with a
    // definite cross size takes: it counts as definite from the start.
    auto stretched_cross = [&](const Item& it) -> std::optional<float> {
        if (wrap || !inner_cross_known || !it.stretches()) return std::nullopt;
        return std::max(clamp_size(*inner_cross_known - it.margin_cross, it.min_cross, it.max_cross), it.pb_cross);
    };
    auto measure_main = [&](const Item& it, AvailableSpace main_room, ContentOnly only = ContentOnly::No) {
        OptSize k;
        cross_of(k, row) = stretched_cross(it);
        Avail room;
        main_of(room, row) = main_room;
        cross_of(room, row) = shrink(avail_cross, it.margin_cross);
        Size<float> r = compute_node(c, it.id, k, room, Mode::Size, only);
        return main_of(r, row);
    };

    // Flex base size: the basis when it is a length, else the main size,
    // else the content's max-content size (min-content when the container
    // itself is sized under a min-content constraint).
    const ContentOnly content_main = row ? ContentOnly::Width : ContentOnly::Height;
    for (Item& it : items) {
        const Style& cs = *it.style;
        bool from_content = false;
        if (!cs.flex_basis.automatic) it.basis = std::max(cs.flex_basis.value, it.pb_main);
        else if (it.size_main) it.basis = std::max(*it.size_main, it.pb_main);
        else {
            from_content = true;
            it.basis = measure_main(it, avail_main.kind == AvailableSpace::Kind::MinContent
                                            ? AvailableSpace::min_content()
                                            : AvailableSpace::max_content());
        }
        // The automatic minimum size is the content's min-content size,
        // capped by a given main size. A base size taken from the content
        // is already at least that, so it is only measured where the base
        // size came from a length and may be below it.
        it.min_known = it.min_main || !from_content;
        if (it.min_main) it.min_used = *it.min_main;
        else if (!from_content) {
            float content_min = measure_main(it, AvailableSpace::min_content(), content_main);
            if (it.size_main) content_min = std::min(content_min, *it.size_main);
            if (it.max_main) content_min = std::min(content_min, *it.max_main);
            it.min_used = content_min;
        } else {
            it.min_used = 0;  // set below when the line has to shrink
        }
        it.hypothetical = std::max(clamp_size(it.basis, it.min_used, it.max_main), it.pb_main);
    }

    // Lines: one without wrapping; with wrapping an item that does not fit
    // after others starts a new line, and under a min-content constraint
    // every item is a line of its own.
    std::vector<Line> lines;
    {
        std::optional<float> limit = avail_main.as_definite();
        bool each_alone = wrap && avail_main.kind == AvailableSpace::Kind::MinContent;
        Line line;
        float used = 0;
        for (std::size_t i = 0; i < items.size(); ++i) {
            float outer = items[i].hypothetical + items[i].margin_main;
            bool breaks = wrap && line.end > line.begin &&
                          (each_alone || (limit && used + gap_main + outer > *limit));
            if (breaks) {
                lines.push_back(line);
                line = Line{i, i, 0, 0};
                used = 0;
            }
            used += (line.end > line.begin ? gap_main : 0) + outer;
            line.end = i + 1;
        }
        lines.push_back(line);
    }
    auto line_length = [&](const Line& l, bool targets) {
        float sum = l.end > l.begin ? gap_main * static_cast<float>(l.end - l.begin - 1) : 0.0f;
        for (std::size_t i = l.begin; i < l.end; ++i)
            sum += (targets ? items[i].target : items[i].hypothetical) + items[i].margin_main;
        return sum;
    };

    // The container's main size: as known, else its longest line, and at
    // least the room offered when its items wrapped onto several lines.
    float inner_main;
    if (inner_main_known) {
        inner_main = *inner_main_known;
    } else {
        float longest = 0;
        for (const Line& l : lines) longest = std::max(longest, line_length(l, false));
        if (avail_main.is_definite() && lines.size() > 1) longest = std::max(longest, avail_main.value);
        Dimension mn = row ? s.min_size.width : s.min_size.height, mx = row ? s.max_size.width : s.max_size.height;
        inner_main = std::max(clamp_size(longest + pb_main, mn.resolved(), mx.resolved()), pb_main) - pb_main;
    }

    for (const Line& l : lines) {
        // A shrinking line needs the automatic minimum sizes it skipped.
        if (line_length(l, false) > inner_main) {
            for (std::size_t i = l.begin; i < l.end; ++i) {
                Item& it = items[i];
                if (it.min_known || it.style->flex_shrink == 0) continue;
                float content_min = measure_main(it, AvailableSpace::min_content(), content_main);
                it.min_known = true;
                if (it.max_main) content_min = std::min(content_min, *it.max_main);
                it.min_used = content_min;
                it.hypothetical = std::max(clamp_size(it.basis, it.min_used, it.max_main), it.pb_main);
            }
        }
        resolve_flexible_lengths(items, l, inner_main, gap_main);
    }

    // Hypothetical cross sizes: given, stretched to a definite line, or the
    // content's size at the item's final main size.
    for (Item& it : items) {
        if (it.size_cross) {
            it.cross = std::max(clamp_size(*it.size_cross, it.min_cross, it.max_cross), it.pb_cross);
        } else if (auto st = stretched_cross(it)) {
            it.cross = *st;
        } else {
            OptSize k;
            main_of(k, row) = it.target;
            Avail room;
            main_of(room, row) = AvailableSpace::definite(it.target);
            cross_of(room, row) = shrink(avail_cross, it.margin_cross);
            Size<float> r = compute_node(c, it.id, k, room, Mode::Size);
            it.cross = cross_of(r, row);
        }
    }

    // Line cross sizes: the tallest outer item; a single-line container's
    // line is the container's inner cross size.
    for (Line& l : lines) {
        l.cross = 0;
        for (std::size_t i = l.begin; i < l.end; ++i) l.cross = std::max(l.cross, items[i].cross + items[i].margin_cross);
    }
    float lines_cross = gap_cross * static_cast<float>(lines.size() - 1);
    for (const Line& l : lines) lines_cross += l.cross;
    float inner_cross;
    if (inner_cross_known) {
        inner_cross = *inner_cross_known;
    } else {
        Dimension mn = row ? s.min_size.height : s.min_size.width, mx = row ? s.max_size.height : s.max_size.width;
        inner_cross = std::max(clamp_size(lines_cross + pb_cross, mn.resolved(), mx.resolved()), pb_cross) - pb_cross;
    }
    if (!wrap) {
        lines[0].cross = inner_cross;
        lines_cross = inner_cross;
    } else if ((s.align_content == Distribute::Normal || s.align_content == Distribute::Stretch) &&
               inner_cross > lines_cross) {
        // align-content stretch (normal for flex lines) shares the extra
        // cross space equally among the lines.
        float extra = (inner_cross - lines_cross) / static_cast<float>(lines.size());
        for (Line& l : lines) l.cross += extra;
        lines_cross = inner_cross;
    }

    Size<float> result;
    main_of(result, row) = inner_main + pb_main;
    cross_of(result, row) = inner_cross + pb_cross;
    if (mode == Mode::Size) return result;

    // Lines along the cross axis: align-content.
    {
        Spread sp = distribute(s.align_content, wrap ? inner_cross - lines_cross : 0.0f, lines.size());
        float at = sp.lead;
        for (Line& l : lines) {
            l.offset = at;
            at += l.cross + gap_cross + sp.between;
        }
    }

    for (const Line& l : lines) {
        std::size_t count = l.end - l.begin;
        float free = inner_main - line_length(l, true);
        // Main axis: positive free space goes to automatic margins first,
        // equally; only without them does justify-content distribute it.
        int autos = 0;
        for (std::size_t i = l.begin; i < l.end; ++i) autos += items[i].auto_main_start + items[i].auto_main_end;
        Spread sp;
        float per_auto = 0;
        if (autos > 0) per_auto = std::max(0.0f, free) / static_cast<float>(autos);
        else sp = distribute(s.justify_content, free, count);
        float at = sp.lead;
        for (std::size_t i = l.begin; i < l.end; ++i) {
            Item& it = items[i];
            float& ms = row ? it.margin.left : it.margin.top;
            float& me = row ? it.margin.right : it.margin.bottom;
            if (it.auto_main_start) ms = per_auto;
            if (it.auto_main_end) me = per_auto;
            it.main_offset = at + ms;
            at += ms + it.target + me + gap_main + sp.between;

            // Cross axis: stretch to the line, then automatic margins take
            // the leftover (both: centred), else align-self places the item.
            if (it.stretches()) it.cross = std::max(clamp_size(l.cross - it.margin_cross, it.min_cross, it.max_cross), it.pb_cross);
            float& cs_ = row ? it.margin.top : it.margin.left;
            float& ce = row ? it.margin.bottom : it.margin.right;
            float rest = l.cross - it.cross - it.margin_cross;
            if (it.auto_cross_start || it.auto_cross_end) {
                float share = std::max(0.0f, rest) / static_cast<float>(it.auto_cross_start + it.auto_cross_end);
                if (it.auto_cross_start) cs_ = share;
                if (it.auto_cross_end) ce = share;
                it.cross_offset = cs_;
            } else if (it.align == Align::End) {
                it.cross_offset = cs_ + rest;
            } else if (it.align == Align::Center) {
                it.cross_offset = cs_ + rest / 2;
            } else {
                it.cross_offset = cs_;
            }
        }
    }

    for (const Line& line : lines) {
        for (std::size_t i = line.begin; i < line.end; ++i) {
            Item& it = items[i];
            OptSize k;
            main_of(k, row) = it.target;
            cross_of(k, row) = it.cross;
            Avail room;
            main_of(room, row) = AvailableSpace::definite(it.target);
            cross_of(room, row) = AvailableSpace::definite(it.cross);
            compute_node(c, it.id, k, room, Mode::Layout);
            Layout& out = c.tree.node(it.id).layout;
            float main_pos = pb_main_start + it.main_offset;
            float cross_pos = pb_cross_start + line.offset + it.cross_offset;
            Point rel = relative_offset(*it.style);
            out.location = row ? Point{main_pos + rel.x, cross_pos + rel.y} : Point{cross_pos + rel.x, main_pos + rel.y};
            out.margin = it.margin;
        }
    }
    return result;
}

}  // namespace tessaline::layout::detail
