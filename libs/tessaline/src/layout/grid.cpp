// Grid containers, after the CSS grid algorithm as far as views use it:
// explicit tracks of minmax(length or auto, length, auto or fr), implicit
// tracks, placement by line numbers (negative from the end of the explicit
// grid) with row-major auto placement for the rest, intrinsic track sizing,
// maximising, flexible tracks, stretching auto tracks, content distribution
// and self-alignment in the grid area. Named lines, spans by count and
// dense packing are not part of it.

#include <cmath>
#include <vector>

#include "compute.hpp"

namespace tessaline::layout::detail {

namespace {

struct TrackState {
    Track def;
    float base = 0;
    float limit = inf;  // growth limit; infinite until an item or a length sets it
    float offset = 0;
    bool flexible() const { return def.max_kind == Track::Max::Fraction; }
};

struct Item : ItemBase {
    int row = 0, row_end = 0, col = 0, col_end = 0;  // zero-based track range [start, end)
    bool row_auto = false, col_auto = false;
    Align justify = Align::Stretch, align = Align::Stretch;
    float width = 0, height = 0;
};

// A line number to a zero-based line index: positive numbers count from the
// first line, negative ones from the last explicit line (-1 is the line after
// the last explicit track). Lines before the first are clamped to it, lines
// beyond the track cap to the cap.
int line_index(GridLine l, int explicit_count) {
    long v = l.line > 0 ? static_cast<long>(l.line) - 1 : static_cast<long>(explicit_count) + 1 + l.line;
    return static_cast<int>(std::clamp<long>(v, 0, max_grid_tracks));
}

// The track range of a placement, or none when both ends are auto. An end
// without a start spans one track before it; an end at or before the start
// is read as the tracks between the two lines, at least one.
bool resolve_span(GridPlacement p, int explicit_count, int& start, int& end) {
    if (p.start.is_auto() && p.end.is_auto()) return false;
    if (!p.start.is_auto() && !p.end.is_auto()) {
        start = line_index(p.start, explicit_count);
        end = line_index(p.end, explicit_count);
        if (end < start) std::swap(start, end);
        if (end == start) end = start + 1;
    } else if (!p.start.is_auto()) {
        start = line_index(p.start, explicit_count);
        end = start + 1;
    } else {
        end = std::max(line_index(p.end, explicit_count), 1);
        start = end - 1;
    }
    return true;
}

// Cells taken so far, as column intervals per row.
class Occupancy {
public:
    bool free(int row, int col, int col_end) const {
        if (row >= static_cast<int>(rows_.size())) return true;
        for (auto [a, b] : rows_[static_cast<std::size_t>(row)])
            if (col < b && a < col_end) return false;
        return true;
    }
    bool free_area(int row, int row_end, int col, int col_end) const {
        for (int r = row; r < row_end; ++r)
            if (!free(r, col, col_end)) return false;
        return true;
    }
    void take(int row, int row_end, int col, int col_end) {
        if (row_end > static_cast<int>(rows_.size())) rows_.resize(static_cast<std::size_t>(row_end));
        for (int r = row; r < row_end; ++r) rows_[static_cast<std::size_t>(r)].push_back({col, col_end});
    }

private:
    std::vector<std::vector<std::pair<int, int>>> rows_;
};

void place_items(std::vector<Item>& items, int explicit_cols, int explicit_rows, int& cols, int& rows) {
    Occupancy taken;
    cols = std::max(explicit_cols, 1);
    rows = explicit_rows;
    for (Item& it : items) {
        it.col_auto = !resolve_span(it.style->grid_column, explicit_cols, it.col, it.col_end);
        it.row_auto = !resolve_span(it.style->grid_row, explicit_rows, it.row, it.row_end);
        if (!it.col_auto) cols = std::max(cols, it.col_end);
        if (!it.row_auto) rows = std::max(rows, it.row_end);
    }
    // Items fixed on both axes first, then those fixed to a row (the first
    // free column of that row), then the rest in order from a cursor that
    // moves row by row.
    for (Item& it : items)
        if (!it.col_auto && !it.row_auto) taken.take(it.row, it.row_end, it.col, it.col_end);
    for (Item& it : items) {
        if (it.row_auto || !it.col_auto) continue;
        int c = 0;
        while (c < cols && !taken.free_area(it.row, it.row_end, c, c + 1)) ++c;
        it.col = c;
        it.col_end = c + 1;
        cols = std::max(cols, it.col_end);
        taken.take(it.row, it.row_end, it.col, it.col_end);
    }
    int cursor_row = 0, cursor_col = 0;
    for (Item& it : items) {
        if (!it.row_auto) continue;
        int span = it.col_auto ? 1 : it.col_end - it.col;
        if (!it.col_auto) {
            if (it.col < cursor_col) ++cursor_row;
            while (!taken.free(cursor_row, it.col, it.col_end)) ++cursor_row;
            cursor_col = it.col;
        } else {
            // The grid never has more auto-placed rows than items, so the
            // scan ends.
            while (true) {
                if (cursor_col + span > cols) {
                    cursor_col = 0;
                    ++cursor_row;
                    continue;
                }
                if (taken.free(cursor_row, cursor_col, cursor_col + span)) break;
                ++cursor_col;
            }
            it.col = cursor_col;
            it.col_end = cursor_col + span;
        }
        it.row = cursor_row;
        it.row_end = cursor_row + 1;
        taken.take(it.row, it.row_end, it.col, it.col_end);
        cursor_col = it.col_end;
        rows = std::max(rows, it.row_end);
    }
}

std::vector<TrackState> make_tracks(int count, const std::vector<Track>& explicit_tracks,
                                    const std::vector<Track>& implicit) {
    std::vector<TrackState> tracks(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        std::size_t k = static_cast<std::size_t>(i);
        if (k < explicit_tracks.size()) tracks[k].def = explicit_tracks[k];
        else if (!implicit.empty()) tracks[k].def = implicit[(k - explicit_tracks.size()) % implicit.size()];
    }
    return tracks;
}

float span_sum(const std::vector<TrackState>& t, int a, int b, float gap) {
    float sum = gap * static_cast<float>(std::max(0, b - a - 1));
    for (int i = a; i < b; ++i) sum += t[static_cast<std::size_t>(i)].base;
    return sum;
}

// What an item asks of the tracks it spans on one axis: its outer min-content
// and max-content sizes.
struct Contribution {
    float min = 0, max = 0;
};

void size_tracks(std::vector<TrackState>& tracks, const std::vector<Item>& items, bool columns,
                 AvailableSpace space, float gap, Distribute distribution,
                 const std::vector<Contribution>& asks) {
    auto span_of = [&](const Item& it) { return columns ? std::pair{it.col, it.col_end} : std::pair{it.row, it.row_end}; };
    // Initial sizes: a length minimum is the base, a length maximum the
    // growth limit; auto and fr start from 0 and an unset limit.
    for (TrackState& t : tracks) {
        t.base = t.def.min.automatic ? 0.0f : t.def.min.value;
        t.limit = t.def.max_kind == Track::Max::Length ? std::max(t.def.max, t.base) : inf;
    }
    // Items in one non-flexible track: an auto minimum grows to their
    // min-content size, an auto maximum to their max-content size.
    for (std::size_t i = 0; i < items.size(); ++i) {
        auto [a, b] = span_of(items[i]);
        if (b - a != 1) continue;
        TrackState& t = tracks[static_cast<std::size_t>(a)];
        if (t.flexible()) continue;
        if (t.def.min.automatic) t.base = std::max(t.base, asks[i].min);
        if (t.def.max_kind == Track::Max::Auto) t.limit = t.limit == inf ? asks[i].max : std::max(t.limit, asks[i].max);
    }
    // Items over several non-flexible tracks: what they need beyond the
    // spanned sizes goes equally to the spanned tracks with an auto minimum
    // (or all of them when none has one).
    for (std::size_t i = 0; i < items.size(); ++i) {
        auto [a, b] = span_of(items[i]);
        if (b - a < 2) continue;
        bool crosses_flexible = false;
        for (int k = a; k < b; ++k) crosses_flexible |= tracks[static_cast<std::size_t>(k)].flexible();
        if (crosses_flexible) continue;
        float extra = asks[i].min - span_sum(tracks, a, b, gap);
        if (extra <= 0) continue;
        int autos = 0;
        for (int k = a; k < b; ++k) autos += tracks[static_cast<std::size_t>(k)].def.min.automatic;
        for (int k = a; k < b; ++k) {
            TrackState& t = tracks[static_cast<std::size_t>(k)];
            if (autos == 0 || t.def.min.automatic) t.base += extra / static_cast<float>(autos == 0 ? b - a : autos);
        }
    }
    // A limit that nothing set, or that fell below the base, is the base.
    for (TrackState& t : tracks)
        if (t.limit == inf || t.limit < t.base) t.limit = t.base;
    // Items crossing flexible tracks: their min-content size beyond the
    // other spanned tracks goes to the flexible ones by their factors.
    for (std::size_t i = 0; i < items.size(); ++i) {
        auto [a, b] = span_of(items[i]);
        float factors = 0, fixed = gap * static_cast<float>(b - a - 1);
        for (int k = a; k < b; ++k) {
            const TrackState& t = tracks[static_cast<std::size_t>(k)];
            if (t.flexible()) factors += t.def.max;
            else fixed += t.base;
        }
        if (factors == 0) {
            bool any = false;
            for (int k = a; k < b; ++k) any |= tracks[static_cast<std::size_t>(k)].flexible();
            if (!any) continue;
        }
        float flex_now = 0;
        for (int k = a; k < b; ++k)
            if (tracks[static_cast<std::size_t>(k)].flexible()) flex_now += tracks[static_cast<std::size_t>(k)].base;
        float extra = asks[i].min - fixed - flex_now;
        if (extra <= 0) continue;
        int flexibles = 0;
        for (int k = a; k < b; ++k) flexibles += tracks[static_cast<std::size_t>(k)].flexible();
        for (int k = a; k < b; ++k) {
            TrackState& t = tracks[static_cast<std::size_t>(k)];
            if (!t.flexible()) continue;
            t.base += factors > 0 ? extra * t.def.max / factors : extra / static_cast<float>(flexibles);
            t.limit = std::max(t.limit, t.base);
        }
    }

    float gaps = tracks.empty() ? 0.0f : gap * static_cast<float>(tracks.size() - 1);
    auto used = [&] {
        float sum = gaps;
        for (const TrackState& t : tracks) sum += t.base;
        return sum;
    };
    // Maximise: with definite room, tracks grow equally toward their limits;
    // under a max-content constraint they take their limits; under a
    // min-content constraint they stay.
    if (space.is_definite()) {
        for (std::size_t round = 0; round <= tracks.size(); ++round) {
            float free = space.value - used();
            int growable = 0;
            for (const TrackState& t : tracks) growable += t.base < t.limit;
            if (free <= 0 || growable == 0) break;
            float share = free / static_cast<float>(growable);
            for (TrackState& t : tracks)
                if (t.base < t.limit) t.base = std::min(t.limit, t.base + share);
        }
    } else if (space.kind == AvailableSpace::Kind::MaxContent) {
        for (TrackState& t : tracks) t.base = t.limit;
    }
    // Flexible tracks: with definite room the leftover after the other
    // tracks is split by factor, tracks whose base already exceeds their
    // share dropping out; without it the fr unit is the largest base per
    // factor and the largest need per factor of the items crossing them.
    // Under a min-content constraint the fr unit is zero.
    bool any_flexible = false;
    for (const TrackState& t : tracks) any_flexible |= t.flexible();
    if (any_flexible && space.kind != AvailableSpace::Kind::MinContent) {
        float fr = 0;
        if (space.is_definite()) {
            std::vector<bool> inflexible(tracks.size(), false);
            for (std::size_t round = 0; round <= tracks.size(); ++round) {
                float leftover = space.value - gaps, factors = 0;
                for (std::size_t k = 0; k < tracks.size(); ++k) {
                    if (tracks[k].flexible() && !inflexible[k]) factors += tracks[k].def.max;
                    else leftover -= tracks[k].base;
                }
                fr = std::max(0.0f, leftover) / std::max(factors, 1.0f);
                bool changed = false;
                for (std::size_t k = 0; k < tracks.size(); ++k)
                    if (tracks[k].flexible() && !inflexible[k] && tracks[k].base > fr * tracks[k].def.max) {
                        inflexible[k] = true;
                        changed = true;
                    }
                if (!changed) break;
            }
        } else {
            for (const TrackState& t : tracks)
                if (t.flexible()) fr = std::max(fr, t.def.max > 1 ? t.base / t.def.max : t.base);
            for (std::size_t i = 0; i < items.size(); ++i) {
                auto [a, b] = span_of(items[i]);
                float factors = 0, fixed = gap * static_cast<float>(b - a - 1);
                bool any = false;
                for (int k = a; k < b; ++k) {
                    const TrackState& t = tracks[static_cast<std::size_t>(k)];
                    if (t.flexible()) { factors += t.def.max; any = true; }
                    else fixed += t.base;
                }
                if (any) fr = std::max(fr, (asks[i].max - fixed) / std::max(factors, 1.0f));
            }
        }
        for (TrackState& t : tracks)
            if (t.flexible()) t.base = std::max(t.base, fr * t.def.max);
    }
    // Stretch (normal for grid tracks): definite room left over goes
    // equally to the tracks with an auto maximum.
    if ((distribution == Distribute::Normal || distribution == Distribute::Stretch) && space.is_definite()) {
        float free = space.value - used();
        int autos = 0;
        for (const TrackState& t : tracks) autos += !t.flexible() && t.def.max_kind == Track::Max::Auto;
        if (free > 0 && autos > 0)
            for (TrackState& t : tracks)
                if (!t.flexible() && t.def.max_kind == Track::Max::Auto) t.base += free / static_cast<float>(autos);
    }
}

void place_tracks(std::vector<TrackState>& tracks, float inner, float gap, Distribute distribution) {
    float used = tracks.empty() ? 0.0f : gap * static_cast<float>(tracks.size() - 1);
    for (const TrackState& t : tracks) used += t.base;
    Spread sp = distribute(distribution, inner - used, tracks.size());
    float at = sp.lead;
    for (TrackState& t : tracks) {
        t.offset = at;
        at += t.base + gap + sp.between;
    }
}

}  // namespace

Size<float> compute_grid(Context& c, NodeId id, OptSize known, Avail available, Mode mode) {
    const Style& s = c.tree.node(id).style;
    Box b = box_of(s);
    std::optional<float> inner_w_known = minus(known.width, b.pb_x());
    std::optional<float> inner_h_known = minus(known.height, b.pb_y());
    AvailableSpace room_w = inner_w_known ? AvailableSpace::definite(*inner_w_known) : shrink(available.width, b.pb_x());
    AvailableSpace room_h = inner_h_known ? AvailableSpace::definite(*inner_h_known) : shrink(available.height, b.pb_y());

    std::vector<Item> items = in_flow_items<Item>(c, id);
    for (Item& it : items) {
        it.justify = resolve_align(it.style->justify_self, s.justify_items);
        it.align = resolve_align(it.style->align_self, s.align_items);
    }
    int cols = 0, rows = 0;
    place_items(items, static_cast<int>(s.grid_template_columns.size()), static_cast<int>(s.grid_template_rows.size()),
                cols, rows);
    std::vector<TrackState> col_tracks = make_tracks(cols, s.grid_template_columns, s.grid_auto_columns);
    std::vector<TrackState> row_tracks = make_tracks(rows, s.grid_template_rows, s.grid_auto_rows);

    // Columns first, from each item's outer min-content and max-content
    // widths.
    std::vector<Contribution> asks(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Item& it = items[i];
        float mx = it.margin.left + it.margin.right;
        asks[i].min = compute_node(c, it.id, {}, {AvailableSpace::min_content(), AvailableSpace::max_content()}, Mode::Size).width + mx;
        asks[i].max = compute_node(c, it.id, {}, {AvailableSpace::max_content(), AvailableSpace::max_content()}, Mode::Size).width + mx;
    }
    size_tracks(col_tracks, items, true, room_w, s.gap.width, s.justify_content, asks);

    // An item's width in its area: stretched when its width is auto and its
    // side margins are not, else its content's width fitted to the area.
    auto area = [](const std::vector<TrackState>& t, int a, int bnd, float gap) {
        return span_sum(t, a, bnd, gap);
    };
    for (Item& it : items) {
        const Style& cs = *it.style;
        float area_w = area(col_tracks, it.col, it.col_end, s.gap.width);
        float mx = it.margin.left + it.margin.right;
        Box cb = box_of(cs);
        if (it.justify == Align::Stretch && cs.size.width.automatic && !cs.margin.left.automatic &&
            !cs.margin.right.automatic) {
            it.width = std::max(clamp_size(area_w - mx, cs.min_size.width.resolved(), cs.max_size.width.resolved()), cb.pb_x());
        } else {
            it.width = compute_node(c, it.id, {}, {AvailableSpace::definite(std::max(0.0f, area_w - mx)), AvailableSpace::max_content()}, Mode::Size).width;
        }
    }
    // Rows from each item's outer height at that width.
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Item& it = items[i];
        float my = it.margin.top + it.margin.bottom;
        OptSize k{it.width, std::nullopt};
        asks[i].min = compute_node(c, it.id, k, {AvailableSpace::definite(it.width), AvailableSpace::min_content()}, Mode::Size).height + my;
        asks[i].max = compute_node(c, it.id, k, {AvailableSpace::definite(it.width), AvailableSpace::max_content()}, Mode::Size).height + my;
    }
    size_tracks(row_tracks, items, false, room_h, s.gap.height, s.align_content, asks);

