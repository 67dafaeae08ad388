// Shaping and layout. Text is split into paragraphs at hard line breaks; each
// paragraph gets its bidirectional levels from ICU, its grapheme clusters a
// face each (the first face of the fallback list that has every character),
// and runs of one level and one face are shaped by HarfBuzz. With a width,
// lines break greedily at UAX #14 opportunities, a word longer than the line
// at cluster boundaries.

#include "text/engine.hpp"

#include "tessaline/geometry.hpp"

#include "veltrana-base/numbers/round.hpp"
#include "veltrana-base/text/case.hpp"
#include "veltrana-base/text/utf8.hpp"

#include <algorithm>
#include <cmath>
#include <set>

#include FT_MULTIPLE_MASTERS_H
#include FT_TRUETYPE_TABLES_H
#include <hb-ot.h>
#include <unicode/ubidi.h>
#include <unicode/ubrk.h>
#include <unicode/uchar.h>

namespace tessaline::text::detail {
namespace {

constexpr hb_tag_t tag_wght = HB_TAG('w', 'g', 'h', 't');
constexpr hb_tag_t tag_opsz = HB_TAG('o', 'p', 's', 'z');

// A paragraph in UTF-16 for ICU, with the byte offset of each unit.
struct Utf16Text {
    std::u16string units;
    // The extra last entry is the byte length of the text, so an end index equal to units.size()
    // can be looked up too. For an "a" followed by a two-byte character the entries are 0, 1 and
    // 3.
    std::vector<std::uint32_t> byte_of;  // units.size() + 1 entries
};

Utf16Text to_utf16(std::string_view text) {
    Utf16Text out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        auto d = veltrana::base::text::decode_utf8(text, pos);
        char32_t c = d.scalar;
        if (c >= 0x10000) {
            // U+1F600 leaves 0xF600 after the subtraction and becomes 0xD83D 0xDE00. Both units
            // get the byte offset of the whole character, which keeps byte_of in step with units.
            out.units.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            out.units.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
            out.byte_of.push_back(static_cast<std::uint32_t>(pos));
            out.byte_of.push_back(static_cast<std::uint32_t>(pos));
        } else {
            out.units.push_back(static_cast<char16_t>(c));
            out.byte_of.push_back(static_cast<std::uint32_t>(pos));
        }
        pos += d.length;
    }
    out.byte_of.push_back(static_cast<std::uint32_t>(text.size()));
    return out;
}

// An unpaired surrogate is returned as it stands. A result of 0x10000 or more tells the caller
// that two units were read.
char32_t code_point_at(const std::u16string& u, std::size_t i) {
    char16_t a = u[i];
    if (a >= 0xD800 && a < 0xDC00 && i + 1 < u.size() && u[i + 1] >= 0xDC00 && u[i + 1] < 0xE000) {
        return 0x10000 + ((static_cast<char32_t>(a) - 0xD800) << 10) + (u[i + 1] - 0xDC00);
    }
    return a;
}

// The steps of 1000 keep the groups apart. Wanting 450, a face of 500 ranks 50, one of 400 ranks
// 1050 and one of 600 ranks 2100. Below 400 lighter faces come first, above 500 heavier ones.
int weight_distance_rank(std::uint16_t want, std::uint16_t have) {
    // CSS font-weight matching as a sort key: smaller is better.
    int w = want, h = have;
    if (w >= 400 && w <= 500) {
        if (h >= w && h <= 500) return h - w;
        if (h < w) return 1000 + (w - h);
        return 2000 + (h - 500);
    }
    if (w < 400) return h <= w ? w - h : 1000 + (h - w);
    return h >= w ? h - w : 1000 + (w - h);
}

// Italic and oblique stand in for each other before normal does, and a wanted normal takes oblique
// before italic.
int style_rank(FontStyle want, FontStyle have) {
    if (want == have) return 0;
    switch (want) {
        case FontStyle::Italic: return have == FontStyle::Oblique ? 1 : 2;
        case FontStyle::Oblique: return have == FontStyle::Italic ? 1 : 2;
        case FontStyle::Normal: return have == FontStyle::Oblique ? 1 : 2;
    }
    return 2;
}

bool is_space(char32_t c) { return c == U' ' || c == U'\t' || c == 0x3000 || u_isWhitespace(static_cast<UChar32>(c)); }

// Variation selector U+FE0F asks for the emoji form wherever it stands in the cluster; otherwise
// the default presentation of the first character decides.
bool wants_colour(std::u32string_view cluster) {
    for (char32_t c : cluster) {
        if (c == 0xFE0F) return true;
    }
    return !cluster.empty() && u_hasBinaryProperty(static_cast<UChar32>(cluster[0]), UCHAR_EMOJI_PRESENTATION);
}

}  // namespace

