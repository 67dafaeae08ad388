#pragma once
// The cards' previews of text: the first lines of a snippet in the
// monospace family, painted by the highlighter's spans, or of a plain text
// in the UI family. Bounded whatever the item's size: at most 16 lines of
// at most 400 characters are laid out, none wraps, each is cut at the
// preview's edge; of code only the first 25,600 bytes are looked at. The
// files card's list of names is cut the same way.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tessaline/interact/frame.hpp"
#include "tessaline/scene/scene.hpp"
#include "tessaline/text/fonts.hpp"
#include "tessaline/widgets/metrics.hpp"
#include "veltrana-code/highlight.hpp"

namespace veltrana::clipboard_app::view {

// One preview line: its text (tabs as four spaces) and the coloured ranges
// of it, in bytes of that text.
struct CodeLine {
    struct Span {
        std::size_t start = 0, end = 0;
        code::HighlightKind kind = code::HighlightKind::Keyword;
        friend bool operator==(const Span&, const Span&) = default;
    };
    std::string text;
    std::vector<Span> spans;
    friend bool operator==(const CodeLine&, const CodeLine&) = default;
};

inline constexpr std::size_t code_preview_bytes = 25'600;
inline constexpr std::size_t code_preview_lines = 16;
inline constexpr std::size_t code_preview_columns = 400;

std::vector<CodeLine> code_lines(std::string_view text);
// The same of a plain text, without colours: the lines after the 16th are
// never looked at.
std::vector<CodeLine> text_lines(std::string_view text);

// The files card's lines: the file name of each of the first 16 paths (one
// a line); a line without one (empty, a root, "..") as it is.
std::vector<std::string> file_names(std::string_view paths);

// The syntax colours of the light or dark palette.
tessaline::Color code_colour(code::HighlightKind kind, bool dark);

// The code family list, the first one installed is used: the panel's own
// choice first, then what Linux desktops carry.
std::vector<std::string> mono_families();

// A column of one text node per line, `width` wide, in family `mono`;
// plain text in `text_colour`.
tessaline::Result<tessaline::NodeId> code_preview(tessaline::ui::FrameScene& f, const tessaline::widgets::UiMetrics& m,
                                                  std::string_view text, std::uint16_t mono, tessaline::Color text_colour,
                                                  bool dark, float width);
// A column of one text node per line of a plain text, in the UI family.
tessaline::Result<tessaline::NodeId> text_preview(tessaline::ui::FrameScene& f, const tessaline::widgets::UiMetrics& m,
                                                  std::string_view text, tessaline::Color text_colour, float width);

}  // namespace veltrana::clipboard_app::view
