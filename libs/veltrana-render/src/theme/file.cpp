/*
 * Turns the parsed JSON tree of a theme into a ThemeFile, and answers one question about the
 * material settings of a finished one. read_theme_file is the root: it sends a member to the
 * reader for its section by index, and those readers call further ones for styles, fonts and
 * window nodes. The record readers share one pattern: a field table, a `defaulted` array parallel
 * to it, a list of indices that must be present, and a callback that stores the value in a local
 * result. A failing status ends the read and its error goes up unchanged, so a caller gets a
 * complete record or an error.
 */
#include "veltrana-render/theme/file.hpp"

#include "theme/read_support.hpp"

namespace veltrana::render::theme {
namespace {

using namespace detail;

// Positions in this table are the case numbers in read_theme_file and the indices in its
// `defaulted` array and required list. "fonts" is at 4, so `case 4` fills out.fonts and
// defaulted[4] is true; a name inserted in the middle shifts all of these.
constexpr std::string_view theme_fields[] = {"schema",     "meta",    "variables", "text",     "fonts", "components",
                                             "windows",    "material", "status",   "keyboard", "panel"};
constexpr std::string_view meta_fields[] = {"id", "name", "author", "license", "appearance"};
constexpr std::string_view text_fields[] = {"gamma", "family", "styles"};
constexpr std::string_view style_fields[] = {"size", "line_height", "weight", "family", "style"};
constexpr std::string_view font_fields[] = {"file"};
constexpr std::string_view windows_fields[] = {"vertical", "horizontal", "strip"};
constexpr std::string_view material_fields[] = {"kind", "tint", "appearance"};

constexpr std::string_view locked_names[] = {"light", "dark"};
constexpr std::string_view material_names[] = {"glass", "blur"};
constexpr std::string_view material_appearance_names[] = {"system", "auto"};
constexpr std::string_view style_names[] = {"normal", "italic"};


// Null is turned into a wrong-type error here and does not reach read_u32, so an explicit
// `"schema": null` fails the theme.
Read<std::uint32_t> schema_number(const Content& v) {
    if (v.is_null()) return base::err(wrong_type(v, serde::expected::u32));
    return json::read_u32(v);
}

template <class T, class F>
Status map_into(NameMap<T>& out, const Content& v, F&& read) {
    // Clearing first means the map ends up with the entries of this object alone, not mixed with
    // anything it held before.
    out.clear();
    return name_map(v, out, std::forward<F>(read));
}

}  // namespace

// A locked meta.appearance or an absent material gives false at once. After that the two kinds
// treat an unset appearance differently: glass follows unless it says "system", while blur follows
// only if it says "auto". So `{"kind": "glass"}` gives true and `{"kind": "blur"}` gives false.
bool material_follows_backdrop(const ThemeFile& theme) {
    if (theme.meta.appearance || !theme.material) return false;
    const MaterialSpec& m = *theme.material;
    if (m.kind == Material::Glass) return m.appearance != MaterialAppearance::System;
    return m.appearance == MaterialAppearance::Auto;
}

Read<ThemeFile> read_theme_file(const Content& node) {
    static constexpr json::RecordShape shape{"ThemeFile", theme_fields, 11};
    // True for variables (2), fonts (4) and components (5). Material (7) is false here and also
    // absent from the required list below: it is read through optional_into, and a theme without
    // one leaves out.material empty, which material_follows_backdrop tests for.
    static constexpr bool defaulted[] = {false, false, true, false, true, true, false, false, false, false, false};
    ThemeFile out;
    if (Status st = read_record(node, shape, defaulted, {0, 1, 3, 6, 8, 9, 10}, [&](std::size_t f, const Content& v) -> Status {
        switch (f) {
            case 0: return json::assign(out.schema, schema_number(v));
            case 1: return json::assign(out.meta, read_meta(v));
            case 2: return map_into(out.variables, v, read_adaptive_color);
            case 3: return json::assign(out.text, read_text_settings(v));
            case 4: return json::assign(out.fonts, list(v, read_bundled_font));
            case 5: return map_into(out.components, v, read_node);
            case 6: return json::assign(out.windows, read_windows(v));
            case 7: return optional_into(out.material, v, read_material);
            case 8: return json::assign(out.status, read_status(v));
            case 9: return json::assign(out.keyboard, read_keyboard(v));
            default: return json::assign(out.panel, read_panel(v));
        }
    }); !st)
        return base::err(std::move(st).error());
    return out;
}

// Only id and name must be present. An appearance that is set here makes material_follows_backdrop
// return false whatever the material section says.
Read<Meta> read_meta(const Content& node) {
    static constexpr json::RecordShape shape{"Meta", meta_fields, 5};
    static constexpr bool defaulted[] = {false, false, true, true, false};
    Meta out;
    if (Status st = read_record(node, shape, defaulted, {0, 1}, [&](std::size_t f, const Content& v) -> Status {
        switch (f) {
            case 0: return json::assign(out.id, string(v));
            case 1: return json::assign(out.name, string(v));
            case 2: return json::assign(out.author, string(v));
            case 3: return json::assign(out.license, string(v));
            default:
                return optional_into(out.appearance, v,
                                     [](const Content& c) { return word<LockedAppearance>(c, locked_names); });
        }
    }); !st)
        return base::err(std::move(st).error());
    return out;
}

// The family is optional here and again in read_style, so code that uses a style has to cope with
// either or both being unset.
Read<TextSettings> read_text_settings(const Content& node) {
    static constexpr json::RecordShape shape{"TextSettings", text_fields, 3};
    static constexpr bool defaulted[] = {false, true, false};
    TextSettings out;
    if (Status st = read_record(node, shape, defaulted, {0, 2}, [&](std::size_t f, const Content& v) -> Status {
        switch (f) {
            case 0: return json::assign(out.gamma, read_gamma(v));
            case 1: return optional_into(out.family, v, read_font_families);
            default: return map_into(out.styles, v, read_style);
        }
    }); !st)
        return base::err(std::move(st).error());
    return out;
}

// Only size and line_height are required. This reader adds no range check of its own to what f32
// returns for them.
Read<StyleSpec> read_style(const Content& node) {
    static constexpr json::RecordShape shape{"StyleSpec", style_fields, 2};
    static constexpr bool defaulted[] = {false, false, true, true, true};
    StyleSpec out;
    if (Status st = read_record(node, shape, defaulted, {0, 1}, [&](std::size_t f, const Content& v) -> Status {
        switch (f) {
            case 0: return json::assign(out.size, f32(v));
            case 1: return json::assign(out.line_height, f32(v));
            case 2: return json::assign(out.weight, read_weight(v));
            case 3: return optional_into(out.family, v, read_font_families);
            default: return json::assign(out.style, word<FontStyle>(v, style_names));
        }
    }); !st)
        return base::err(std::move(st).error());
    return out;
}

Read<BundledFont> read_bundled_font(const Content& node) {
    static constexpr json::RecordShape shape{"BundledFont", font_fields, 1};
    static constexpr bool defaulted[] = {false};
    BundledFont out;
    // With a single field in the table the index carries no information, so the callback ignores
    // it. The file name is just stored; nothing is opened at this stage.
    if (Status st = read_record(node, shape, defaulted, {0},
                       [&](std::size_t, const Content& v) -> Status { return json::assign(out.file, string(v)); }); !st)
        return base::err(std::move(st).error());
    return out;
}

Read<Windows> read_windows(const Content& node) {
    static constexpr json::RecordShape shape{"Windows", windows_fields, 3};
    static constexpr bool defaulted[] = {false, false, false};
    Windows out;
    if (Status st = read_record(node, shape, defaulted, {0, 1, 2}, [&](std::size_t f, const Content& v) -> Status {
        // The three windows hold the same kind of value, so only the destination depends on the
        // index: 0 is vertical, 1 is horizontal, 2 is strip. They are read with read_node, which
        // makes each one a root node rather than a nested one.
        NodeSpec& slot = f == 0 ? out.vertical : f == 1 ? out.horizontal : out.strip;
        return json::assign(slot, read_node(v));
    }); !st)
        return base::err(std::move(st).error());
    return out;
}

Read<MaterialSpec> read_material(const Content& node) {
    static constexpr json::RecordShape shape{"MaterialSpec", material_fields, 3};
    static constexpr bool defaulted[] = {false, false, false};
    MaterialSpec out;
    // Only kind (0) is required. Tint and appearance stay unset when left out, and
    // material_follows_backdrop gives an unset appearance a meaning that depends on the kind.
    if (Status st = read_record(node, shape, defaulted, {0}, [&](std::size_t f, const Content& v) -> Status {
        switch (f) {
            case 0: return json::assign(out.kind, word<Material>(v, material_names));
            case 1: return optional_into(out.tint, v, read_color_spec);
            default:
                return optional_into(out.appearance, v, [](const Content& c) {
                    return word<MaterialAppearance>(c, material_appearance_names);
                });
        }
    }); !st)
        return base::err(std::move(st).error());
    return out;
}

}  // namespace veltrana::render::theme