// Both handles read the mapped file, so they are released here in the body, before the file member
// is destroyed and the mapping goes away.
OpenFace::~OpenFace() {
    if (hb != nullptr) hb_font_destroy(hb);
    if (ft != nullptr) FT_Done_Face(ft);
}

Engine::Engine(FontDatabase& db, std::string locale)
    : db_(db), locale_(std::move(locale)), language_(hb_language_from_string(locale_.c_str(), -1)) {
    // Without the library, open returns null for faces it has not opened, and layout then produces
    // lines without glyphs.
    if (FT_Init_FreeType(&library_) != 0) library_ = nullptr;
    buffer_ = hb_buffer_create();
}

Engine::~Engine() {
    if (bidi_ != nullptr) ubidi_close(bidi_);
    if (characters_ != nullptr) ubrk_close(characters_);
    if (line_breaks_ != nullptr) ubrk_close(line_breaks_);
    // The faces have to go before FT_Done_FreeType, because FT_Done_Face still needs the library.
    // The map by id only borrows pointers from open_.
    open_by_id_.clear();
    open_.clear();
    if (buffer_ != nullptr) hb_buffer_destroy(buffer_);
    if (library_ != nullptr) FT_Done_FreeType(library_);
}

// Drops what is keyed by or made of face ids. Open faces are keyed by path and index, so they stay
// mapped and are found again under new ids. References returned by fallback end here.
void Engine::database_changed() {
    fallback_.clear();
    open_by_id_.clear();
}

void Engine::set_optical_size(std::optional<float> value) {
    if (value == optical_size_) return;
    optical_size_ = value;
    for (auto& [key, face] : open_) face->applied = false;
}

