// The status bar, key-hint keyboard and symbol panel sections: long flat
// records of fonts, lengths and colour strings.
#include "veltrana-render/theme/file.hpp"

#include "theme/read_support.hpp"

namespace veltrana::render::theme {
namespace {

using namespace detail;

// Positions matter: read_status switches on the index of a name in this list, and its defaulted
// flags run in the same order.
constexpr std::string_view status_fields[] = {"font",    "padding",    "radius", "background", "separator", "separator_width",
                                              "normal",  "emphasized", "gear",   "gear_size",  "effects",   "root"};

// Grouped by type so that read_keyboard can work with index ranges: 0–2 fonts, 3–10 lengths, 11–12
// optional lengths, 13–22 colours, 23 effects. A name added inside a group shifts all later
// positions and the offsets that depend on them.
constexpr std::string_view keyboard_fields[] = {
    "key_font",     "label_font",   "root_font",  "key_width",  "key_height", "root_key_width",
    "root_key_height", "gap",       "padding",    "radius",     "key_radius", "touch_radius",
    "touch_key_radius", "background", "key_fill", "key_text",   "label",      "initial",
    "pressed_fill", "pressed_text", "next_fill",  "next_text",  "dimmed_text", "effects"};

// Fonts stand at 0–3 and lengths at 4–15. From 16 on, fills and colours are mixed, so read_panel
// names those positions one by one.
constexpr std::string_view panel_fields[] = {
    "label_font", "hint_font",  "item_font",       "wide_item_font", "padding",   "radius",     "cell",
    "cell_gap",   "cell_radius", "pill_padding_x", "pill_padding_y", "pill_gap",  "tab_gap",    "underline",
    "section_gap", "close_size", "background",     "text",           "label",     "hint",       "pill_fill",
    "pill_text",  "underline_color", "divider",    "highlight",      "close_fill", "close_icon", "effects"};

// Every field required except the defaulted ones, in declared order.
template <std::size_t N>
Status require_all_but(const json::FieldSet& seen, const bool (&defaulted)[N]) {
    // Room for the case where no field is defaulted; count tells how many slots are really filled.
    std::size_t required[N];
    std::size_t count = 0;
    for (std::size_t i = 0; i < N; ++i) {
        if (!defaulted[i]) required[count++] = i;
    }
    // Passes just the filled front part, since the slots past count were never set. For
    // read_status that is 10 entries, the indexes 0 to 9.
    return seen.require(std::span<const std::size_t>(required, count));
}

// In these sections an effect's kind must be written as a name; a numeric tag such as {"type": 0}
// is a type error.
Read<std::vector<EffectSpec>> section_effects(const Content& v) { return read_effects(v, EffectTag::NameOnly); }

}  // namespace

Read<StatusSpec> read_status(const Content& node) {
    static constexpr json::RecordShape shape{"StatusSpec", status_fields, 10};
    // The last two, effects and root, may be left out. Leaving effects out is not the same as
    // null: a null reaches section_effects and is refused because it is no array.
    static constexpr bool defaulted[] = {false, false, false, false, false, false,
                                         false, false, false, false, true,  true};
    StatusSpec out;
    // The callback writes into out while record walks the node, and the index f is the position in
    // status_fields, not the order in which the theme lists its keys.
    auto seen = record(node, shape, defaulted, [&](std::size_t f, const Content& v) -> Status {
        switch (f) {
            case 0: return json::assign(out.font, read_font_ref(v));
            case 1: return json::assign(out.padding, f32(v));
            case 2: return json::assign(out.radius, f32(v));
            case 3: return json::assign(out.background, read_color_ref(v));
            case 4: return json::assign(out.separator, read_color_ref(v));
            case 5: return json::assign(out.separator_width, f32(v));
            case 6: return json::assign(out.normal, read_color_ref(v));
            case 7: return json::assign(out.emphasized, read_color_ref(v));
            case 8: return json::assign(out.gear, read_color_ref(v));
            case 9: return json::assign(out.gear_size, f32(v));
            case 10: return json::assign(out.effects, section_effects(v));
            default: return json::assign(out.root, read_optional_node(v));
        }
    });
    if (!seen) return base::err(std::move(seen).error());
    // Reuses the defaulted flags as the source of the required list, so a field changed there
    // needs no second edit here.
    if (Status st = require_all_but(*seen, defaulted); !st) return base::err(std::move(st).error());
    return out;
}

Read<KeyboardSpec> read_keyboard(const Content& node) {
    static constexpr json::RecordShape shape{"KeyboardSpec", keyboard_fields, 23};
    // True at 11, 12 and 23: the two touch radii and the effects. The flags are matched to the
    // names by position alone, so they have to be counted along with keyboard_fields.
    static constexpr bool defaulted[] = {false, false, false, false, false, false, false, false,
                                         false, false, false, true,  true,  false, false, false,
                                         false, false, false, false, false, false, false, true};
    KeyboardSpec out;
    // These tables hold pointers to members of the local out. They are used while record runs,
    // before out is returned, and their order must repeat that of keyboard_fields.
    FontRef* fonts[] = {&out.key_font, &out.label_font, &out.root_font};
    float* lengths[] = {&out.key_width, &out.key_height, &out.root_key_width, &out.root_key_height,
                        &out.gap,       &out.padding,    &out.radius,         &out.key_radius};
    // Entry 0 belongs to field 13, so this table has to hold ten entries for the fields 13 to 22.
    ColorRef* colors[] = {&out.background,   &out.key_fill,     &out.key_text,  &out.label,
                          &out.initial,      &out.pressed_fill, &out.pressed_text, &out.next_fill,
                          &out.next_text,    &out.dimmed_text};
    // Takes a field to its slot by subtracting the start of its group: key_radius is field 10 and
    // lands at lengths[7], dimmed_text is field 22 and lands at colors[9]. The tests run in
    // ascending order, so each branch can rely on the lower groups being gone.
    auto seen = record(node, shape, defaulted, [&](std::size_t f, const Content& v) -> Status {
        if (f < 3) return json::assign(*fonts[f], read_font_ref(v));
        if (f < 11) return json::assign(*lengths[f - 3], f32(v));
        // The touch radii accept null as well as being left out; the other lengths refuse null
        // through f32.
        if (f == 11) return json::assign(out.touch_radius, optional_f32(v));
        if (f == 12) return json::assign(out.touch_key_radius, optional_f32(v));
        if (f < 23) return json::assign(*colors[f - 13], read_color_ref(v));
        return json::assign(out.effects, section_effects(v));
    });
    if (!seen) return base::err(std::move(seen).error());
    if (Status st = require_all_but(*seen, defaulted); !st) return base::err(std::move(st).error());
    return out;
}

Read<PanelSpec> read_panel(const Content& node) {
    static constexpr json::RecordShape shape{"PanelSpec", panel_fields, 27};
    // Just the last flag, for effects, is true; the 27 fields before it are required.
    static constexpr bool defaulted[] = {false, false, false, false, false, false, false, false, false, false,
                                         false, false, false, false, false, false, false, false, false, false,
                                         false, false, false, false, false, false, false, true};
    PanelSpec out;
    FontRef* fonts[] = {&out.label_font, &out.hint_font, &out.item_font, &out.wide_item_font};
    // Twelve entries for the fields 4 to 15: close_size is field 15 and lands at lengths[11].
    float* lengths[] = {&out.padding,        &out.radius,         &out.cell,     &out.cell_gap,
                        &out.cell_radius,    &out.pill_padding_x, &out.pill_padding_y, &out.pill_gap,
                        &out.tab_gap,        &out.underline,      &out.section_gap,    &out.close_size};
    auto seen = record(node, shape, defaulted, [&](std::size_t f, const Content& v) -> Status {
        if (f < 4) return json::assign(*fonts[f], read_font_ref(v));
        if (f < 16) return json::assign(*lengths[f - 4], f32(v));
        // Background, pill_fill and highlight go through read_fill and may be gradients, images or
        // colour switches. The rest up to 26 take a colour string, either a literal or a
        // reference.
        switch (f) {
            case 16: return json::assign(out.background, read_fill(v));
            case 17: return json::assign(out.text, read_color_ref(v));
            case 18: return json::assign(out.label, read_color_ref(v));
            case 19: return json::assign(out.hint, read_color_ref(v));
            case 20: return json::assign(out.pill_fill, read_fill(v));
            case 21: return json::assign(out.pill_text, read_color_ref(v));
            case 22: return json::assign(out.underline_color, read_color_ref(v));
            case 23: return json::assign(out.divider, read_color_ref(v));
            case 24: return json::assign(out.highlight, read_fill(v));
            case 25: return json::assign(out.close_fill, read_color_ref(v));
            case 26: return json::assign(out.close_icon, read_color_ref(v));
            default: return json::assign(out.effects, section_effects(v));
        }
    });
    if (!seen) return base::err(std::move(seen).error());
    if (Status st = require_all_but(*seen, defaulted); !st) return base::err(std::move(st).error());
    return out;
}

}  // namespace veltrana::render::theme
