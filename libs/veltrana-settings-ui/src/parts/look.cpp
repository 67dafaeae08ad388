#include "veltrana-settings-ui/parts/look.hpp"

#include <array>
#include <cstdint>

namespace veltrana::settings_ui {

using tessaline::Color;

namespace {

// The window's two colour sets, entry by entry as #RRGGBBAA. This is the one
// place the settings colours are written: the toolkit's metrics take entries
// 2 to 20, the settings' own palette the others.
using ColourSet = std::array<std::uint32_t, colour_entries>;

constexpr ColourSet light_set{
    0xe8f2e1ff, 0xffffffff, 0x112238ff, 0x788395ff, 0x336f33ff, 0xffffffff, 0xecf1eaff, 0xdfe8dcff,
    0xffffffff, 0x336f33ff, 0xffffffff, 0xffffffff, 0xe4ece2ff, 0x336f330e, 0x336f331e, 0x94be522e,
    0x336f33ff, 0x94be52dc, 0xffffffff, 0xffffffff, 0x00000032, 0xf7faf7ff, 0xedf3ebff, 0xf4f8f3ff,
};

constexpr ColourSet dark_set{
    0x223022ff, 0x1c221dff, 0xe4eae3ff, 0x8b978dff, 0x6ca245ff, 0xffffffff, 0xffffff10, 0xffffff1c,
    0x3a4739ff, 0xb4d886ff, 0x1f2720ff, 0x252e26ff, 0xffffff12, 0xffffff0c, 0xffffff18, 0x94be5228,
    0xb4d886ff, 0x94be52c8, 0xf2f2f2ff, 0xffffff12, 0x0000006e, 0x151a16ff, 0x1b221cff, 0xffffff0a,
};

}  // namespace

Color colour_entry(bool dark, std::size_t entry) {
    const std::uint32_t v = (dark ? dark_set : light_set).at(entry);
    return Color::rgba(static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
                       static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v));
}

Palette Palette::of(bool dark) {
    const auto c = [dark](std::size_t entry) { return colour_entry(dark, entry); };
    return {c(0), c(1), c(19), c(21), c(22), c(23)};
}

Look Look::make(bool dark, float scale) {
    const auto c = [dark](std::size_t entry) { return colour_entry(dark, entry); };
    Look look;
    tessaline::widgets::UiMetrics& m = look.m;
    m.scale = scale;
    m.text_color = c(2);
    m.muted_text_color = c(3);
    m.accent_color = c(4);
    m.on_accent = c(5);
    m.control_fill = c(6);
    m.control_hover_fill = c(7);
    m.raised_fill = c(8);
    m.raised_text_color = c(9);
    m.field_fill = c(10);
    m.popup_fill = c(11);
    m.border_color = c(12);
    m.hover_fill = c(13);
    m.pressed_fill = c(14);
    m.selection_color = c(15);
    m.selected_row_text = c(16);
    m.focus_ring_color = c(17);
    m.knob_fill = c(18);
    // Entry 19, the secondary buttons' fill, has no field of its own there.
    m.shadow_color = c(20);
    look.palette = Palette::of(dark);
    look.s = scale;
    return look;
}

}  // namespace veltrana::settings_ui
