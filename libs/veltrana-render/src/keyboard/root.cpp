/*
 * Turns outline text such as "M 0 0 L 10 0 Z" into a shared, read-only glyph, or null when the
 * text or the box is refused. parse_root_glyph cuts the trimmed text into a letter and the numbers
 * after it, reads those with parse_numbers and feeds the step to an OutlineBuilder. The builder
 * holds a move back until something needs it, and finish() consumes the builder, so it has to come
 * last. The optional box is checked only once the outline has been accepted.
 */
#include "veltrana-render/keyboard/root.hpp"

#include <cmath>
#include <vector>

#include "veltrana-base/numbers/parse.hpp"
#include "veltrana-base/text/properties.hpp"
#include "veltrana-base/text/trim.hpp"
#include "veltrana-base/text/utf8.hpp"

namespace veltrana::render::keyboard::root {
namespace {

namespace text = veltrana::base::text;

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The numbers of one argument run, split at Unicode white space; none when
// a piece is not a plain decimal number.
std::optional<std::vector<float>> parse_numbers(std::string_view run) {
    std::vector<float> numbers;
    std::size_t pos = 0;
    std::size_t piece = 0;
    auto take = [&](std::size_t end) {
        // An empty piece is skipped, so leading, trailing and repeated white space add no number:
        // " 10  20" yields 10 and 20.
        if (end == piece) return true;
        auto n = base::numbers::parse_f32(run.substr(piece, end - piece), base::numbers::PlusSign::Allowed);
        if (!n) return false;
        numbers.push_back(*n);
        return true;
    };
    while (pos < run.size()) {
        const auto d = text::decode_utf8(run, pos);
        if (d.valid && text::is_white_space(d.scalar)) {
            if (!take(pos)) return std::nullopt;
            piece = pos + d.length;
        }
        pos += d.length;
    }
    if (!take(run.size())) return std::nullopt;
    return numbers;
}

// The path so far, with the rules of the outline text: a move right after
// a move replaces it and a step before any move starts at (0, 0).
class OutlineBuilder {
public:
    void move(float x, float y) {
        pending_move_ = tessaline::Point{x, y};
    }
    void begin() {
        // A held move is written only here, so "M 1 1 M 5 5 L 9 9" starts at (5, 5) and counts two
        // steps.
        if (pending_move_) {
            builder_.move_to(pending_move_->x, pending_move_->y);
            pending_move_.reset();
            ++steps_;
        } else if (steps_ == 0) {
            builder_.move_to(0, 0);
            ++steps_;
        }
    }
    void line(float x, float y) {
        begin();
        builder_.line_to(x, y);
        ++steps_;
    }
    void quad(float x1, float y1, float x, float y) {
        begin();
        builder_.quad_to(x1, y1, x, y);
        ++steps_;
    }
    void cubic(float x1, float y1, float x2, float y2, float x, float y) {
        begin();
        builder_.cubic_to(x1, y1, x2, y2, x, y);
        ++steps_;
    }
    void close() {
        if (pending_move_) begin();
        // A close with nothing before it is dropped without an error and adds no step.
        if (steps_ == 0) return;
        builder_.close();
        ++steps_;
    }
    std::optional<tessaline::Path> finish() && {
        // A trailing move is a step of its own.
        if (pending_move_) begin();
        // A single step is a lone move: "M 3 4" is refused, while "L 5 5" passes with two steps
        // because begin() adds the move to (0, 0).
        if (steps_ < 2) return std::nullopt;
        auto path = std::move(builder_).finish();
        if (!path) return std::nullopt;
        const auto b = path->bounds();
        if (!std::isfinite(b.left) || !std::isfinite(b.top) || !std::isfinite(b.right) || !std::isfinite(b.bottom))
            return std::nullopt;
        return path;
    }

private:
    tessaline::Path::Builder builder_;
    std::optional<tessaline::Point> pending_move_;
    int steps_ = 0;
};

// Finiteness is tested first because a NaN makes both order comparisons false and would slip
// through them. Equal edges are accepted, so a box may have no width or height. The extents are
// tested as well: edges of -3e38 and 3e38 are finite, but their distance overflows a float.
std::optional<RootBox> check_box(const std::array<float, 4>& v) {
    for (float f : v)
        if (!std::isfinite(f)) return std::nullopt;
    const RootBox box{v[0], v[1], v[2], v[3]};
    if (box.left > box.right || box.top > box.bottom) return std::nullopt;
    if (!std::isfinite(box.right - box.left) || !std::isfinite(box.bottom - box.top)) return std::nullopt;
    return box;
}

}  // namespace

std::shared_ptr<const RootGlyph> parse_root_glyph(std::string_view source,
                                                  const std::optional<std::array<float, 4>>& box) {
    const std::string_view rest_all = text::trim(source);
    OutlineBuilder out;
    std::size_t pos = 0;
    while (pos < rest_all.size()) {
        const char command = rest_all[pos];
        // The run stops at the next ASCII letter, so exponents cannot be written: in "1e5" the "e"
        // becomes a command and the switch refuses it.
        std::size_t end = pos + 1;
        while (end < rest_all.size() && !is_ascii_letter(rest_all[end])) ++end;
        const auto numbers = parse_numbers(rest_all.substr(pos + 1, end - pos - 1));
        if (!numbers) return nullptr;
        const auto& n = *numbers;
        // The count must match exactly, so one letter cannot carry several groups: "L 1 2 3 4" is
        // refused.
        auto wants = [&](std::size_t count) { return n.size() == count; };
        switch (command) {
            case 'M':
                if (!wants(2)) return nullptr;
                out.move(n[0], n[1]);
                break;
            case 'L':
                if (!wants(2)) return nullptr;
                out.line(n[0], n[1]);
                break;
            case 'Q':
                if (!wants(4)) return nullptr;
                out.quad(n[0], n[1], n[2], n[3]);
                break;
            case 'C':
                if (!wants(6)) return nullptr;
                out.cubic(n[0], n[1], n[2], n[3], n[4], n[5]);
                break;
            case 'Z':
                if (!wants(0)) return nullptr;
                out.close();
                break;
            default:
                return nullptr;
        }
        pos = end;
    }
    auto path = std::move(out).finish();
    if (!path) return nullptr;
    std::optional<RootBox> checked;
    if (box) {
        checked = check_box(*box);
        if (!checked) return nullptr;
    }
    // The glyph keeps the source as given, with the outer white space that was trimmed for
    // parsing.
    return std::make_shared<const RootGlyph>(RootGlyph{std::string(source), std::move(*path), checked});
}

}  // namespace veltrana::render::keyboard::root
