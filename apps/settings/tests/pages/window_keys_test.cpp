/*
 * Runs the window's key handler over combinations of an open menu, an open phrase card and a key,
 * and compares which kind of message comes back. Escape closes the menu first, then the card, then
 * the window, while Ctrl+W closes the window whatever is open.
 */
#include <gtest/gtest.h>

#include "settings/message.hpp"
#include "view/root.hpp"

namespace veltrana::settings::view {
namespace {

namespace ui = tessaline::ui;

// Gives an empty result both when the handler sends nothing and when from_ui finds no settings
// message, so an expected {} covers either case.
std::optional<std::size_t> variant_of(const ui::Handler<const ui::KeyInput&>& h, ui::KeyInput key) {
    const auto m = h(key);
    if (!m) return std::nullopt;
    const Message* message = from_ui(*m);
    return message ? std::optional<std::size_t>(message->index()) : std::nullopt;
}

TEST(WindowKeys, EscapePeelsOneLayerControlWCloses) {
    // Indices are taken from real values, so reordering the variant's alternatives doesn't break
    // the table below.
    const std::size_t close_menu = MessageValue(msg::CloseMenu{}).index();
    const std::size_t close_card = MessageValue(msg::CancelPhraseEdit{}).index();
    const std::size_t close_window = MessageValue(msg::CloseWindow{}).index();
    const ui::KeyInput escape{ui::Key::Escape};
    const ui::KeyInput ctrl_w{ui::Key::character("w"), false, false, true, true, false};
    const ui::KeyInput shift_ctrl_w{ui::Key::character("W"), true, false, true, true, false};
    const ui::KeyInput plain_w{ui::Key::character("w")};
    const struct {
        bool menu, card;
        ui::KeyInput key;
        std::optional<std::size_t> sent;
    } cases[] = {
        {true, true, escape, close_menu},      {false, true, escape, close_card},
        {false, false, escape, close_window},  {true, true, ctrl_w, close_window},
        {false, false, shift_ctrl_w, {}},      {false, false, plain_w, {}},
        {false, false, ui::KeyInput{ui::Key::Enter}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(variant_of(window_keys(c.menu, c.card), c.key), c.sent) << c.menu << c.card << c.key.key.text;
    }
}

}  // namespace
}  // namespace veltrana::settings::view