    auto total = [](const std::vector<TrackState>& t, float gap) {
        float sum = t.empty() ? 0.0f : gap * static_cast<float>(t.size() - 1);
        for (const TrackState& x : t) sum += x.base;
        return sum;
    };
    float inner_w = inner_w_known ? *inner_w_known
                                  : std::max(clamp_size(total(col_tracks, s.gap.width) + b.pb_x(), s.min_size.width.resolved(),
                                                        s.max_size.width.resolved()), b.pb_x()) - b.pb_x();
    float inner_h = inner_h_known ? *inner_h_known
                                  : std::max(clamp_size(total(row_tracks, s.gap.height) + b.pb_y(), s.min_size.height.resolved(),
                                                        s.max_size.height.resolved()), b.pb_y()) - b.pb_y();
    Size<float> result{inner_w + b.pb_x(), inner_h + b.pb_y()};
    if (mode == Mode::Size) return result;

    place_tracks(col_tracks, inner_w, s.gap.width, s.justify_content);
    place_tracks(row_tracks, inner_h, s.gap.height, s.align_content);

    for (Item& it : items) {
        const Style& cs = *it.style;
        Box cb = box_of(cs);
        float area_x = col_tracks[static_cast<std::size_t>(it.col)].offset;
        float area_y = row_tracks[static_cast<std::size_t>(it.row)].offset;
        float area_w = area(col_tracks, it.col, it.col_end, s.gap.width);
        float area_h = area(row_tracks, it.row, it.row_end, s.gap.height);
        float my = it.margin.top + it.margin.bottom;
        if (it.align == Align::Stretch && cs.size.height.automatic && !cs.margin.top.automatic &&
            !cs.margin.bottom.automatic) {
            it.height = std::max(clamp_size(area_h - my, cs.min_size.height.resolved(), cs.max_size.height.resolved()), cb.pb_y());
        } else {
            it.height = compute_node(c, it.id, {it.width, std::nullopt},
                                     {AvailableSpace::definite(it.width), AvailableSpace::definite(std::max(0.0f, area_h - my))},
                                     Mode::Size).height;
        }
        // Self-alignment in the area: automatic margins take the leftover
        // (both: centred), else start, end or centre; stretch has already
        // filled the area and sits at the start.
        auto place = [](float area_size, float size, float& m0, float& m1, bool auto0, bool auto1, Align a) {
            float rest = area_size - size - m0 - m1;
            if (auto0 || auto1) {
                float share = std::max(0.0f, rest) / static_cast<float>(auto0 + auto1);
                if (auto0) m0 = share;
                if (auto1) m1 = share;
                return m0;
            }
            if (a == Align::End) return m0 + rest;
            if (a == Align::Center) return m0 + rest / 2;
            return m0;
        };
        float x = place(area_w, it.width, it.margin.left, it.margin.right, cs.margin.left.automatic,
                        cs.margin.right.automatic, it.justify);
        float y = place(area_h, it.height, it.margin.top, it.margin.bottom, cs.margin.top.automatic,
                        cs.margin.bottom.automatic, it.align);
        compute_node(c, it.id, {it.width, it.height},
                     {AvailableSpace::definite(it.width), AvailableSpace::definite(it.height)}, Mode::Layout);
        Layout& out = c.tree.node(it.id).layout;
        Point rel = relative_offset(cs);
        out.location = {b.pb.left + area_x + x + rel.x, b.pb.top + area_y + y + rel.y};
        out.margin = it.margin;
    }
    return result;
}

}  // namespace tessaline::layout::detail
