/*
 * Pins the colours Look::make gives for the light and the dark set. The first test compares them
 * with literal values, the second with the toolkit's own UiMetrics, so a colour changed on one
 * side alone shows up. Both loop over the two sets and name the current one in a failure through
 * SCOPED_TRACE.
 */
#include <gtest/gtest.h>

#include "veltrana-settings-ui/parts/look.hpp"

namespace veltrana::settings_ui {
namespace {

using tessaline::Color;

// #RRGGBBAA as written in the colour sets.
Color hex(std::uint32_t v) {
    // Each cast keeps the low eight bits after the shift: 0x336f330e becomes red 0x33, green 0x6f,
    // blue 0x33 and alpha 0x0e.
    return Color::rgba(static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
                       static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v));
}

TEST(LookColours, TheFrameTakesBothColourSets) {
    for (const bool dark : {false, true}) {
        const Look look = Look::make(dark, 1.5f);
        // The light value comes first and the dark one second, in every call below.
        const auto pick = [dark](std::uint32_t l, std::uint32_t d) { return hex(dark ? d : l); };
        SCOPED_TRACE(dark ? "dark" : "light");
        EXPECT_EQ(look.m.text_color, pick(0x112238ff, 0xe4eae3ff));
        EXPECT_EQ(look.m.accent_color, pick(0x336f33ff, 0x6ca245ff));
        EXPECT_EQ(look.m.control_fill, pick(0xecf1eaff, 0xffffff10));
        EXPECT_EQ(look.m.raised_text_color, pick(0x336f33ff, 0xb4d886ff));
        EXPECT_EQ(look.m.popup_fill, pick(0xffffffff, 0x252e26ff));
        EXPECT_EQ(look.m.hover_fill, pick(0x336f330e, 0xffffff0c));
        EXPECT_EQ(look.m.focus_ring_color, pick(0x94be52dc, 0x94be52c8));
        EXPECT_EQ(look.m.knob_fill, pick(0xffffffff, 0xf2f2f2ff));
        EXPECT_EQ(look.m.shadow_color, pick(0x00000032, 0x0000006e));
        EXPECT_EQ(look.palette.tint, pick(0xe8f2e1ff, 0x223022ff));
        EXPECT_EQ(look.palette.button_fill, pick(0xffffffff, 0xffffff12));
        EXPECT_EQ(look.palette.page, pick(0xf7faf7ff, 0x151a16ff));
        EXPECT_EQ(look.palette.sidebar, pick(0xedf3ebff, 0x1b221cff));
        EXPECT_EQ(look.palette.band, pick(0xf4f8f3ff, 0xffffff0a));
        // 1.5 has an exact float form, so plain equality holds as long as the scale is passed on
        // unchanged.
        EXPECT_EQ(look.m.scale, 1.5f);
        EXPECT_EQ(look.s, 1.5f);
    }
}

TEST(LookColours, TheLookAgreesWithTheToolkitsOwnPalettes) {
    // Widgets drawn outside the settings frame keep the same colours.
    const tessaline::widgets::UiMetrics light{};
    // The light side is a default-constructed UiMetrics; only the dark one comes from a factory.
    const tessaline::widgets::UiMetrics dark = tessaline::widgets::UiMetrics::dark(1);
    for (const bool d : {false, true}) {
        const auto& want = d ? dark : light;
        // Copies the metrics out, since the Look itself is a temporary that ends with this
        // statement.
        const auto got = Look::make(d, 1).m;
        SCOPED_TRACE(d ? "dark" : "light");
        // A braced list in a range-for needs one element type, so only members of the same type as
        // these can be added here.
        for (auto field : {&tessaline::widgets::UiMetrics::text_color, &tessaline::widgets::UiMetrics::muted_text_color,
                           &tessaline::widgets::UiMetrics::accent_color, &tessaline::widgets::UiMetrics::on_accent,
                           &tessaline::widgets::UiMetrics::control_hover_fill, &tessaline::widgets::UiMetrics::raised_fill,
                           &tessaline::widgets::UiMetrics::field_fill, &tessaline::widgets::UiMetrics::border_color,
                           &tessaline::widgets::UiMetrics::pressed_fill, &tessaline::widgets::UiMetrics::selection_color,
                           &tessaline::widgets::UiMetrics::selected_row_text}) {
            EXPECT_EQ(got.*field, want.*field);
        }
    }
}

}  // namespace
}  // namespace veltrana::settings_ui
