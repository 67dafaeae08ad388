// The key hint of the base theme: sizes from the key rows, with and
// without roots, and the placement of labels and glyphs.

#include <gtest/gtest.h>

#include "support.hpp"
#include "veltrana-render/renderer/key_hint.hpp"
#include "veltrana-render/theme/library.hpp"

namespace veltrana::render::renderer {
namespace {

// Builds rows of 10, 9 and 7 keys, all with the same label, so the measured sizes do not vary with
// label text.
std::vector<std::vector<KeyHintKey>> qwerty() {
    std::vector<std::vector<KeyHintKey>> rows;
    for (const char* row : {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"}) {
        rows.emplace_back();
        for (const char* k = row; *k; ++k) {
            KeyHintKey key;
            key.key = std::string(1, *k);
            // Adding 32 turns an ASCII capital into its small letter, 'Q' (81) into 'q' (113). It
            // holds only for A to Z, which is all the rows contain.
            key.initial = std::string(1, static_cast<char>(*k + 32));
            key.labels = {"啊"};
            rows.back().push_back(key);
        }
    }
    return rows;
}

TEST(KeyHint, BaseThemeSizes) {
    const Renderer& r = theme::library::builtin_renderers().front();
    auto& window = testing::shared_window();
    struct Case {
        const char* name;
        bool root;
        std::size_t rows;
        std::int32_t width, height;
    };
    // Roots on a single key are enough to grow the whole hint, from 614 x 227 to 874 x 289. With
    // no rows, a small empty box remains.
    const Case cases[] = {
        {"three rows", false, 3, 614, 227},
        {"three rows with a root", true, 3, 874, 289},
        {"no rows", false, 0, 11, 21},
    };
    // A T shape made of two closed rectangles: a bar from (100, 100) to (900, 250) and a stem
    // below it from (420, 250) to (580, 900).
    const auto glyph = keyboard::root::parse_root_glyph(
        "M 100 100 L 900 100 L 900 250 L 100 250 Z M 420 250 L 580 250 L 580 900 L 420 900 Z", std::nullopt);
    ASSERT_TRUE(glyph);
    for (const Case& c : cases) {
        auto rows = qwerty();
        // Keeps the first c.rows rows. The root case indexes rows[1], so it needs at least two of
        // them.
        rows.resize(c.rows);
        if (c.root) {
            // Row 1 is "ASDFGHJKL": F gets five roots, G is pressed and H is the next key, so one
            // picture shows all three.
            rows[1][3].roots = {glyph, glyph, glyph, glyph, glyph};
            rows[1][4].state.value = KeyState::Pressed{};
            rows[1][5].state.value = KeyState::Next{"下"};
        }
        auto frame = render_key_hint(window, rows, r, 1, 1);
        ASSERT_TRUE(frame) << frame.error().describe();
        EXPECT_EQ(frame->content_width, c.width) << c.name;
        EXPECT_EQ(frame->content_height, c.height) << c.name;
        EXPECT_TRUE(frame->regions.empty()) << c.name;
        testing::write_output(std::string("keyhint-") + (c.root ? "roots" : "plain") + "-" +
                                  std::to_string(c.rows) + ".png",
                              encode_frame_png(*frame));
    }
}

TEST(KeyHint, CandidateSizeScalesTheHint) {
    const Renderer r = theme::library::builtin_renderers().front().with_font_sizes(20.0f, std::nullopt);
    // With no rows only the padding is left, p wide and 2p high. At the default size p = 8 x 1.3 =
    // 10.4, which rounds up to the 11 x 21 of the "no rows" case above.
    auto frame = render_key_hint(testing::shared_window(), {}, r, 1, 1);
    ASSERT_TRUE(frame);
    // p = 8 x 1.3 x 1.25 = 13: 13 wide, 26 high.
    EXPECT_EQ(frame->content_width, 13);
    EXPECT_EQ(frame->content_height, 26);
}

}  // namespace
}  // namespace veltrana::render::renderer
