// Face records are read with FreeType from the mapped file and the face is
// closed again at once: the database keeps the path, not the bytes.

#include "tessaline/text/font_database.hpp"

#include "text/freetype.hpp"

#include "veltrana-base/mmap/mapped_file.hpp"
#include "veltrana-base/text/utf16.hpp"

#include <algorithm>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H
#include FT_TRUETYPE_TABLES_H

namespace tessaline {
namespace {

// Windows language id for US English, also used to tag names that come without a Windows id.
constexpr std::uint16_t english_us = 0x0409;

// Gives UTF-8 for the encodings it can read and nullopt for the rest, which makes family_names
// skip the record.
std::optional<std::string> decode_name(const FT_SfntName& n) {
    std::string_view raw(reinterpret_cast<const char*>(n.string), n.string_len);
    if (n.platform_id == TT_PLATFORM_MICROSOFT || n.platform_id == TT_PLATFORM_APPLE_UNICODE) {
        // UTF-16 units take two bytes each, so an odd length cannot be a whole string.
        if (raw.size() % 2 != 0) return std::nullopt;
        std::u16string units;
        units.reserve(raw.size() / 2);
        for (std::size_t i = 0; i + 1 < raw.size(); i += 2) {
            // Name strings are big-endian: bytes 0x4E 0x2D become unit 0x4E2D. Going through
            // unsigned char keeps a byte of 0x80 or more from sign-extending into the high half.
            units.push_back(static_cast<char16_t>((static_cast<unsigned char>(raw[i]) << 8) |
                                                  static_cast<unsigned char>(raw[i + 1])));
        }
        return veltrana::base::text::utf16_to_utf8(units);
    }
    if (n.platform_id == TT_PLATFORM_MACINTOSH && n.encoding_id == TT_MAC_ID_ROMAN) {
        // Mac Roman: the ASCII half is all that family names use in practice.
        std::string out;
        for (char c : raw) {
            // One byte outside ASCII rejects the whole name rather than giving a partly wrong one.
            if (static_cast<unsigned char>(c) >= 0x80) return std::nullopt;
            out.push_back(c);
        }
        return out;
    }
    return std::nullopt;
}

// The typographic family names (name id 16) when the font has them, else the
// plain family names (name id 1); US English first.
std::vector<FamilyName> family_names(FT_Face face) {
    std::vector<FamilyName> typographic, plain;
    FT_UInt count = FT_Get_Sfnt_Name_Count(face);
    for (FT_UInt i = 0; i < count; ++i) {
        FT_SfntName n;
        if (FT_Get_Sfnt_Name(face, i, &n) != 0) continue;
        if (n.name_id != TT_NAME_ID_TYPOGRAPHIC_FAMILY && n.name_id != TT_NAME_ID_FONT_FAMILY) continue;
        // Mac names are a fallback for fonts without Windows names.
        if (n.platform_id == TT_PLATFORM_MACINTOSH) {
            bool has_windows = false;
            // Looks through all records for a Microsoft one with the same name id, because it may
            // come after the Mac one.
            for (FT_UInt j = 0; j < count && !has_windows; ++j) {
                FT_SfntName m;
                if (FT_Get_Sfnt_Name(face, j, &m) == 0 && m.name_id == n.name_id &&
                    m.platform_id == TT_PLATFORM_MICROSOFT) {
                    has_windows = true;
                }
            }
            if (has_windows) continue;
        }
        auto text = decode_name(n);
        if (!text || text->empty()) continue;
        // Other platforms number languages differently, so their ids can't be compared with
        // Windows ones; such names count as US English.
        std::uint16_t language = n.platform_id == TT_PLATFORM_MICROSOFT ? n.language_id : english_us;
        auto& list = n.name_id == TT_NAME_ID_TYPOGRAPHIC_FAMILY ? typographic : plain;
        // The same text in two languages stays as two entries; only an exact pair of name and
        // language is dropped.
        bool seen = std::any_of(list.begin(), list.end(),
                                [&](const FamilyName& f) { return f.name == *text && f.language == language; });
        if (!seen) list.push_back({std::move(*text), language});
    }
    // The two kinds are never mixed: one typographic name is enough to leave out all plain ones.
    auto& chosen = typographic.empty() ? plain : typographic;
    // A stable partition keeps file order within both groups. FontLibrary::build takes the front
    // entry as the UI family, so this order decides which name it shows.
    std::stable_partition(chosen.begin(), chosen.end(),
                          [](const FamilyName& f) { return f.language == english_us; });
    // Last resort when no name record was usable: the family name FreeType worked out itself, if
    // there is one.
    if (chosen.empty() && face->family_name != nullptr && face->family_name[0] != '\0') {
        chosen.push_back({face->family_name, english_us});
    }
    // The move is needed because chosen is a reference to a local, which a plain return would
    // copy.
    return std::move(chosen);
}

// Fills everything but the id, which push_face assigns. Strings are copied out of the face, so the
// record outlives FT_Done_Face.
FaceInfo describe(FT_Face face, const std::string& path, std::uint32_t index) {
    FaceInfo info;
    info.path = path;
    info.index = index;
    info.families = family_names(face);
    if (const char* ps = FT_Get_Postscript_Name(face)) info.post_script_name = ps;
    info.monospaced = FT_IS_FIXED_WIDTH(face);
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    // FreeType marks a missing OS/2 table with version 0xFFFF, so both checks are needed before
    // reading its fields.
    if (os2 != nullptr && os2->version != 0xFFFF) {
        // An unset weight of 0 becomes 400 and larger values stop at 1000, so 1200 is stored as
        // 1000.
        info.weight = os2->usWeightClass == 0 ? 400 : static_cast<std::uint16_t>(std::min<FT_UShort>(os2->usWeightClass, 1000));
        info.stretch = std::clamp<std::uint16_t>(os2->usWidthClass, 1, 9);
        // Bit 9 is oblique and bit 0 italic. Oblique is tested first, so a face with both bits set
        // is recorded as Oblique.
        if (os2->fsSelection & (1u << 9)) {
            info.style = FontStyle::Oblique;
        } else if (os2->fsSelection & 1u) {
            info.style = FontStyle::Italic;
        }
    } else {
        // Without an OS/2 table only FreeType's bold and italic flags remain, so the weight is
        // either 700 or 400.
        info.weight = (face->style_flags & FT_STYLE_FLAG_BOLD) ? 700 : 400;
        if (face->style_flags & FT_STYLE_FLAG_ITALIC) info.style = FontStyle::Italic;
    }
    return info;
}

}  // namespace

FontDatabase::FontDatabase() = default;

// Adds every face of the file or none, and returns how many were added.
veltrana::base::Result<std::size_t, std::string> FontDatabase::load_font_file(const std::string& path) {
    auto file = veltrana::base::mmap::MappedFile::open(path);
    if (!file) return veltrana::base::err(file.error().describe());
    text::detail::FreeTypeLibrary library;
    if (!library) return veltrana::base::err(std::string("FreeType could not start"));
    FT_Face probe = nullptr;
    // Face index -1 opens no particular face; it only checks the format and reports num_faces,
    // which is above 1 for a collection.
    FT_Error e = FT_New_Memory_Face(library.get(), reinterpret_cast<const FT_Byte*>(file->data()),
                                    static_cast<FT_Long>(file->size()), -1, &probe);
    if (e != 0) return veltrana::base::err(text::detail::freetype_error_text(e));
    FT_Long count = probe->num_faces;
    FT_Done_Face(probe);
    // Records are gathered here first, so that a failure on a later face leaves the database
    // unchanged.
    std::vector<FaceInfo> found;
    for (FT_Long i = 0; i < count; ++i) {
        FT_Face face = nullptr;
        e = FT_New_Memory_Face(library.get(), reinterpret_cast<const FT_Byte*>(file->data()),
                               static_cast<FT_Long>(file->size()), i, &face);
        if (e != 0) return veltrana::base::err(text::detail::freetype_error_text(e));
        found.push_back(describe(face, path, static_cast<std::uint32_t>(i)));
        FT_Done_Face(face);
    }
    for (auto& f : found) push_face(std::move(f));
    // The elements were moved from, but the vector still has its length, so this is the number of
    // faces added.
    return found.size();
}

// Adds a single face of a collection and leaves its siblings out; the index counts from 0 within
// the file.
veltrana::base::Result<FaceId, std::string> FontDatabase::load_font_face(const std::string& path,
                                                                        std::uint32_t index) {
    auto file = veltrana::base::mmap::MappedFile::open(path);
    if (!file) return veltrana::base::err(file.error().describe());
    text::detail::FreeTypeLibrary library;
    if (!library) return veltrana::base::err(std::string("FreeType could not start"));
    FT_Face face = nullptr;
    FT_Error e = FT_New_Memory_Face(library.get(), reinterpret_cast<const FT_Byte*>(file->data()),
                                    static_cast<FT_Long>(file->size()), static_cast<FT_Long>(index), &face);
    if (e != 0) return veltrana::base::err(text::detail::freetype_error_text(e));
    FaceInfo info = describe(face, path, index);
    FT_Done_Face(face);
    return push_face(std::move(info));
}

// Appending keeps faces_ in load order, which fallback relies on. The counter only goes up here,
// so the id of a removed face is not given out again.
FaceId FontDatabase::push_face(FaceInfo info) {
    info.id = FaceId{next_index_++, 1};
    FaceId id = info.id;
    faces_.push_back(std::move(info));
    return id;
}

// Returns false for an unknown id. The remaining faces keep their relative order and ids.
bool FontDatabase::remove_face(FaceId id) {
    auto it = std::find_if(faces_.begin(), faces_.end(), [&](const FaceInfo& f) { return f.id == id; });
    if (it == faces_.end()) return false;
    faces_.erase(it);
    return true;
}

// The pointer refers to the database's own record, so it must not be used after that face is
// removed. Null means the id is unknown.
const FaceInfo* FontDatabase::face(FaceId id) const {
    auto it = std::find_if(faces_.begin(), faces_.end(), [&](const FaceInfo& f) { return f.id == id; });
    return it == faces_.end() ? nullptr : &*it;
}

}  // namespace tessaline