// Looks up by id first, then by path and index, so that ids naming the same face share one
// OpenFace. The pointer belongs to open_; null means the face cannot be used.
OpenFace* Engine::open(FaceId id) {
    if (auto it = open_by_id_.find(id); it != open_by_id_.end()) return it->second;
    const FaceInfo* info = db_.face(id);
    if (info == nullptr || library_ == nullptr) return nullptr;
    auto key = std::make_pair(info->path, info->index);
    if (auto it = open_.find(key); it != open_.end()) return open_by_id_[id] = it->second.get();
    auto face = std::make_unique<OpenFace>();
    auto file = veltrana::base::mmap::MappedFile::open(info->path);
    if (!file) {
        // The failure is stored as a null entry, so later calls for the same file and index do not
        // try it again.
        open_.emplace(key, nullptr);
        return nullptr;
    }
    // FreeType does not copy a memory face, so the mapping moves into the OpenFace first and lives
    // as long as the handles that read it.
    face->file = std::move(*file);
    if (FT_New_Memory_Face(library_, reinterpret_cast<const FT_Byte*>(face->file.data()),
                           static_cast<FT_Long>(face->file.size()), static_cast<FT_Long>(info->index),
                           &face->ft) != 0) {
        face->ft = nullptr;
        open_.emplace(key, nullptr);
        return nullptr;
    }
    // HarfBuzz reads the same mapping; the blob keeps no copy.
    hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(face->file.data()),
                                     static_cast<unsigned>(face->file.size()), HB_MEMORY_MODE_READONLY, nullptr,
                                     nullptr);
    hb_face_t* hb_face = hb_face_create(blob, info->index);
    // HarfBuzz objects are reference counted: the face holds the blob and the font holds the face,
    // so only the local references are dropped here.
    hb_blob_destroy(blob);
    face->hb = hb_font_create(hb_face);
    hb_face_destroy(hb_face);
    // FreeType leaves units_per_EM at 0 for bitmap-only faces; 'head' has it.
    auto* head = static_cast<TT_Header*>(FT_Get_Sfnt_Table(face->ft, FT_SFNT_HEAD));
    FT_UShort upem = head != nullptr && head->Units_Per_EM > 0 ? head->Units_Per_EM : face->ft->units_per_EM;
    // Never 0, because layout divides the metrics by it.
    face->units_per_em = static_cast<float>(upem > 0 ? upem : 1000);
    face->scalable = FT_IS_SCALABLE(face->ft);
    face->color = FT_HAS_COLOR(face->ft);
    auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face->ft, FT_SFNT_HHEA));
    // Font descenders are usually negative, so the sign is turned: -200 is stored as 200, a
    // distance below the baseline. An 'hhea' table with both values 0 counts as absent.
    if (hhea != nullptr && (hhea->Ascender != 0 || hhea->Descender != 0)) {
        face->ascender = hhea->Ascender;
        face->descender = -static_cast<float>(hhea->Descender);
    } else {
        face->ascender = face->ft->ascender;
        face->descender = -static_cast<float>(face->ft->descender);
    }
    if (FT_HAS_MULTIPLE_MASTERS(face->ft)) {
        FT_MM_Var* mm = nullptr;
        // Axis values are 16.16 fixed point, hence the division by 65536. FreeType allocates the
        // description, so it has to be released once the axes are copied.
        if (FT_Get_MM_Var(face->ft, &mm) == 0) {
            for (FT_UInt i = 0; i < mm->num_axis; ++i) {
                const auto& a = mm->axis[i];
                face->axes.push_back({static_cast<hb_tag_t>(a.tag), a.minimum / 65536.0f, a.def / 65536.0f,
                                      a.maximum / 65536.0f});
            }
            FT_Done_MM_Var(library_, mm);
        }
    }
    // The pointer is taken before the move; the OpenFace itself stays at the same address when the
    // map grows.
    auto* raw = face.get();
    open_.emplace(key, std::move(face));
    return open_by_id_[id] = raw;
}

// Sets the same axis values in HarfBuzz and FreeType, so that advances and drawn shapes agree. One
// OpenFace serves every weight and remembers the last setting, so this has to run before each use;
// a repeated setting returns early.
void Engine::apply_variations(OpenFace& face, std::uint16_t weight) {
    if (face.axes.empty()) return;
    if (face.applied && face.applied_weight == weight && face.applied_optical == optical_size_) return;
    std::vector<hb_variation_t> vars;
    std::vector<FT_Fixed> coords;
    for (const auto& a : face.axes) {
        // An axis other than weight and optical size stays at its default but is still listed,
        // since FreeType takes the coordinates by position. A weight of 950 on an axis ending at
        // 900 becomes 900.
        float v = a.def;
        if (a.tag == tag_wght) v = std::clamp(static_cast<float>(weight), a.min, a.max);
        if (a.tag == tag_opsz && optical_size_) v = std::clamp(*optical_size_, a.min, a.max);
        vars.push_back({a.tag, v});
        coords.push_back(static_cast<FT_Fixed>(std::lround(v * 65536.0f)));
    }
    hb_font_set_variations(face.hb, vars.data(), static_cast<unsigned>(vars.size()));
    FT_Set_Var_Design_Coordinates(face.ft, static_cast<FT_UInt>(coords.size()), coords.data());
    face.applied = true;
    face.applied_weight = weight;
    face.applied_optical = optical_size_;
}

