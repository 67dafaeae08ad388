/*
 * Lays out a candidate window as a list of text and fill operations, then draws that list on a
 * pixmap with a shadow around it. Layout runs in two passes: the first sums up the preedit line,
 * the notice and the candidates to get the panel's size, the second places the pieces by the same
 * sums, so a change to a gap in one pass needs its match in the other. Measuring and painting
 * share that layout and so agree on the size. Coordinates start at the panel's corner; the margin
 * is added only when painting.
 */
#include "ui/painter/plain.hpp"

#include "veltrana-base/text/utf8.hpp"

#include "tessaline/canvas/canvas.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <variant>

namespace veltrana::server::ui::painter {

using tessaline::Color;
using tessaline::TextStyle;
using Kind = candidates::AnnotationSpan::Kind;
using platform::pipe::protocol::SegmentKind;

namespace {

constexpr std::string_view cloud_mark = "\u2601";
constexpr std::string_view ellipsis = "\u2026";

// Takes 0xRRGGBB; the casts keep the low byte of each shift, so 0xFF9F0A becomes 255, 159, 10.
Color hex(std::uint32_t rgb) {
    return Color::rgba(static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                       static_cast<std::uint8_t>(rgb));
}

// What the layout draws, in panel coordinates.
struct TextOp {
    std::string text;
    float size;
    Color color;
    float x, y;
};
struct FillOp {
    float x, y, width, height, radius;
    Color color;
};
using DrawOp = std::variant<TextOp, FillOp>;

// Characters of a UTF-8 text, as byte offsets of their starts.
std::vector<std::size_t> char_starts(std::string_view text) {
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a character and are skipped: "a" followed by a
        // three-byte character gives 0 and 1.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
    }
    return starts;
}

}  // namespace

PlainStyle PlainStyle::create(std::uint32_t dpi, bool dark) {
    dpi = std::max<std::uint32_t>(dpi, 96);
    PlainStyle s;
    // Scales a length given for 96 dpi, rounding down: 16 becomes 24 at 144 dpi, and 11 becomes 13
    // at 120 dpi. The clamp above keeps lengths from shrinking below their 96 dpi values.
    const auto at = [dpi](std::int32_t base) { return static_cast<std::int32_t>(dpi * base / 96); };
    s.main_size = static_cast<float>(at(16));
    s.small_size = static_cast<float>(at(12));
    s.tiny_size = static_cast<float>(at(11));
    s.symbol_size = static_cast<float>(at(15));
    s.text = hex(dark ? 0xF5F5F7 : 0x1D1D1F);
    s.secondary = hex(dark ? 0xAEAEB2 : 0x6B6B70);
    s.faint = hex(dark ? 0x8E8E93 : 0xA0A0A6);
    s.fresh = hex(dark ? 0xFF9F0A : 0xFF9500);
    s.label = hex(dark ? 0x8E8E93 : 0xA0A0A6);
    s.accent = hex(dark ? 0x40C8E0 : 0x30B0C7);
    s.background = hex(dark ? 0x2A2A2C : 0xF8F8F8);
    s.highlight = hex(dark ? 0x2F4D72 : 0xCFE4F9);
    s.pad = at(8);
    s.small = at(4);
    s.gap = at(8);
    s.radius = at(8);
    return s;
}

// Measuring and drawing both take their style from here; if they differed, text would no longer
// fit the space laid out for it. A size of 16 gives a line height of 21.
TextStyle text_style(float size, Color color) {
    TextStyle t;
    t.size = size;
    t.point_size = size;
    t.line_height = std::round(size * 1.3f);
    t.color = color;
    return t;
}

void paint_panel(tessaline::Canvas& canvas, std::int32_t margin, std::int32_t w, std::int32_t h, float radius,
                 Color fill) {
    const auto m = static_cast<float>(margin);
    const auto fw = static_cast<float>(w);
    const auto fh = static_cast<float>(h);
    // Rings of growing size and falling strength, a little lower than the
    // panel, as light from above casts them.
    for (std::int32_t i = margin; i >= 1; --i) {
        const auto grow = static_cast<float>(i);
        // The division is whole-number and the clamp keeps even the faintest ring visible. With a
        // margin of 16 the outermost ring gets 40 * 1 / 257 = 0, raised to 1, and the innermost
        // 640 / 257 = 2. The rings overlap, so the shadow builds up towards the panel.
        const auto alpha = static_cast<std::uint8_t>(std::clamp(40 * (margin - i + 1) / (margin * margin + 1), 1, 40));
        canvas.fill_rounded_rect(m - grow, m - grow + grow / 3, fw + 2 * grow, fh + 2 * grow, radius + grow,
                                 Color::rgba(0, 0, 0, alpha));
    }
    // Drawn last, to cover the part of the rings that lies under the panel.
    canvas.fill_rounded_rect(m, m, fw, fh, radius, fill);
}

