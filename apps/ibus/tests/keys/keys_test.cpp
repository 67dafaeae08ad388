// IBus's keysyms and modifier masks as the text service's virtual keys.

#include <gtest/gtest.h>

#include <ibus.h>

#include "keys.hpp"
#include "veltrana-platform/virtual_keys.hpp"

namespace veltrana::ibus_host {
namespace {

namespace vk = platform::vk;

// Walks a table of keysyms through map_keysym and compares both halves of the result. The key
// identifies the place on the keyboard and the character carries what Shift made of it: IBUS_KEY_2
// and IBUS_KEY_at both give 0x32, but '2' and '@'.
TEST(KeysymMapping, KeysOfAUsKeyboard) {
    struct Case {
        std::uint32_t keysym;
        std::uint32_t virtual_key;
        // Empty for keys that type nothing, such as Return or Shift; map_keysym must still return
        // a key for them.
        std::optional<char32_t> character;
    };
    const Case cases[] = {
        {IBUS_KEY_a, vk::a, U'a'},
        {IBUS_KEY_N, 0x4E, U'N'},
        {IBUS_KEY_2, 0x32, U'2'},
        {IBUS_KEY_at, 0x32, U'@'},  // Shift+2
        {IBUS_KEY_space, vk::space, U' '},
        {IBUS_KEY_semicolon, vk::oem_1, U';'},
        {IBUS_KEY_bracketleft, vk::oem_4, U'['},
        {IBUS_KEY_apostrophe, vk::oem_7, U'\''},
        {IBUS_KEY_grave, vk::oem_3, U'`'},
        {IBUS_KEY_period, vk::oem_period, U'.'},
        {IBUS_KEY_Return, vk::enter, std::nullopt},
        {IBUS_KEY_BackSpace, vk::back, std::nullopt},
        {IBUS_KEY_Escape, vk::escape, std::nullopt},
        {IBUS_KEY_Page_Down, vk::next, std::nullopt},
        {IBUS_KEY_Left, vk::left, std::nullopt},
        {IBUS_KEY_Shift_L, vk::lshift, std::nullopt},
        {IBUS_KEY_Shift_R, vk::rshift, std::nullopt},
        {IBUS_KEY_Control_R, vk::rcontrol, std::nullopt},
        {IBUS_KEY_Caps_Lock, vk::capital, std::nullopt},
        {IBUS_KEY_F2, vk::f2, std::nullopt},
        {IBUS_KEY_KP_3, vk::numpad0 + 3, U'3'},
    };
    for (const auto& c : cases) {
        const auto mapped = map_keysym(c.keysym);
        // ASSERT rather than EXPECT, because the next two lines dereference mapped; a keysym
        // without a mapping ends the test here, before they run.
        ASSERT_TRUE(mapped) << std::hex << c.keysym;
        EXPECT_EQ(mapped->virtual_key, c.virtual_key) << std::hex << c.keysym;
        EXPECT_EQ(mapped->character, c.character) << std::hex << c.keysym;
    }
}

// An empty result is the expected answer here, not an error. IBUS_KEY_eacute shows that standing
// for a printable character is not enough to get a mapping.
TEST(KeysymMapping, KeysWithoutAVirtualKeyGoToTheApplication) {
    for (std::uint32_t keysym : {std::uint32_t{IBUS_KEY_VoidSymbol}, std::uint32_t{IBUS_KEY_eacute},
                                 std::uint32_t{IBUS_KEY_Multi_key}, std::uint32_t{0x1000000 + 0x4F60}}) {
        EXPECT_FALSE(map_keysym(keysym)) << std::hex << keysym;
    }
}

TEST(KeysymMapping, ModifierMask) {
    const auto none = modifiers_of(0);
    EXPECT_FALSE(none.shift || none.ctrl || none.alt || none.win || none.caps || none.release);
    const auto all = modifiers_of(IBUS_SHIFT_MASK | IBUS_CONTROL_MASK | IBUS_MOD1_MASK | IBUS_SUPER_MASK |
                                  IBUS_LOCK_MASK | IBUS_RELEASE_MASK);
    EXPECT_TRUE(all.shift && all.ctrl && all.alt && all.win && all.caps && all.release);
    // The combined mask above holds IBUS_SUPER_MASK, so it cannot show that IBUS_MOD4_MASK sets
    // win by itself; this line does.
    EXPECT_TRUE(modifiers_of(IBUS_MOD4_MASK).win);
}

}  // namespace
}  // namespace veltrana::ibus_host