// Leaves the shared face at this weight and size, so call it directly before loading a glyph:
// another call for the same face replaces both.
void Engine::prepare_for_raster(OpenFace& face, std::uint16_t weight, float size) {
    apply_variations(face, weight);
    if (face.scalable) {
        // Sizes are in 1/64 point, and at 72 dpi a point is a pixel: size 16 is passed as 1024. A
        // width of 0 means the same as the height.
        FT_Set_Char_Size(face.ft, 0, veltrana::base::numbers::saturating_cast<FT_F26Dot6>(std::round(size * 64.0)), 72, 72);
    } else if (face.ft->num_fixed_sizes > 0) {
        // Bitmap strikes: the smallest at least as large, else the largest;
        // the rasteriser scales the image to the size.
        int best = 0;
        // With strikes of 20, 64 and 128, size 40 selects 64 and size 200 selects 128.
        for (int i = 0; i < face.ft->num_fixed_sizes; ++i) {
            float ppem = face.ft->available_sizes[i].y_ppem / 64.0f;
            float best_ppem = face.ft->available_sizes[best].y_ppem / 64.0f;
            bool fits = ppem >= size, best_fits = best_ppem >= size;
            if ((fits && (!best_fits || ppem < best_ppem)) || (!fits && !best_fits && ppem > best_ppem)) best = i;
        }
        FT_Select_Size(face.ft, best);
    }
}

// Gives the best face of the named family, or nothing if no face carries the name. A face may have
// several names and any of them counts.
std::optional<FaceId> Engine::match(std::string_view family, std::uint16_t weight, FontStyle style) const {
    const FaceInfo* best = nullptr;
    std::tuple<int, int, int> best_rank;
    for (const auto& face : db_.faces()) {
        bool named = std::any_of(face.families.begin(), face.families.end(), [&](const FamilyName& f) {
            return veltrana::base::text::eq_ignore_ascii_case(f.name, family);
        });
        if (!named) continue;
        // Tuples compare from the left, so stretch decides before style and style before weight.
        // Only a strictly smaller rank replaces the best, so among equals the first face in the
        // database wins.
        std::tuple<int, int, int> rank{std::abs(static_cast<int>(face.stretch) - 5), style_rank(style, face.style),
                                       weight_distance_rank(weight, face.weight)};
        if (best == nullptr || rank < best_rank) {
            best = &face;
            best_rank = rank;
        }
    }
    if (best == nullptr) return std::nullopt;
    return best->id;
}

// Builds the order in which faces are tried: the match in the wanted family, then one match for
// each further family in database order. The result is cached by attributes, and the reference
// points into that cache.
const std::vector<FaceId>& Engine::fallback(const Attrs& attrs) {
    if (auto it = fallback_.find(attrs); it != fallback_.end()) return it->second;
    std::vector<FaceId> list;
    std::string primary = attrs.family.empty() ? db_.sans_serif_family() : attrs.family;
    if (auto id = match(primary, attrs.weight, attrs.style)) list.push_back(*id);
    std::set<std::string> seen;
    for (const auto& face : db_.faces()) {
        if (face.families.empty()) {
            // A face without a family name cannot be found by match, so it is listed by itself.
            if (std::find(list.begin(), list.end(), face.id) == list.end()) list.push_back(face.id);
            continue;
        }
        // Lower case matches the comparison in match, so a family is looked up once even if its
        // faces spell the name in different case.
        std::string name = veltrana::base::text::to_ascii_lower(face.families.front().name);
        if (!seen.insert(name).second) continue;
        if (auto id = match(face.families.front().name, attrs.weight, attrs.style)) {
            if (std::find(list.begin(), list.end(), *id) == list.end()) list.push_back(*id);
        }
    }
    return fallback_.emplace(attrs, std::move(list)).first->second;
}