// A size of 125 percent at 144 dpi gives 1.25 * 1.5 = 1.875; a dpi below 96 counts as 96.
float window_scale(std::uint32_t dpi, std::uint32_t size_percent) {
    return static_cast<float>(size_percent) / 100.0f * static_cast<float>(std::max<std::uint32_t>(dpi, 96)) / 96.0f;
}

std::int32_t plain_margin(std::uint32_t dpi) {
    // 96 dpi gives 16 and 144 dpi gives 24. The dpi is not raised to 96 here; the floor of 2
    // applies below 12 dpi.
    const auto m = static_cast<std::int32_t>(dpi / 6);
    return m < 2 ? 2 : m;
}

struct PlainPainter::Layout {
    std::int32_t width = 0;
    std::int32_t height = 0;
    // Kept in painting order: a highlight must come before the text that lies on it.
    std::vector<DrawOp> ops;
    std::vector<HitRegion> regions;
};

PlainPainter::Layout PlainPainter::lay_out(const CandidateView& view, const PlainStyle& style) {
    const std::int32_t P = style.pad, S = style.small, G = style.gap, R = style.radius;
    auto width = [&](std::string_view text, float size) {
        if (text.empty()) return 0;
        // Rounded up, so that whole-pixel positions added from these widths never fall short of
        // the measured text.
        return static_cast<std::int32_t>(std::ceil(fonts_.measure(text, text_style(size, style.text)).width));
    };
    auto height = [&](std::string_view text, float size) {
        return static_cast<std::int32_t>(std::ceil(fonts_.measure(text, text_style(size, style.text)).height));
    };
    // Tries the longest cut first, on character boundaries: "abcd" is tried as "abc", "ab" and
    // "a", each with the ellipsis. When none fits, the ellipsis alone is returned even if it is
    // wider than `max`. The flag tells whether anything was cut.
    auto shorten = [&](const std::string& text, float size, float max) -> std::pair<std::string, bool> {
        if (text.empty() || static_cast<float>(width(text, size)) <= max) return {text, false};
        const auto starts = char_starts(text);
        for (std::size_t k = starts.size() - 1; k >= 1; --k) {
            std::string cut = text.substr(0, starts[k]) + std::string(ellipsis);
            if (static_cast<float>(width(cut, size)) <= max) return {cut, true};
        }
        return {std::string(ellipsis), true};
    };
    auto span_color = [&](Kind kind) {
        switch (kind) {
            case Kind::Plain: return style.secondary;
            case Kind::Fresh: return style.fresh;
            default: return style.faint;
        }
    };

    const std::int32_t lh = height("x", style.small_size);
    // One full-width character serves as the em by which the grid sizes its columns.
    const std::int32_t gw = width("\u56FD", style.main_size);
    const std::int32_t gh = height("\u56FD", style.main_size);
    const std::int32_t dw = width("8", style.tiny_size);
    const std::int32_t t = std::max(1, P / 8);
    const std::int32_t cloud_part = G / 2 + width(cloud_mark, style.small_size);
    const auto& items = view.items;
    const std::size_t n = items.size();

    // Must add up to what draw_candidate advances: the cloud mark with its gap, the text, then the
    // auxiliary text.
    auto item_width = [&](const candidates::CandidateRenderItem& item) {
        return width(item.text, style.main_size) + (item.cloud ? cloud_part : 0) +
               (item.aux ? width(*item.aux, style.small_size) : 0);
    };
    auto annotation_width = [&](const candidates::CandidateRenderItem& item) {
        std::int32_t sum = 0;
        for (const auto& span : item.annotation) sum += width(span.text, style.small_size);
        return sum;
    };
    auto row_height = [&] {
        std::int32_t rh = 0;
        // An empty text is measured as "x", so its row keeps a line's height. All rows share the
        // tallest height, with S above and below the text.
        for (const auto& item : items) rh = std::max(rh, height(item.text.empty() ? "x" : item.text, style.main_size) + 2 * S);
        return rh;
    };

    // Preedit line and notice.
    std::string joined;
    for (const auto& piece : view.preedit) joined += piece.text;
    const bool preedit_line = !view.preedit.empty() || view.sentence.has_value();
    std::int32_t pw = 0, ph = 0;
    if (preedit_line) {
        // The extra `t` is the room for the caret, which may stand after the last character.
        if (!view.preedit.empty()) pw = width(joined, style.small_size) + t;
        if (view.sentence) {
            pw += G + width(cloud_mark, style.small_size) + width(*view.sentence, style.small_size) + G / 2;
        }
        ph = lh + 2 * S;
    }
    const std::int32_t nw = view.notice ? width(*view.notice, style.small_size) : 0;
    const std::int32_t nh = view.notice ? lh + S : 0;

    // Candidates.
    enum class Shape { Vertical, Row, Grid } shape =
        !view.horizontal ? Shape::Vertical : (view.columns >= 1 ? Shape::Grid : Shape::Row);
    std::int32_t cw = 0, ch = 0;
    std::int32_t L = 0, T = 0, A = 0, rh = row_height();
    const std::int32_t page_w = view.page_label ? width(*view.page_label, style.tiny_size) : 0;
    const std::int32_t page_h = view.page_label ? height(*view.page_label, style.tiny_size) : 0;
    // At least 1, because the grid code divides by it and takes remainders.
    const std::size_t c = std::max<std::uint64_t>(view.columns, 1);
    std::vector<std::int32_t> slot(c, 0);
    // The grid's texts as shown, one for each item, with a flag for those that were shortened.
    // Stays empty in the other shapes.
    std::vector<std::pair<std::string, bool>> cells;
    // Null when the highlight lies outside the items; the code that shows its annotation relies on
    // this check.
    const candidates::CandidateRenderItem* highlighted = view.highlight < n ? &items[view.highlight] : nullptr;
    if (shape == Shape::Vertical) {
        for (const auto& item : items) {
            L = std::max(L, width(item.label, style.tiny_size));
            T = std::max(T, item_width(item));
            A = std::max(A, annotation_width(item));
        }
        // Labels, texts and annotations form three columns, each as wide as its widest entry. With
        // G 8, L 8, T 64 and A 40 this is 8 + 8 + 64 + 48 = 128; without annotations the last 48
        // drop out.
        cw = G + L + T + (A > 0 ? G + A : 0);
        ch = static_cast<std::int32_t>(n) * rh;
        if (view.page_label) {
            ch += S + page_h;
            cw = std::max(cw, page_w);
        }
    } else if (shape == Shape::Row && n > 0) {
        for (const auto& item : items) {
            cw += width(item.label, style.tiny_size) + G / 2 + item_width(item);
        }
        // Gaps lie only between items, and half a pad at each end leaves room for the highlight,
        // which reaches that far beyond its item.
        cw += static_cast<std::int32_t>(n - 1) * G + (P / 2) * 2;
        if (view.page_label) cw += G + page_w;
        ch = rh;
        // A row shows only the highlighted item's annotation, on a line of its own below, so the
        // panel's size can change as the highlight moves.
        if (highlighted && !highlighted->annotation.empty()) {
            cw = std::max(cw, annotation_width(*highlighted));
            ch = rh + S + lh;
        }
    } else if (shape == Shape::Grid && n > 0) {
        std::vector<std::int32_t> w(c, 0);
        // Given widths count only when there is one for each column; otherwise the columns are
        // sized from their contents.
        const bool ems = view.column_ems.size() == c;
        for (std::size_t i = 0; ems && i < c; ++i) {
            const double value = static_cast<double>(view.column_ems[i]) * gw + (P * 3 / 16);
            // Converting a NaN or an out-of-range double to an integer is undefined, so such
            // values are stopped before the cast.
            w[i] = std::isfinite(value) ? static_cast<std::int32_t>(std::clamp(value, 0.0, 1e6)) : 0;
        }
        for (std::size_t k = 0; k < n; ++k) {
            const std::size_t col = k % c;
            const std::int32_t cm = items[k].cloud ? cloud_part : 0;
            if (ems) {
                double estimate = 0;
                for (std::size_t at : char_starts(items[k].text)) {
                    // Estimates the width in ems, 0.62 for an ASCII character and 1 for others.
                    // Two letters and one full-width character make 2.24 ems, or 35.84 pixels with
                    // an em of 16. A text whose estimate fits is kept whole; otherwise it is
                    // measured and shortened if needed.
                    estimate += static_cast<unsigned char>(items[k].text[at]) < 0x80 ? 0.62 : 1.0;
                }
                if (w[col] >= gw * estimate + cm) {
                    cells.emplace_back(items[k].text, false);
                } else {
                    cells.push_back(shorten(items[k].text, style.main_size, static_cast<float>(std::max(w[col] - cm, 0))));
                }
            } else {
                // Without given widths a cell may take up to four ems, its cloud mark included,
                // and the column grows to its widest cell.
                cells.push_back(shorten(items[k].text, style.main_size, static_cast<float>(std::max(4 * gw - cm, 0))));
                w[col] = std::max({w[col], cm + width(cells.back().first, style.main_size), 0});
            }
        }
        for (std::size_t i = 0; i < c; ++i) slot[i] = G / 2 + dw + w[i];
        rh = gh + 2 * S;
        // Rounds up, so a partly filled last row counts: 7 items in 3 columns make 3 rows.
        const auto rows = static_cast<std::int32_t>((n + c - 1) / c);
        for (std::int32_t s : slot) cw += s;
        cw += static_cast<std::int32_t>(c - 1) * G + (P / 2) * 2;
        // The detail line below the grid is reserved even when nothing is highlighted, so the
        // height does not depend on the highlight.
        ch = rows * rh + S + lh;
    } else if (!view.horizontal) {
        cw = G;
    }

    Layout out;
    out.width = 2 * P + std::max({pw, cw, nw});
    out.height = 2 * P + ph + nh + ch;
    const std::int32_t W = out.width;
    auto text_op = [&](std::string text, float size, Color color, std::int32_t x, std::int32_t y) {
        // Measured before the text is moved into the operation; the width goes back to the caller
        // as the advance.
        const std::int32_t w = width(text, size);
        out.ops.push_back(TextOp{std::move(text), size, color, static_cast<float>(x), static_cast<float>(y)});
        return w;
    };
    auto fill = [&](std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::int32_t r, Color color) {
        out.ops.push_back(FillOp{static_cast<float>(x), static_cast<float>(y), static_cast<float>(w),
                                 static_cast<float>(h), static_cast<float>(r), color});
    };
    auto region = [&](std::size_t position, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
        out.regions.push_back({HitTarget{HitTarget::Candidate{position}}, static_cast<float>(x), static_cast<float>(y),
                               static_cast<float>(w), static_cast<float>(h)});
    };
    auto draw_candidate = [&](const candidates::CandidateRenderItem& item, const std::string& text, std::int32_t x,
                              std::int32_t y, std::int32_t off) {
        // The main text starts at `y`, while the smaller cloud mark and auxiliary text are lowered
        // by `off` to centre them on it.
        std::int32_t e = 0;
        Color color = style.text;
        if (item.cloud) {
            text_op(std::string(cloud_mark), style.small_size, style.accent, x, y + off);
            e = cloud_part;
            color = style.accent;
        }
        const std::int32_t w = text_op(text, style.main_size, color, x + e, y);
        if (item.aux) text_op(*item.aux, style.small_size, style.secondary, x + e + w, y + off);
    };
    auto draw_spans = [&](const candidates::CandidateRenderItem& item, std::int32_t x, std::int32_t y,
                          std::int32_t room) {
        for (const auto& span : item.annotation) {
            // Each span uses up part of the room. The one that no longer fits is shortened, and
            // those after it are dropped once no room is left.
            if (room <= 0) break;
            auto [shown, cut] = shorten(span.text, style.small_size, static_cast<float>(room));
            (void)cut;
            const std::int32_t w = text_op(std::move(shown), style.small_size, span_color(span.kind), x, y);
            x += w;
            room -= w;
        }
    };
    const std::int32_t r2 = std::max(1, (R / 2) * 2) / 2;

    std::int32_t y = P;
    if (preedit_line) {
        const std::int32_t y1 = P + S;
        std::int32_t x = P;
        for (const auto& piece : view.preedit) {
            const Color color = piece.kind == SegmentKind::Typed ? style.secondary : style.faint;
            const std::int32_t x2 = x + text_op(piece.text, style.small_size, color, x, y1);
            // A corrected piece is struck through at mid-height; an auxiliary code is underlined
            // at the bottom of the line.
            if (piece.kind == SegmentKind::Corrected) fill(x, y1 + lh / 2, x2 - x, t, 0, style.faint);
            if (piece.kind == SegmentKind::AuxCode) fill(x, y1 + lh, x2 - x, t, 0, style.faint);
            x = x2;
        }
        if (!view.preedit.empty()) {
            const auto starts = char_starts(joined);
            // The cursor counts characters over all pieces joined, not bytes; a cursor past the
            // end puts the caret after the last one.
            const std::size_t end = view.cursor < starts.size() ? starts[view.cursor] : joined.size();
            const std::int32_t cx = P + width(std::string_view(joined).substr(0, end), style.small_size);
            fill(cx, y1, t, lh, 0, style.text);
            x += t;
        }
        if (view.sentence) {
            x += G;
            x += text_op(std::string(cloud_mark), style.small_size, style.accent, x, y1);
            text_op(*view.sentence, style.small_size, style.secondary, x, y1);
        }
        y += ph;
    }
    if (view.notice) {
        text_op(*view.notice, style.small_size, style.faint, P, y);
        y += lh + S;
    }
    const std::int32_t main_h = n > 0 ? height(items[0].text.empty() ? "x" : items[0].text, style.main_size) : 0;
    // With a main text 21 high and small text 16 high, small text moves down by 2. The first item
    // stands for all rows here.
    const std::int32_t off = std::max(0, (main_h - lh) / 2);
    if (shape == Shape::Vertical) {
        const std::int32_t text_x = P + L + G;
        const std::int32_t ann_x = text_x + T + G;
        std::int32_t yr = y;
        for (std::size_t j = 0; j < n; ++j, yr += rh) {
            if (j == view.highlight) fill(P / 2, yr, W - P, rh, r2, style.highlight);
            // The same rectangle as the highlight, so a click anywhere in the row counts, beside
            // the text too.
            region(j, P / 2, yr, W - P, rh);
            text_op(items[j].label, style.tiny_size, style.label, P, yr + S + off);
            draw_candidate(items[j], items[j].text, text_x, yr + S, off);
            draw_spans(items[j], ann_x, yr + S + off, W - ann_x);
        }
        // After the loop `yr` is just below the last row, where the S + page_h added to the height
        // lies.
        if (view.page_label) text_op(*view.page_label, style.tiny_size, style.label, W - page_w - P, yr + S);
    } else if (shape == Shape::Row) {
        std::int32_t x = P + P / 2;
        for (std::size_t j = 0; j < n; ++j) {
            const std::int32_t lw = width(items[j].label, style.tiny_size);
            const std::int32_t iw = lw + G / 2 + item_width(items[j]);
            if (j == view.highlight) fill(x - P / 2, y, iw + P, rh, r2, style.highlight);
            // The region is P wider than the item, while items are G apart. The style's pad and
            // gap are equal, so neighbouring regions meet without overlapping.
            region(j, x - P / 2, y, iw + P, rh);
            text_op(items[j].label, style.tiny_size, style.label, x, y + S + off);
            draw_candidate(items[j], items[j].text, x + lw + G / 2, y + S, off);
            x += iw + G;
        }
        if (view.page_label) text_op(*view.page_label, style.tiny_size, style.label, W - page_w - P, y + S + off);
        if (highlighted && !highlighted->annotation.empty()) draw_spans(*highlighted, P + P / 2, y + rh + S / 2, W - 2 * P);
    } else if (shape == Shape::Grid && n > 0) {
        const std::int32_t goff = std::max(0, (gh - lh) / 2);
        for (std::size_t k = 0; k < n; ++k) {
            // A cell with neither text nor label gets no highlight and no region, but still holds
            // its place, since positions follow from `k`.
            if (cells[k].first.empty() && items[k].label.empty()) continue;
            const std::size_t col = k % c;
            const auto row = static_cast<std::int32_t>(k / c);
            std::int32_t x = P + P / 2 + static_cast<std::int32_t>(col) * G;
            // With P and G at 8 and the first two slots 40 and 50 wide, the third column starts at
            // 12 + 16 + 90 = 118.
            for (std::size_t i = 0; i < col; ++i) x += slot[i];
            const std::int32_t yr = y + row * rh;
            if (k == view.highlight) fill(x - P / 2, yr, slot[col] + P, rh, r2, style.highlight);
            region(k, x - P / 2, yr, slot[col] + P, rh);
            if (!items[k].label.empty()) text_op(items[k].label, style.tiny_size, style.label, x, yr + S + goff);
            draw_candidate(items[k], cells[k].first, x + G / 2 + dw, yr + S, goff);
        }
        const auto rows = static_cast<std::int32_t>((n + c - 1) / c);
        const std::int32_t yd = y + S / 2 + rows * rh;
        std::int32_t xd = P + P / 2;
        std::int32_t room = W - P - xd;
        if (view.page_label) {
            text_op(*view.page_label, style.tiny_size, style.label, W - P - page_w, yd);
            // The page label sits at the right end of the detail line, so its width and a gap are
            // taken from what the details may use.
            room -= page_w + G;
        }
        if (highlighted) {
            // A highlighted text cut in its cell is repeated here in smaller type, shortened again
            // only if this line is too narrow as well. Its annotation follows after a gap of 5/4
            // pad, 10 pixels for a pad of 8.
            if (cells[view.highlight].second) {
                auto [full, cut] = shorten(highlighted->text, style.small_size, static_cast<float>(std::max(room, 0)));
                (void)cut;
                const std::int32_t advance = text_op(std::move(full), style.small_size, style.text, xd, yd) + (5 * P) / 4;
                xd += advance;
                room -= advance;
            }
            draw_spans(*highlighted, xd, yd, room);
        }
    }
    return out;
}

