// The fonts folder and the system's stand-ins for the Windows face files.
// On a Linux desktop none of the Windows files exists; the table below names
// the installed face that plays each one's part, matched through fontconfig
// by exact family and style, so that a missing package means a missing face
// (as a missing file would) and never some other face fontconfig would
// substitute.

#include "tessaline/text/font_library.hpp"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>

#include <fontconfig/fontconfig.h>

namespace tessaline {
namespace {

struct StandIn {
    std::string_view file_name;
    const char* family;
    const char* style;
};

// Only the names with a real counterpart installed by the product's font
// packages; the others (semilight, semibold and black Segoe UI, the SimSun
// extension faces, Segoe UI Symbol, whose symbols DejaVu Sans already
// covers) have none and are skipped as missing files are.
constexpr StandIn stand_ins[] = {
    {"segoeui.ttf", "DejaVu Sans", "Book"},
    {"arial.ttf", "DejaVu Sans", "Book"},
    {"msyh.ttc", "Noto Sans CJK SC", "Regular"},
    {"msyhbd.ttc", "Noto Sans CJK SC", "Bold"},
    {"msyhl.ttc", "Noto Sans CJK SC", "Light"},
    {"msjh.ttc", "Noto Sans CJK TC", "Regular"},
    {"msjhbd.ttc", "Noto Sans CJK TC", "Bold"},
    {"msjhl.ttc", "Noto Sans CJK TC", "Light"},
    {"YuGothR.ttc", "Noto Sans CJK JP", "Regular"},
    {"yugothm.ttc", "Noto Sans CJK JP", "Medium"},
    {"YuGothB.ttc", "Noto Sans CJK JP", "Bold"},
    {"YuGothL.ttc", "Noto Sans CJK JP", "Light"},
    {"simsunb.ttf", "Noto Serif CJK SC", "Regular"},
    {"segoeuil.ttf", "DejaVu Sans", "ExtraLight"},
    {"segoeuib.ttf", "DejaVu Sans", "Bold"},
    {"seguiemj.ttf", "Noto Color Emoji", "Regular"},
};

struct FcPatternDeleter {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
struct FcObjectSetDeleter {
    void operator()(FcObjectSet* s) const { FcObjectSetDestroy(s); }
};
struct FcFontSetDeleter {
    void operator()(FcFontSet* s) const { FcFontSetDestroy(s); }
};

struct FcConfigDeleter {
    void operator()(FcConfig* c) const { FcConfigDestroy(c); }
};

// The toolkit's own configuration, loaded once and released at exit (the
// library's implicit default one never is).
FcConfig* config() {
    static const std::unique_ptr<FcConfig, FcConfigDeleter> loaded(FcInitLoadConfigAndFonts());
    return loaded.get();
}

struct ListedFace {
    std::string path;
    int index = 0;
    int weight = 0;
    int slant = 0;
};

// The installed faces whose family (and style, when given) is exactly this.
std::vector<ListedFace> list_faces(std::string_view family, const char* style) {
    std::vector<ListedFace> out;
    FcConfig* fc = config();
    if (fc == nullptr) return out;
    std::unique_ptr<FcPattern, FcPatternDeleter> pattern(FcPatternCreate());
    if (!pattern) return out;
    std::string name(family);
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    if (style != nullptr) FcPatternAddString(pattern.get(), FC_STYLE, reinterpret_cast<const FcChar8*>(style));
    std::unique_ptr<FcObjectSet, FcObjectSetDeleter> objects(
        FcObjectSetBuild(FC_FILE, FC_INDEX, FC_WEIGHT, FC_SLANT, static_cast<char*>(nullptr)));
    if (!objects) return out;
    std::unique_ptr<FcFontSet, FcFontSetDeleter> set(FcFontList(fc, pattern.get(), objects.get()));
    if (!set) return out;
    for (int i = 0; i < set->nfont; ++i) {
        FcChar8* file = nullptr;
        if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch || file == nullptr) continue;
        ListedFace face;
        face.path = reinterpret_cast<const char*>(file);
        FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &face.index);
        FcPatternGetInteger(set->fonts[i], FC_WEIGHT, 0, &face.weight);
        FcPatternGetInteger(set->fonts[i], FC_SLANT, 0, &face.slant);
        out.push_back(std::move(face));
    }
    // fontconfig lists in no fixed order; a fixed one keeps results stable.
    std::sort(out.begin(), out.end(), [](const ListedFace& a, const ListedFace& b) {
        return std::tie(a.slant, a.weight, a.path, a.index) < std::tie(b.slant, b.weight, b.path, b.index);
    });
    return out;
}

}  // namespace

namespace fonts {

std::string fonts_dir() {
    // A Windows installation's folder where WINDIR names one; else the
    // system's font folder, whose Windows face files fontconfig stands in for.
    if (const char* windir = std::getenv("WINDIR"); windir != nullptr && *windir != '\0') {
        return (std::filesystem::path(windir) / "Fonts").string();
    }
    return "/usr/share/fonts";
}

std::optional<SystemFaces::Face> system_stand_in(std::string_view file_name) {
    for (const auto& s : stand_ins) {
        if (s.file_name != file_name) continue;
        auto faces = list_faces(s.family, s.style);
        if (faces.empty()) return std::nullopt;
        return SystemFaces::Face{faces.front().path, static_cast<std::uint32_t>(faces.front().index)};
    }
    return std::nullopt;
}

std::vector<std::string> system_font_file(std::string_view family) {
    std::vector<std::string> out;
    if (family.empty()) return out;
    for (auto& face : list_faces(family, nullptr)) {
        if (std::find(out.begin(), out.end(), face.path) == out.end()) out.push_back(std::move(face.path));
    }
    return out;
}

}  // namespace fonts

SystemFaces SystemFaces::installed() {
    return SystemFaces{fonts::fonts_dir(), [](std::string_view name) { return fonts::system_stand_in(name); }};
}

}  // namespace tessaline
