#pragma once
// The shaping and layout engine behind Fonts: faces opened on demand from
// the database, per-character fallback over the faces in their load order,
// HarfBuzz shaping, ICU bidirectional order and UAX #14 line breaking.

#include "tessaline/text/font_database.hpp"

#include "veltrana-base/mmap/mapped_file.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>
#include <unicode/ubidi.h>
#include <unicode/ubrk.h>

namespace tessaline::text::detail {

// One face of a file, opened for shaping and rasterising. Aliases of the
// same file and index share it.
struct OpenFace {
    veltrana::base::mmap::MappedFile file;
    FT_Face ft = nullptr;
    hb_font_t* hb = nullptr;
    float units_per_em = 1000;
    // In font units, descender as a positive depth.
    float ascender = 0;
    float descender = 0;
    bool scalable = true;
    bool color = false;
    struct Axis {
        hb_tag_t tag;
        float min, def, max;
    };
    // Variation axes; empty for a font that is not variable.
    std::vector<Axis> axes;
    // The weight and optical size the axes are set to now.
    std::uint16_t applied_weight = 0;
    std::optional<float> applied_optical;
    bool applied = false;

    OpenFace() = default;
    OpenFace(const OpenFace&) = delete;
    OpenFace& operator=(const OpenFace&) = delete;
    ~OpenFace();
};

struct Attrs {
    // Empty: the UI family.
    std::string family;
    std::uint16_t weight = 400;
    FontStyle style = FontStyle::Normal;
    auto operator<=>(const Attrs&) const = default;
};

struct Glyph {
    FaceId face;
    std::uint32_t id = 0;
    // Pixels; x is from the line's left edge.
    float x = 0;
    float advance = 0;
    float x_offset = 0;
    float y_offset = 0;
    // Bytes of the laid-out text.
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    std::uint8_t level = 0;
};

struct Line {
    // Visual order.
    std::vector<Glyph> glyphs;
    float width = 0;
    // The baseline's y from the top of the block.
    float baseline = 0;
};

class Engine {
public:
    Engine(FontDatabase& db, std::string locale);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    std::vector<Line> layout(std::string_view text, const Attrs& attrs, float size, float line_height,
                             std::optional<float> width);

    // The open face of a database face; null when its file cannot be read.
    OpenFace* open(FaceId id);
    // Sets size and variation axes (weight axis from the requested weight)
    // for rasterising.
    void prepare_for_raster(OpenFace& face, std::uint16_t weight, float size);

    // The faces changed: fallback lists are rebuilt on next use.
    void database_changed();
    // Drops the opened faces' variation state when the value changed.
    void set_optical_size(std::optional<float> value);
    std::optional<float> optical_size() const { return optical_size_; }

    FontDatabase& db() { return db_; }
    std::uint64_t shaped_count() const { return shaped_; }

private:
    const std::vector<FaceId>& fallback(const Attrs& attrs);
    std::optional<FaceId> match(std::string_view family, std::uint16_t weight, FontStyle style) const;
    bool covers(FaceId id, std::u32string_view cluster);
    void apply_variations(OpenFace& face, std::uint16_t weight);
    void layout_paragraph(std::string_view text, std::size_t base, const Attrs& attrs, float size,
                          float line_height, std::optional<float> width, std::vector<Line>& out);

    FontDatabase& db_;
    std::string locale_;
    hb_language_t language_;
    std::optional<float> optical_size_;
    FT_Library library_ = nullptr;
    std::map<std::pair<std::string, std::uint32_t>, std::unique_ptr<OpenFace>> open_;
    // Faces by identifier, so a lookup per cluster is one map step.
    std::map<FaceId, OpenFace*> open_by_id_;
    // ICU's objects are set to each paragraph in turn rather than made anew.
    UBiDi* bidi_ = nullptr;
    UBreakIterator* characters_ = nullptr;
    UBreakIterator* line_breaks_ = nullptr;
    std::map<Attrs, std::vector<FaceId>> fallback_;
    hb_buffer_t* buffer_ = nullptr;
    std::uint64_t shaped_ = 0;
};

}  // namespace tessaline::text::detail