bool Engine::covers(FaceId id, std::u32string_view cluster) {
    OpenFace* face = open(id);
    if (face == nullptr) return false;
    for (char32_t c : cluster) {
        // Joiners and variation selectors often have no glyph of their own; asking for one would
        // reject a font that can show the rest of the cluster.
        if (c == 0x200D || c == 0x200C || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF)) continue;
        if (FT_Get_Char_Index(face->ft, c) == 0) return false;
    }
    return true;
}

// Empty text has no lines, but a trailing break adds an empty one: "a\n" gives two. The paragraphs
// append to the same list, and its length sets the height of the next line.
std::vector<Line> Engine::layout(std::string_view text, const Attrs& attrs, float size, float line_height,
                                 std::optional<float> width) {
    std::vector<Line> lines;
    if (text.empty()) return lines;
    ++shaped_;
    std::size_t start = 0;
    while (true) {
        std::size_t end = start;
        while (end < text.size() && text[end] != '\n' && text[end] != '\r') ++end;
        layout_paragraph(text.substr(start, end - start), start, attrs, size, line_height, width, lines);
        if (end >= text.size()) break;
        // A "\r\n" pair is one break: in "a\r\nb" the next paragraph starts at byte 3.
        start = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
    }
    return lines;
}

// Works in byte offsets of the paragraph and adds base only when a line is finished. Glyphs stay
// in logical order through shaping and line breaking and are put in visual order line by line at
// the end, because the bidirectional order depends on where the lines break.
void Engine::layout_paragraph(std::string_view para, std::size_t base, const Attrs& attrs, float size,
                              float line_height, std::optional<float> width, std::vector<Line>& out) {
    const auto& faces = fallback(attrs);
    auto u = to_utf16(para);
    const auto n = static_cast<int32_t>(u.units.size());

    // Levels.
    std::vector<UBiDiLevel> levels(u.units.size(), 0);
    if (n > 0) {
        // Text without a right-to-left character is all level 0.
        bool rtl = std::any_of(u.units.begin(), u.units.end(), [](char16_t c) {
            return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF) ||
                   (c >= 0xD802 && c <= 0xD803) || c == 0xD83A || c == 0xD83B || c == 0x200F || c == 0x202B ||
                   c == 0x202E || c == 0x2067;
        });
        UErrorCode status = U_ZERO_ERROR;
        if (rtl && bidi_ == nullptr) bidi_ = ubidi_open();
        if (rtl && bidi_ != nullptr) {
            // The first strong character sets the paragraph's direction, left to right if there is
            // none. If this fails, the levels stay 0 and the text is laid out left to right.
            ubidi_setPara(bidi_, reinterpret_cast<const UChar*>(u.units.data()), n, UBIDI_DEFAULT_LTR, nullptr, &status);
            if (U_SUCCESS(status)) {
                for (int32_t i = 0; i < n; ++i) levels[i] = ubidi_getLevelAt(bidi_, i);
            }
        }
    }

    // Clusters with their faces, then runs of one level and face.
    struct Run {
        std::size_t from, to;  // bytes of the paragraph
        FaceId face;
        UBiDiLevel level;
    };
    std::vector<Run> runs;
    if (n > 0 && !faces.empty()) {
        UErrorCode status = U_ZERO_ERROR;
        // The iterator is kept for later paragraphs, but it refers to the units of this call, so
        // it needs a new text each time before use. On failure the whole paragraph is treated as
        // one cluster.
        if (characters_ == nullptr) characters_ = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status);
        if (characters_ == nullptr) status = U_MEMORY_ALLOCATION_ERROR;
        if (U_SUCCESS(status)) ubrk_setText(characters_, reinterpret_cast<const UChar*>(u.units.data()), n, &status);
        UBreakIterator* chars = characters_;
        int32_t from = 0;
        int32_t to = U_SUCCESS(status) ? ubrk_next(chars) : n;
        while (from < n) {
            // Forces each round to move forward and the last one to end at n.
            if (to == UBRK_DONE || to <= from) to = n;
            std::u32string cluster;
            for (int32_t i = from; i < to; ++i) {
                char32_t c = code_point_at(u.units, static_cast<std::size_t>(i));
                // The character took two units, so the second one is stepped over.
                if (c >= 0x10000) ++i;
                cluster.push_back(c);
            }
            // If no face covers the cluster it stays with the first one, which shows its glyph for
            // missing characters.
            FaceId chosen = faces.front();
            bool found = false;
            // A colour face goes first for emoji, even when an earlier face has a plain glyph. If
            // none covers the cluster, the ordinary search below decides.
            if (wants_colour(cluster)) {
                for (FaceId id : faces) {
                    OpenFace* f = open(id);
                    if (f != nullptr && f->color && covers(id, cluster)) {
                        chosen = id;
                        found = true;
                        break;
                    }
                }
            }
            for (std::size_t k = 0; !found && k < faces.size(); ++k) {
                if (covers(faces[k], cluster)) {
                    chosen = faces[k];
                    found = true;
                }
            }
            UBiDiLevel level = levels[static_cast<std::size_t>(from)];
            std::size_t b0 = u.byte_of[static_cast<std::size_t>(from)], b1 = u.byte_of[static_cast<std::size_t>(to)];
            // Neighbouring clusters with the same face and level are joined, since ligatures and
            // kerning form only within one shaped run.
            if (!runs.empty() && runs.back().face == chosen && runs.back().level == level && runs.back().to == b0) {
                runs.back().to = b1;
            } else {
                runs.push_back({b0, b1, chosen, level});
            }
            from = to;
            if (U_SUCCESS(status) && from < n) to = ubrk_next(chars);
        }
    }

    // Shaping, glyphs in logical order.
    std::vector<Glyph> glyphs;
    std::vector<bool> space;
    for (const auto& run : runs) {
        OpenFace* face = open(run.face);
        if (face == nullptr) continue;
        apply_variations(*face, attrs.weight);
        // Positions come back in 1/64 pixel: at size 16 an em is 1024 units, and an advance of 512
        // is 8 pixels.
        int scale = saturate_i32(std::round(size * 64.0));
        hb_font_set_scale(face->hb, scale, scale);
        hb_buffer_clear_contents(buffer_);
        // The whole paragraph is passed along with the range of the run, so that HarfBuzz sees the
        // neighbouring text, which matters for joining scripts, and the cluster values are byte
        // offsets in the paragraph.
        hb_buffer_add_utf8(buffer_, para.data(), static_cast<int>(para.size()), static_cast<unsigned>(run.from),
                           static_cast<int>(run.to - run.from));
        hb_buffer_set_direction(buffer_, (run.level & 1) ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
        hb_buffer_set_language(buffer_, language_);
        hb_buffer_set_cluster_level(buffer_, HB_BUFFER_CLUSTER_LEVEL_MONOTONE_GRAPHEMES);
        // Fills in only what is still unset, here the script; the direction and language set above
        // are kept.
        hb_buffer_guess_segment_properties(buffer_);
        hb_shape(face->hb, buffer_, nullptr, 0);
        // HarfBuzz returns right-to-left runs in visual order. Turning them round gives rising
        // cluster offsets, which the end offsets and the line breaking below need.
        if (run.level & 1) hb_buffer_reverse(buffer_);
        unsigned count = 0;
        hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer_, &count);
        hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer_, &count);
        std::size_t first = glyphs.size();
        for (unsigned i = 0; i < count; ++i) {
            Glyph g;
            g.face = run.face;
            g.id = info[i].codepoint;
            g.advance = static_cast<float>(pos[i].x_advance) / 64.0f;
            g.x_offset = static_cast<float>(pos[i].x_offset) / 64.0f;
            g.y_offset = static_cast<float>(pos[i].y_offset) / 64.0f;
            g.start = static_cast<std::uint32_t>(info[i].cluster);
            g.level = run.level;
            glyphs.push_back(g);
        }
        // A glyph ends where the next cluster of its run starts, so a base and its mark share one
        // range. A ligature starting at byte 0 with the next glyph at byte 2 ends at 2; the last
        // cluster ends with the run.
        for (std::size_t i = first; i < glyphs.size(); ++i) {
            std::uint32_t end = static_cast<std::uint32_t>(run.to);
            for (std::size_t k = i + 1; k < glyphs.size(); ++k) {
                if (glyphs[k].start != glyphs[i].start) {
                    end = std::max(glyphs[k].start, glyphs[i].start);
                    break;
                }
            }
            glyphs[i].end = end;
            auto d = veltrana::base::text::decode_utf8(para, glyphs[i].start);
            // One entry per glyph, judged by the first character of its cluster.
            space.push_back(is_space(d.scalar));
        }
    }

    // Break opportunities (bytes of the paragraph), and the lines.
    std::vector<std::pair<std::size_t, std::size_t>> ranges;  // glyph index ranges
    std::vector<bool> soft;                                   // the range ends at a soft break
    // An empty paragraph also gets one range, so it still becomes a line.
    if (!width || glyphs.empty()) {
        ranges.push_back({0, glyphs.size()});
        soft.push_back(false);
    } else {
        std::vector<std::size_t> breaks;
        UErrorCode status = U_ZERO_ERROR;
        if (line_breaks_ == nullptr) line_breaks_ = ubrk_open(UBRK_LINE, locale_.c_str(), nullptr, 0, &status);
        // Without an iterator there are no break opportunities: the paragraph counts as one word
        // and can only break between clusters.
        if (line_breaks_ == nullptr) status = U_MEMORY_ALLOCATION_ERROR;
        if (U_SUCCESS(status)) ubrk_setText(line_breaks_, reinterpret_cast<const UChar*>(u.units.data()), n, &status);
        if (U_SUCCESS(status)) {
            for (int32_t b = ubrk_first(line_breaks_); b != UBRK_DONE; b = ubrk_next(line_breaks_)) {
                if (b > 0 && b < n) breaks.push_back(u.byte_of[static_cast<std::size_t>(b)]);
            }
        }
        const float limit = std::max(*width, 0.0f);
        std::size_t line_from = 0;
        float line_w = 0;  // without trailing spaces
        // Includes trailing spaces, which count as soon as another word follows. With a limit of
        // 50 and 30 used, a word of 18 with a space of 5 fits, as 48 is compared; then 53 is used
        // and the next visible word wraps.
        float line_full = 0;
        std::size_t g = 0, bi = 0;
        while (g < glyphs.size()) {
            // The next word: glyphs up to the next break opportunity.
            while (bi < breaks.size() && breaks[bi] <= glyphs[g].start) ++bi;
            std::size_t limit_byte = bi < breaks.size() ? breaks[bi] : para.size();
            std::size_t w_end = g;
            float word = 0, word_trim = 0;
            while (w_end < glyphs.size() && glyphs[w_end].start < limit_byte) {
                word += glyphs[w_end].advance;
                if (!space[w_end]) word_trim = word;
                ++w_end;
            }
            // Takes at least one glyph, so that the loop always moves on.
            if (w_end == g) w_end = g + 1, word = word_trim = glyphs[g].advance;
            // The second condition keeps a word that is too wide for any line from leaving an
            // empty line before it.
            if (line_full + word_trim > limit && g > line_from) {
                ranges.push_back({line_from, g});
                soft.push_back(true);
                line_from = g;
                line_w = line_full = 0;
            }
            if (word_trim > limit && g == line_from) {
                // A word wider than the line breaks between its clusters.
                float acc = 0;
                std::size_t k = g;
                while (k < w_end) {
                    // Glyphs of one cluster are measured and moved together, so a mark stays with
                    // its base.
                    std::size_t c_end = k + 1;
                    while (c_end < w_end && glyphs[c_end].start == glyphs[k].start) ++c_end;
                    float cw = 0;
                    for (std::size_t m = k; m < c_end; ++m) cw += glyphs[m].advance;
                    // A line keeps at least one cluster even at width 0, and a space hangs over
                    // the edge instead of starting a line. With a limit of 50, five clusters of 20
                    // split into two, two and one.
                    if (acc + cw > limit && k > line_from && !space[k]) {
                        ranges.push_back({line_from, k});
                        soft.push_back(true);
                        line_from = k;
                        acc = 0;
                    }
                    acc += cw;
                    k = c_end;
                }
                // The last piece stays open, so the next word may continue on its line.
                line_full = acc;
                line_w = acc;
                g = w_end;
                continue;
            }
            line_w = line_full + word_trim;
            line_full += word;
            g = w_end;
        }
        ranges.push_back({line_from, glyphs.size()});
        soft.push_back(false);
        (void)line_w;
    }

    for (std::size_t r = 0; r < ranges.size(); ++r) {
        Line line;
        auto [a, b] = ranges[r];
        std::size_t visible_end = b;
        // Spaces are dropped only where the line was wrapped; those at the end of a paragraph keep
        // their glyphs and count in the width. This has to come before the reordering, while the
        // end of the range is still the logical end.
        if (soft[r]) {
            while (visible_end > a && space[visible_end - 1]) --visible_end;
        }
        line.glyphs.assign(glyphs.begin() + static_cast<std::ptrdiff_t>(a),
                           glyphs.begin() + static_cast<std::ptrdiff_t>(visible_end));
        // Visual order (rule L2): reverse every run at or above each odd level.
        UBiDiLevel max_level = 0, min_odd = 255;
        for (const auto& gl : line.glyphs) {
            max_level = std::max(max_level, gl.level);
            if (gl.level & 1) min_odd = std::min(min_odd, gl.level);
        }
        // Levels 1 2 2 1 are reversed at 2 in the middle and then at 1 as a whole, so a number
        // reads left to right inside right-to-left text. Without an odd level min_odd stays 255
        // and nothing is reversed.
        for (int lev = max_level; lev >= min_odd && lev > 0; --lev) {
            std::size_t i = 0;
            while (i < line.glyphs.size()) {
                if (line.glyphs[i].level < lev) {
                    ++i;
                    continue;
                }
                std::size_t j = i;
                while (j < line.glyphs.size() && line.glyphs[j].level >= lev) ++j;
                std::reverse(line.glyphs.begin() + static_cast<std::ptrdiff_t>(i),
                             line.glyphs.begin() + static_cast<std::ptrdiff_t>(j));
                i = j;
            }
        }
        float x = 0, ascent = 0, descent = 0;
        std::set<FaceId> seen;
        for (auto& gl : line.glyphs) {
            // Positions are assigned after the reordering, so x grows from left to right whatever
            // the direction of the text.
            gl.x = x;
            x += gl.advance;
            gl.start += static_cast<std::uint32_t>(base);
            gl.end += static_cast<std::uint32_t>(base);
            // Each face on the line counts once, and the largest ascent and descent decide, so a
            // fallback face can shift the baseline.
            if (seen.insert(gl.face).second) {
                if (OpenFace* f = open(gl.face)) {
                    ascent = std::max(ascent, f->ascender / f->units_per_em * size);
                    descent = std::max(descent, f->descender / f->units_per_em * size);
                }
            }
        }
        // A line without glyphs takes the metrics of the first face, so its baseline sits where
        // text in that face would have it.
        if (line.glyphs.empty() && !faces.empty()) {
            if (OpenFace* f = open(faces.front())) {
                ascent = f->ascender / f->units_per_em * size;
                descent = f->descender / f->units_per_em * size;
            }
        }
        line.width = x;
        float top = static_cast<float>(out.size()) * line_height;
        // The space left over is split evenly above and below: a line height of 20 with ascent 12
        // and descent 4 puts the baseline 14 below the top.
        line.baseline = top + (line_height - (ascent + descent)) / 2 + ascent;
        out.push_back(std::move(line));
    }
}

}  // namespace tessaline::text::detail
