#pragma once
// Text operations of the leaf nodes that need no scene: the spans of
// changed characters, the annotation pieces a node shows, the composition's
// text, and the single-line form of candidate texts.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tessaline/color.hpp"
#include "tessaline/text/fonts.hpp"
#include "veltrana-render/renderer/context.hpp"

namespace veltrana::render::renderer {

// The text split into runs of the base colour and of the diff colour; a
// range reaching past the text is skipped. An empty text gives no span.
std::vector<tessaline::TextSpan> diff_spans(std::size_t text_length,
                                            const std::vector<std::pair<std::size_t, std::size_t>>& ranges,
                                            tessaline::Color base, tessaline::Color diff);

struct ShownPiece {
    const AnnotationPiece* piece = nullptr;
    std::size_t sense = 0;
};
// The pieces kept by the tone filter, up to `senses` senses, each with its
// sense number.
std::vector<ShownPiece> annotation_pieces(const std::vector<AnnotationPiece>& pieces,
                                          const std::optional<std::vector<theme::ToneFilter>>& tones,
                                          std::optional<std::uint64_t> senses);

// The segments' texts joined, and its first `caret` characters.
std::string preedit_text(const PreeditData& preedit);
std::string preedit_text_before_caret(const PreeditData& preedit);

// A candidate text on one line: line breaks shown as "↵", tabs as "⇥", and
// shortened to 30 ems; none when the text stays as it is.
std::optional<std::string> single_line_text(std::string_view text);
// The text cut to `max_ems` (ASCII 0.62 em, anything else 1) with "…"
// appended; none when it fits.
std::optional<std::string> ellipsize_ems(std::string_view text, float max_ems);

// The laid-out width of every prefix ending at a character boundary, from
// the empty one to the whole text.
std::vector<float> caret_stops(std::string_view text, const tessaline::TextStyle& style, tessaline::Fonts& fonts);

}  // namespace veltrana::render::renderer