// Returns the panel's size without the margin, which a caller must add on each side to get the
// picture's size.
std::pair<std::int32_t, std::int32_t> PlainPainter::measure(const CandidateView& view, const PlainStyle& style) {
    const Layout layout = lay_out(view, style);
    return {layout.width, layout.height};
}

std::optional<PlainPicture> PlainPainter::paint(const CandidateView& view, const PlainStyle& style,
                                                std::int32_t margin) {
    Layout layout = lay_out(view, style);
    // An empty size gives no picture, as does a pixmap that cannot be created; callers must handle
    // both as nullopt.
    if (layout.width < 1 || layout.height < 1) return std::nullopt;
    const auto full_w = static_cast<std::uint32_t>(layout.width + 2 * margin);
    const auto full_h = static_cast<std::uint32_t>(layout.height + 2 * margin);
    auto pixmap = tessaline::Pixmap::create(full_w, full_h);
    if (!pixmap) return std::nullopt;
    tessaline::Canvas canvas(std::move(*pixmap));
    const auto m = static_cast<float>(margin);
    paint_panel(canvas, margin, layout.width, layout.height, static_cast<float>(style.radius), style.background);
    for (const DrawOp& op : layout.ops) {
        if (const auto* fill = std::get_if<FillOp>(&op)) {
            // A radius of 0 marks the caret and the lines through or under text, which are drawn
            // as plain rectangles.
            if (fill->radius > 0) {
                canvas.fill_rounded_rect(m + fill->x, m + fill->y, fill->width, fill->height, fill->radius, fill->color);
            } else {
                canvas.fill_rect(m + fill->x, m + fill->y, fill->width, fill->height, fill->color);
            }
            continue;
        }
        const auto& text = std::get<TextOp>(op);
        if (text.text.empty()) continue;
        fonts_.draw_text(canvas, text.text, text_style(text.size, text.color), m + text.x, m + text.y);
    }
    // The regions are moved out unshifted, still in panel coordinates. The margin goes along with
    // them, since a point in the picture is that much further right and down.
    PlainPicture picture{std::move(canvas).into_pixmap(), margin, layout.width, layout.height,
                         std::move(layout.regions)};
    return picture;
}

}  // namespace veltrana::server::ui::painter
