/*
 * Prepares strings for display: colouring changed ranges, choosing annotation pieces, joining the
 * preedit, shortening long lines and measuring caret positions. Text is UTF-8 and positions within
 * it are byte offsets, except the preedit caret, which counts characters. The loops therefore
 * advance by whole decoded characters, so that no cut falls inside one.
 */
#include "veltrana-render/renderer/text.hpp"

#include <algorithm>

#include "veltrana-base/text/utf8.hpp"

namespace veltrana::render::renderer {
namespace {

tessaline::TextSpan span(std::size_t start, std::size_t end, tessaline::Color c) {
    return {start, end, {c.red(), c.green(), c.blue(), c.alpha()}};
}

// Replaces every occurrence of `from` by `to`.
std::string replace_all(std::string text, std::string_view from, std::string_view to) {
    std::size_t at = 0;
    while ((at = text.find(from, at)) != std::string::npos) {
        text.replace(at, from.size(), to);
        // Continues after the inserted text, so a replacement containing the searched text is not
        // replaced again. The searched text must not be empty, or the search would match for ever.
        at += to.size();
    }
    return text;
}

}  // namespace

std::vector<tessaline::TextSpan> diff_spans(std::size_t length,
                                            const std::vector<std::pair<std::size_t, std::size_t>>& ranges,
                                            tessaline::Color base, tessaline::Color diff) {
    std::vector<tessaline::TextSpan> spans;
    if (length == 0) return spans;
    std::size_t p = 0;
    // Covers the text without gaps, filling between accepted ranges with the base colour. For
    // length 10 and the ranges 2-4, 3-6 and 8-12, the second overlaps and the third runs past the
    // end, so the spans are base 0-2, diff 2-4 and base 4-10.
    for (const auto& [start, end] : ranges) {
        if (end > length) continue;
        // Out-of-order or overlapping ranges from a broken frame never make a
        // span run backwards.
        if (start < p || start > end) continue;
        if (p < start) spans.push_back(span(p, start, base));
        spans.push_back(span(start, end, diff));
        p = end;
    }
    if (p < length) spans.push_back(span(p, length, base));
    return spans;
}

std::vector<ShownPiece> annotation_pieces(const std::vector<AnnotationPiece>& pieces,
                                          const std::optional<std::vector<theme::ToneFilter>>& tones,
                                          std::optional<std::uint64_t> senses) {
    std::vector<ShownPiece> shown;
    std::size_t sense = 0;
    for (const AnnotationPiece& piece : pieces) {
        // A separator counts towards the sense it opens, so with a limit of 1 the loop stops
        // before the first separator and none is left dangling. Counting comes before the tone
        // filter, which keeps sense numbers right even when separators are filtered out.
        if (piece.tone == theme::ToneFilter::Separator) ++sense;
        if (senses && sense >= *senses) break;
        if (tones && std::find(tones->begin(), tones->end(), piece.tone) == tones->end()) continue;
        // Stores a pointer to the caller's piece, so the input vector must outlive the result and
        // stay unmodified.
        shown.push_back({&piece, sense});
    }
    return shown;
}

std::string preedit_text(const PreeditData& preedit) {
    std::string text;
    for (const PreeditSegment& s : preedit.segments) text += s.text;
    return text;
}

std::string preedit_text_before_caret(const PreeditData& preedit) {
    const std::string text = preedit_text(preedit);
    std::size_t pos = 0;
    // A caret beyond the last character stops at the end and yields the whole text.
    for (std::size_t n = 0; n < preedit.caret && pos < text.size(); ++n) {
        pos += base::text::decode_utf8(text, pos).length;
    }
    return text.substr(0, pos);
}

std::optional<std::string> ellipsize_ems(std::string_view text, float max_ems) {
    auto ems_of = [](char32_t c) { return c < 0x80 ? 0.62f : 1.0f; };
    float total = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        const auto d = base::text::decode_utf8(text, pos);
        total += ems_of(d.scalar);
        pos += d.length;
    }
    // The small allowance absorbs rounding in the float sum, so a text of exactly the limit is not
    // cut.
    const float limit = max_ems + 0.01f;
    if (total <= limit) return std::nullopt;
    // Room for the ellipsis is reserved first. At 30 ems, 48 ASCII letters measure 29.76 and fit,
    // while 49 measure 30.38 and are cut to 46 letters plus the ellipsis.
    float used = 1;  // the ellipsis
    std::size_t keep = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        const auto d = base::text::decode_utf8(text, pos);
        used += ems_of(d.scalar);
        if (used > limit) break;
        pos += d.length;
        keep = pos;
    }
    return std::string(text.substr(0, keep)) + "…";
}

// An empty result means the text can be shown as it is, which lets clip avoid a copy. Once a
// control character has been replaced, the new string is returned even if it is short.
std::optional<std::string> single_line_text(std::string_view text) {
    if (text.find_first_of("\t\n\r") == std::string_view::npos) return ellipsize_ems(text, 30);
    // The pair goes first; otherwise one Windows line end would show as two marks.
    std::string one = replace_all(std::string(text), "\r\n", "↵");
    one = replace_all(std::move(one), "\n", "↵");
    one = replace_all(std::move(one), "\r", "↵");
    one = replace_all(std::move(one), "\t", "⇥");
    if (auto shorter = ellipsize_ems(one, 30)) return shorter;
    return one;
}

std::vector<float> caret_stops(std::string_view text, const tessaline::TextStyle& style, tessaline::Fonts& fonts) {
    std::vector<float> stops{tessaline::text::layout_text(fonts, "", style).width};
    for (std::size_t pos = 0; pos < text.size();) {
        pos += base::text::decode_utf8(text, pos).length;
        // Measures each prefix as a whole instead of adding up single characters, so kerning and
        // shaping are included. A text of n characters gives n + 1 stops, the first being the one
        // before the text.
        stops.push_back(tessaline::text::layout_text(fonts, text.substr(0, pos), style).width);
    }
    return stops;
}

}  // namespace veltrana::render::renderer
