#pragma once
// The text system: a string and a TextStyle become a measured size, or
// pixels on a Canvas. It owns the font library's faces, the shaping engine
// (HarfBuzz, with per-character fallback over the faces in their load order,
// ICU line breaking and bidirectional order), the glyph rasteriser (FreeType)
// with its cache, the family table of the current theme, per-face tracking,
// gamma tables and the measurement cache. One per window; not shared between
// threads. Measuring needs no canvas.

#include "tessaline/color.hpp"
#include "tessaline/text/family_table.hpp"
#include "tessaline/text/font_library.hpp"
#include "tessaline/text/tracking.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaline {

class Canvas;

struct TextOutline {
    bool present = false;
    float width = 0;
    Color color;
};

struct TextStyle {
    TextOutline outline;
    // Pixels at the UI scale.
    float size = 16;
    // Before scaling; only tracking looks at it.
    float point_size = 16;
    float line_height = 19;
    Color color = Color::rgba(0, 0, 0, 255);
    // The exponent applied to glyph coverage.
    float gamma = 1;
    std::uint16_t weight = 400;
    // Index into the current family table; an entry without a resolved
    // family means the UI family.
    std::uint16_t family = 0;
    // 0 normal, 1 italic, 2 oblique.
    std::uint8_t style = 0;
    // A block of possibly several lines; tracking is then not applied.
    bool wrap = false;
    // Read by content painting, which shortens a too wide text first.
    bool ellipsize = false;
    // 0 a line through the text, 1 a line under it, 2 none.
    std::uint8_t decoration = 2;

    TextStyle with_outline(bool enabled, float width, Color color) const;
};

// A coloured range of rich text, in bytes.
struct TextSpan {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    std::array<std::uint8_t, 4> color{};
};

struct TextSize {
    float width = 0;
    float height = 0;
    // The rounded y of the first line's baseline; 0 without lines.
    float baseline = 0;
    bool operator==(const TextSize&) const = default;
};

class Fonts {
public:
    explicit Fonts(FontLibrary library);
    ~Fonts();
    Fonts(Fonts&&) noexcept;
    Fonts& operator=(Fonts&&) noexcept;

    // Makes the theme's family table current: each entry's names resolve to
    // the first installed family. The same table (same object) again does
    // nothing.
    void set_family_chain(std::shared_ptr<const FamilyTable> table);
    std::optional<std::string> find_family(std::string_view name) const;
    bool has_family(std::string_view name) const;
    void load_font_files(const std::vector<std::string>& paths);
    void set_optical_size(std::optional<float> value);

    TextSize measure(std::string_view text, const TextStyle& style, std::optional<float> wrap = std::nullopt);
    // The widest line's width.
    float draw_text(Canvas& canvas, std::string_view text, const TextStyle& style, float x, float y,
                    std::optional<float> wrap = std::nullopt, const std::vector<TextSpan>& spans = {});

    // Keeps every family, style and stretch complete: each missing weight
    // 100..900 gets an alias of the face CSS weight matching would pick.
    // `aliases` holds the aliases of the last refresh, removed first.
    static void refresh_database(std::vector<FaceId>& aliases, FontDatabase& db);

    // For tests and diagnostics.
    const FontDatabase& database() const;
    const std::string& ui_family() const;
    std::size_t measure_cache_len() const;
    // How many texts were shaped so far (a cached measure shapes none).
    std::uint64_t shaped_count() const;
    // Grows whenever the same text in the same style may draw differently
    // (another family chain, new font files, another optical size).
    std::uint64_t drawing_generation() const;
    const std::vector<std::optional<std::string>>& chain_families() const;
    // The gamma table of g: entry i = round((i / 255)^g x 255).
    const std::array<std::uint8_t, 256>& gamma_table(float g);

    class Impl;

private:
    std::unique_ptr<Impl> impl_;
};

namespace text {

TextSize layout_text(Fonts& fonts, std::string_view text, const TextStyle& style);
// The text itself when it fits in max + 0.5, else its longest prefix that
// fits followed by "…" ("…" alone when none does).
std::string ellipsize(Fonts& fonts, std::string_view text, const TextStyle& style, float max);

}  // namespace text
}  // namespace tessaline
