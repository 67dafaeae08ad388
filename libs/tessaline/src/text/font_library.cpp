// Building the font library. The load order is the order of the faces, which
// fallback follows: requested files, base face, regional faces, common CJK
// and symbol faces, UI weights and emoji.

#include "tessaline/text/font_library.hpp"

#include "text/sfnt.hpp"

#include "veltrana-base/file/read.hpp"
#include "veltrana-base/log/log.hpp"
#include "veltrana-base/mmap/mapped_file.hpp"
#include "veltrana-base/text/case.hpp"

#include <algorithm>
#include <filesystem>
#include <set>

namespace tessaline {
namespace log = veltrana::base::log;

namespace {

const std::vector<std::string_view> simplified_chinese = {"msyh.ttc", "msyhbd.ttc", "msyhl.ttc"};
const std::vector<std::string_view> traditional_chinese = {"msjh.ttc", "msjhbd.ttc", "msjhl.ttc"};

// Looks for TrueType, CFF or CFF2 outlines. Table tags are four bytes long, hence the space in
// "CFF ". A face with only bitmaps gives false.
bool face_has_outlines(std::span<const std::byte> bytes, std::uint32_t index) {
    for (std::string_view tag : {"glyf", "CFF ", "CFF2"}) {
        if (text::detail::find_table(bytes, index, tag)) return true;
    }
    return false;
}

// One entry of a fixed list: the file in the fonts folder when it is there,
// otherwise the face that stands in for it.
struct Resolved {
    std::string path;
    // Empty means the whole file is loaded; a value limits checking and loading to that one face.
    std::optional<std::uint32_t> only_face;
};

std::optional<Resolved> resolve(const SystemFaces& system, std::string_view name) {
    std::string path = (std::filesystem::path(system.fonts_dir) / std::string(name)).string();
    if (veltrana::base::file::is_regular(path)) return Resolved{path, std::nullopt};
    if (system.stand_in) {
        if (auto face = system.stand_in(name)) return Resolved{face->path, face->index};
    }
    return std::nullopt;
}

// For a whole file one face with outlines is enough; for a single face that very face must have
// them, whatever its siblings contain.
bool resolved_has_outlines(const Resolved& r) {
    if (!r.only_face) return fonts::has_outlines(r.path);
    auto file = veltrana::base::mmap::MappedFile::open(r.path);
    return file && face_has_outlines(file->bytes(), *r.only_face);
}

// False means nothing was added. Parse failures are logged on both paths, so callers need not log
// the error again.
bool load_resolved(FontDatabase& db, const Resolved& r) {
    if (!r.only_face) return fonts::load_font_file(db, r.path);
    auto loaded = db.load_font_face(r.path, *r.only_face);
    if (!loaded) {
        VLOG_WARN("tessaline::fonts", "字体文件解析失败", log::field("path", r.path),
                  log::field("error", loaded.error()));
        return false;
    }
    return true;
}

// Used for log messages when resolve found nothing and there is no real path to show.
std::string display_path(const SystemFaces& system, std::string_view name) {
    return (std::filesystem::path(system.fonts_dir) / std::string(name)).string();
}

}  // namespace

std::vector<std::string> FontFamilies::into_vec() const {
    if (const auto* one = std::get_if<std::string>(&value)) return {*one};
    return std::get<std::vector<std::string>>(value);
}

namespace fonts {

std::vector<std::string> base_font_files(std::string_view dir) {
    return {(std::filesystem::path(dir) / "segoeui.ttf").string(), (std::filesystem::path(dir) / "arial.ttf").string()};
}

std::vector<std::string> base_font_files() { return base_font_files(fonts_dir()); }

// Japanese adds nothing here because the Yu Gothic files are already in the common list. Locales
// that match neither test, "en-US" as well as "zh-CN", get the simplified Chinese faces.
std::vector<std::string_view> regional_font_names(std::string_view locale) {
    if (locale.size() >= 5 && (locale.starts_with("zh-TW") || locale.starts_with("zh-HK"))) return traditional_chinese;
    if (locale.size() >= 2 && locale.starts_with("ja")) return {};
    return simplified_chinese;
}

const std::vector<std::string_view>& common_font_names() {
    static const std::vector<std::string_view> names = {"YuGothR.ttc",  "yugothm.ttc",    "YuGothB.ttc",
                                                         "YuGothL.ttc",  "simsunb.ttf",    "SimsunExtG.ttf",
                                                         "seguisym.ttf"};
    return names;
}

// Loaded last by build and without the outline check that the regional and common files go
// through.
const std::vector<std::string_view>& ui_weight_font_names() {
    static const std::vector<std::string_view> names = {"segoeuil.ttf", "segoeuisl.ttf", "seguisb.ttf",
                                                        "segoeuib.ttf", "seguibl.ttf",   "seguiemj.ttf"};
    return names;
}

// Loads the file into a throwaway database just to learn its face indices, then checks the tables
// of each face until one has outlines. A missing or unreadable file gives false.
bool has_outlines(const std::string& path) {
    FontDatabase probe;
    if (!load_font_file(probe, path)) return false;
    auto file = veltrana::base::mmap::MappedFile::open(path);
    if (!file) return false;
    for (const auto& face : probe.faces()) {
        if (face_has_outlines(file->bytes(), face.index)) return true;
    }
    return false;
}

bool load_font_file(FontDatabase& db, const std::string& path) {
    std::error_code ec;
    // A missing file is an ordinary case and returns false without a warning. The error_code
    // overload keeps a failed file query from throwing.
    if (!std::filesystem::exists(path, ec)) return false;
    auto loaded = db.load_font_file(path);
    if (!loaded) {
        VLOG_WARN("tessaline::fonts", "字体文件解析失败", log::field("path", path), log::field("error", loaded.error()));
        return false;
    }
    return true;
}

// The placeholder that flatten_family_lists leaves out when it merges lists.
std::vector<std::string> default_families() { return {"system"}; }

// Matching is exact and lower case: "bold" gives 700, while "Bold" gives nullopt.
std::optional<std::uint16_t> weight_from_name(std::string_view name) {
    static constexpr std::pair<std::string_view, std::uint16_t> table[] = {
        {"thin", 100},   {"extralight", 200}, {"light", 300},     {"normal", 400},    {"regular", 400},
        {"medium", 500}, {"semibold", 600},   {"bold", 700},      {"extrabold", 800}, {"black", 900},
    };
    for (const auto& [n, w] : table) {
        if (n == name) return w;
    }
    return std::nullopt;
}

}  // namespace fonts

veltrana::base::Result<FontLibrary, Error> FontLibrary::load(std::string_view locale) {
    return build(locale, std::nullopt);
}

veltrana::base::Result<FontLibrary, Error> FontLibrary::load_with_files(std::string_view locale,
                                                                       const UiFontSpec& spec) {
    return build(locale, spec);
}

veltrana::base::Result<FontLibrary, Error> FontLibrary::build(std::string_view locale,
                                                             const std::optional<UiFontSpec>& spec) {
    return build(locale, spec, SystemFaces::installed());
}

// Loads faces in fallback order and fails only when no base face can be loaded. Other missing
// fonts are logged and skipped.
veltrana::base::Result<FontLibrary, Error> FontLibrary::build(std::string_view locale,
                                                             const std::optional<UiFontSpec>& spec,
                                                             const SystemFaces& system) {
    FontLibrary lib;
    std::optional<std::string> ui_family;

    if (spec) {
        std::size_t loaded = 0;
        for (const auto& path : spec->files) {
            // The outline check comes first, so a file that can't be drawn never enters the
            // database.
            if (fonts::has_outlines(path) && fonts::load_font_file(lib.db, path)) ++loaded;
        }
        // The database holds nothing but the requested files at this point, so a match can't come
        // from a system font. Names compare without regard to ASCII case.
        bool found = std::any_of(lib.db.faces().begin(), lib.db.faces().end(), [&](const FaceInfo& face) {
            return std::any_of(face.families.begin(), face.families.end(), [&](const FamilyName& f) {
                return veltrana::base::text::eq_ignore_ascii_case(f.name, spec->family);
            });
        });
        if (found && loaded > 0) {
            ui_family = spec->family;
        } else {
            VLOG_WARN("tessaline::fonts", "指定的界面字体没找到，用系统字体", log::field("family", spec->family),
                      log::field("files", spec->files.size()), log::field("loaded", loaded));
        }
    }

    const FaceInfo* base = nullptr;
    // Arial is tried only when Segoe UI is missing or fails to load.
    for (std::string_view name : {std::string_view("segoeui.ttf"), std::string_view("arial.ttf")}) {
        auto r = resolve(system, name);
        if (!r) continue;
        // Requested files may already be in the database, so the base face is found as the first
        // one whose id was not there before this load.
        std::set<FaceId> before;
        for (const auto& face : lib.db.faces()) before.insert(face.id);
        if (!load_resolved(lib.db, *r)) continue;
        for (const auto& face : lib.db.faces()) {
            if (!before.contains(face.id)) {
                base = &face;
                break;
            }
        }
        if (base != nullptr) break;
    }
    // This fails even when the requested files loaded well: a base face is required in every case.
    if (base == nullptr) {
        return veltrana::base::err(Error::no_ui_font(fonts::base_font_files(system.fonts_dir)));
    }
    // Without a usable requested family, the base face's first name is taken. This is done before
    // further loads, because base points into the database, whose storage may move as faces are
    // added.
    if (!ui_family) ui_family = base->families.empty() ? "sans-serif" : base->families.front().name;
    lib.db.set_sans_serif_family(*ui_family);

    // Regional files go ahead of the common ones, so with "zh-TW" the msjh faces come before Yu
    // Gothic in fallback.
    std::vector<std::string_view> checked = fonts::regional_font_names(locale);
    const auto& common = fonts::common_font_names();
    checked.insert(checked.end(), common.begin(), common.end());
    for (std::string_view name : checked) {
        auto r = resolve(system, name);
        if (!r || !resolved_has_outlines(*r)) {
            VLOG_DEBUG("tessaline::fonts", "字体文件不存在或没有光栅器能画的轮廓表，跳过",
                       log::field("path", r ? r->path : display_path(system, name)));
            continue;
        }
        // The result can be ignored: a failure has been logged by then and only costs this one
        // font.
        load_resolved(lib.db, *r);
    }
    for (std::string_view name : fonts::ui_weight_font_names()) {
        auto r = resolve(system, name);
        if (!r || !load_resolved(lib.db, *r)) {
            VLOG_DEBUG("tessaline::fonts", "字体文件不存在，跳过",
                       log::field("path", r ? r->path : display_path(system, name)));
        }
    }
    VLOG_DEBUG("tessaline::fonts", "字体库就绪", log::field("faces", lib.db.len()), log::field("ui_family", *ui_family));
    // Moved only here, since the log call above still reads the name.
    lib.ui_family = std::move(*ui_family);
    lib.locale = std::string(locale);
    return lib;
}

}  // namespace tessaline
