#pragma once
// One theme after its inheritance chain is merged: the typed record read key
// by key from the merged JSON value. Objects are read in ascending byte order
// of their keys (so the first error reported does not depend on how the file
// was written), keys match exactly, unknown keys are passed over, null counts
// as absent for optional keys, and the first error fails the whole theme.
// Nothing is clamped while reading.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "veltrana-render/theme/node.hpp"
#include "veltrana-render/theme/paint.hpp"
#include "veltrana-render/theme/values.hpp"

namespace veltrana::render::theme {

template <class T>
using NameMap = std::map<std::string, T, std::less<>>;

enum class LockedAppearance : std::uint8_t { Light, Dark };
enum class Material : std::uint8_t { Glass, Blur };
enum class MaterialAppearance : std::uint8_t { System, Auto };

struct Meta {
    std::string id;
    std::string name;
    std::string author;
    std::string license;
    std::optional<LockedAppearance> appearance;  // set: always drawn in this appearance
    friend bool operator==(const Meta&, const Meta&) = default;
};

struct StyleSpec {
    float size = 0;
    float line_height = 0;
    std::uint16_t weight = 400;
    std::optional<FontFamilies> family;
    FontStyle style = FontStyle::Normal;
    friend bool operator==(const StyleSpec&, const StyleSpec&) = default;
};

struct TextSettings {
    Adaptive<float> gamma;
    std::optional<FontFamilies> family;
    NameMap<StyleSpec> styles;
    friend bool operator==(const TextSettings&, const TextSettings&) = default;
};

struct BundledFont {
    std::string file;  // relative to the theme folder
    friend bool operator==(const BundledFont&, const BundledFont&) = default;
};

struct Windows {
    NodeSpec vertical;
    NodeSpec horizontal;
    NodeSpec strip;
    friend bool operator==(const Windows&, const Windows&) = default;
};

struct MaterialSpec {
    Material kind = Material::Glass;
    std::optional<ColorSpec> tint;
    std::optional<MaterialAppearance> appearance;
    friend bool operator==(const MaterialSpec&, const MaterialSpec&) = default;
};

struct StatusSpec {
    FontRef font;
    float padding = 0;
    float radius = 0;
    ColorRef background;
    ColorRef separator;
    float separator_width = 0;
    ColorRef normal;
    ColorRef emphasized;
    ColorRef gear;
    float gear_size = 0;
    std::vector<EffectSpec> effects;
    std::optional<NodeSpec> root;  // present: the whole bar is this tree
    friend bool operator==(const StatusSpec&, const StatusSpec&) = default;
};

struct KeyboardSpec {
    FontRef key_font;
    FontRef label_font;
    FontRef root_font;
    float key_width = 0;
    float key_height = 0;
    float root_key_width = 0;
    float root_key_height = 0;
    float gap = 0;
    float padding = 0;
    float radius = 0;
    float key_radius = 0;
    std::optional<float> touch_radius;
    std::optional<float> touch_key_radius;
    ColorRef background;
    ColorRef key_fill;
    ColorRef key_text;
    ColorRef label;
    ColorRef initial;
    ColorRef pressed_fill;
    ColorRef pressed_text;
    ColorRef next_fill;
    ColorRef next_text;
    ColorRef dimmed_text;
    std::vector<EffectSpec> effects;
    friend bool operator==(const KeyboardSpec&, const KeyboardSpec&) = default;
};

struct PanelSpec {
    FontRef label_font;
    FontRef hint_font;
    FontRef item_font;
    FontRef wide_item_font;
    float padding = 0;
    float radius = 0;
    float cell = 0;
    float cell_gap = 0;
    float cell_radius = 0;
    float pill_padding_x = 0;
    float pill_padding_y = 0;
    float pill_gap = 0;
    float tab_gap = 0;
    float underline = 0;
    float section_gap = 0;
    float close_size = 0;
    FillSpec background;
    ColorRef text;
    ColorRef label;
    ColorRef hint;
    FillSpec pill_fill;
    ColorRef pill_text;
    ColorRef underline_color;
    ColorRef divider;
    FillSpec highlight;
    ColorRef close_fill;
    ColorRef close_icon;
    std::vector<EffectSpec> effects;
    friend bool operator==(const PanelSpec&, const PanelSpec&) = default;
};

struct ThemeFile {
    std::uint32_t schema = 0;
    Meta meta;
    NameMap<Adaptive<Color>> variables;
    TextSettings text;
    std::vector<BundledFont> fonts;
    NameMap<NodeSpec> components;
    Windows windows;
    std::optional<MaterialSpec> material;
    StatusSpec status;
    KeyboardSpec keyboard;
    PanelSpec panel;
    friend bool operator==(const ThemeFile&, const ThemeFile&) = default;
};

// Whether the candidate window's drawing may follow the brightness of the
// backdrop: only without a locked appearance, for "glass" unless the
// material says "system", for "blur" only when it says "auto".
bool material_follows_backdrop(const ThemeFile& theme);

// ---- readers ------------------------------------------------------------------------

// The whole merged theme value: an object by key, an array by position,
// anything else "invalid type: ..., expected struct ThemeFile". Gives the
// record or the first error (with the position of the value it is about);
// nothing partial survives.
Read<ThemeFile> read_theme_file(const Content& node);

// The sections, each from the value of its key (object or positional array).
Read<Meta> read_meta(const Content& node);
Read<TextSettings> read_text_settings(const Content& node);
Read<StyleSpec> read_style(const Content& node);
Read<BundledFont> read_bundled_font(const Content& node);
Read<Windows> read_windows(const Content& node);
Read<MaterialSpec> read_material(const Content& node);
Read<StatusSpec> read_status(const Content& node);
Read<KeyboardSpec> read_keyboard(const Content& node);
Read<PanelSpec> read_panel(const Content& node);

}  // namespace veltrana::render::theme
