#pragma once
// The wubi-86 root chart: for every key of the three letter rows the roots
// (字根) typed with it, each drawn from an outline in a 0-1000 square (y
// downwards). The glyph table is installation data; the drawing belongs to
// the user interface.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace veltrana::core::wubi_roots {

// The installation file, relative to the installation root.
inline constexpr std::string_view glyph_file = "data/generated/wubi-roots.tsv";
// The real table is about 60 KB; larger files are refused.
inline constexpr std::size_t max_glyph_table_bytes = 4u << 20;

struct Region {
    float left = 0;
    float top = 0;
    float right = 0;
    float bottom = 0;

    friend bool operator==(const Region&, const Region&) = default;
};

struct Glyph {
    std::string_view root;  // borrowed from the table text
    std::string_view path;  // SVG path (M, L, C, Z), borrowed
    std::optional<Region> region;  // the exposed part; none means the whole glyph
};

struct Key {
    std::vector<Glyph> glyphs;
    char32_t letter = 0;
    std::optional<std::uint8_t> zone;
};

struct Chart {
    // QWERTYUIOP, ASDFGHJKL, ZXCVBNM.
    std::array<std::vector<Key>, 3> rows;
};

// Never fails: rows that do not have 7 columns or have an empty key are
// skipped. The glyphs borrow from `text`, which must outlive the chart.
Chart parse_glyph_table(std::string_view text);

// The process-wide chart, read from the installation on first use (concurrent
// first users wait) and read-only afterwards; a chart of 26 empty keys when
// the installation has no glyph table.
const Chart& shared_chart();

}  // namespace veltrana::core::wubi_roots
