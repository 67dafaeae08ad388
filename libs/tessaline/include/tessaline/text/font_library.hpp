#pragma once
// The font library: the faces a program asked for, the fixed system faces
// that give Latin, Chinese, Japanese, symbol and emoji coverage, and the name
// of the family that plays the UI font. Every text system is built from one.
//
// The system faces are named by the file names they have in the Windows fonts
// folder. Where no such file lies in the fonts folder (a Linux desktop), a
// small table maps each name to a fontconfig family and style (Noto CJK for
// the Chinese and Japanese faces, Noto Color Emoji, DejaVu Sans for the Latin
// UI face) and the matching face is loaded in its place, at the same point of
// the load order, since fallback follows that order.

#include "tessaline/error.hpp"
#include "tessaline/text/font_database.hpp"

#include "veltrana-base/result.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tessaline {

// A program's request for a UI font: the family and the files that hold it.
struct UiFontSpec {
    std::string family;
    std::vector<std::string> files;
};

// A font family setting as themes and settings give it: one name or a list.
struct FontFamilies {
    std::variant<std::string, std::vector<std::string>> value;

    std::vector<std::string> into_vec() const;
};

// Where the fixed system faces come from: a fonts folder, and for a file
// name that is not there, the face that stands in for it (none when nothing
// installed does). Tests give their own.
struct SystemFaces {
    struct Face {
        std::string path;
        std::uint32_t index = 0;
    };
    std::string fonts_dir;
    std::function<std::optional<Face>(std::string_view file_name)> stand_in;

    // The fonts folder of fonts::fonts_dir with the fontconfig stand-ins.
    static SystemFaces installed();
};

class FontLibrary {
public:
    static veltrana::base::Result<FontLibrary, Error> load(std::string_view locale);
    static veltrana::base::Result<FontLibrary, Error> load_with_files(std::string_view locale, const UiFontSpec& spec);
    static veltrana::base::Result<FontLibrary, Error> build(std::string_view locale,
                                                            const std::optional<UiFontSpec>& spec);
    static veltrana::base::Result<FontLibrary, Error> build(std::string_view locale,
                                                            const std::optional<UiFontSpec>& spec,
                                                            const SystemFaces& system);

    FontDatabase db;
    std::string ui_family;
    std::string locale;
};

namespace fonts {

// $WINDIR joined with "Fonts", or C:\Windows\Fonts when WINDIR is not set.
std::string fonts_dir();
// "segoeui.ttf" then "arial.ttf" in the fonts folder.
std::vector<std::string> base_font_files();
std::vector<std::string> base_font_files(std::string_view fonts_dir);

// The fixed lists, as file names.
std::vector<std::string_view> regional_font_names(std::string_view locale);
const std::vector<std::string_view>& common_font_names();
const std::vector<std::string_view>& ui_weight_font_names();

// The face that stands in for a Windows font file name on this system, found
// through fontconfig by the table's family and style; none when the name is
// not in the table or nothing installed matches it exactly.
std::optional<SystemFaces::Face> system_stand_in(std::string_view file_name);

// The distinct files of an installed family (upright faces first, then by
// weight, so the order does not depend on fontconfig's); empty for an
// unknown family. Never fails.
std::vector<std::string> system_font_file(std::string_view family);

// Whether the file holds a face with a "glyf", "CFF " or "CFF2" table.
bool has_outlines(const std::string& path);
// Loads every face of the file; false (and a warning when it exists but
// cannot be read) when nothing was loaded.
bool load_font_file(FontDatabase& db, const std::string& path);

std::vector<std::string> default_families();

// "thin" 100 ... "black" 900; exact, lower case.
std::optional<std::uint16_t> weight_from_name(std::string_view name);

}  // namespace fonts
}  // namespace tessaline
