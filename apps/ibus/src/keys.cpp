/*
 * Turns the keysym and state mask of an IBus key event into the virtual key, character and held
 * modifiers that the text service works with. map_keysym tries its sources in turn: the table of
 * named keys, the function key and keypad ranges, the keypad operators, and last printable ASCII
 * through the memory host's US layout. An empty result means that none of them knew the keysym.
 * Nothing here keeps state, so a result depends on the argument alone.
 */
#include "keys.hpp"

#include <ibus.h>

#include "host/memory_host.hpp"

namespace veltrana::ibus_host {

namespace {

namespace vk = platform::vk;

// Several keysyms may share one virtual key, as Return and KP_Enter do, so a row cannot be read
// backwards to find the key pressed.
struct Named {
    std::uint32_t keysym;
    std::uint32_t virtual_key;
};

// Keys without a character, and the keypad's, whose keysyms are not ASCII.
constexpr Named named_keys[] = {
    {IBUS_KEY_BackSpace, vk::back},     {IBUS_KEY_Tab, vk::tab},
    {IBUS_KEY_ISO_Left_Tab, vk::tab},   {IBUS_KEY_Return, vk::enter},
    {IBUS_KEY_KP_Enter, vk::enter},     {IBUS_KEY_Escape, vk::escape},
    {IBUS_KEY_Delete, vk::delete_key},  {IBUS_KEY_KP_Delete, vk::delete_key},
    {IBUS_KEY_Home, vk::home},          {IBUS_KEY_KP_Home, vk::home},
    {IBUS_KEY_End, vk::end},            {IBUS_KEY_KP_End, vk::end},
    {IBUS_KEY_Left, vk::left},          {IBUS_KEY_KP_Left, vk::left},
    {IBUS_KEY_Up, vk::up},              {IBUS_KEY_KP_Up, vk::up},
    {IBUS_KEY_Right, vk::right},        {IBUS_KEY_KP_Right, vk::right},
    {IBUS_KEY_Down, vk::down},          {IBUS_KEY_KP_Down, vk::down},
    {IBUS_KEY_Page_Up, vk::prior},      {IBUS_KEY_KP_Page_Up, vk::prior},
    {IBUS_KEY_Page_Down, vk::next},     {IBUS_KEY_KP_Page_Down, vk::next},
    {IBUS_KEY_Shift_L, vk::lshift},     {IBUS_KEY_Shift_R, vk::rshift},
    {IBUS_KEY_Control_L, vk::lcontrol}, {IBUS_KEY_Control_R, vk::rcontrol},
    {IBUS_KEY_Alt_L, vk::lmenu},        {IBUS_KEY_Alt_R, vk::rmenu},
    {IBUS_KEY_Meta_L, vk::lmenu},       {IBUS_KEY_Meta_R, vk::rmenu},
    {IBUS_KEY_Super_L, vk::lwin},       {IBUS_KEY_Super_R, vk::rwin},
    {IBUS_KEY_Caps_Lock, vk::capital},  {IBUS_KEY_KP_Space, vk::space},
};

// F1 to F12 follow each other from this value, which the range arithmetic in map_keysym relies on.
constexpr std::uint32_t vk_f1 = 0x70;
constexpr std::uint32_t vk_multiply = 0x6A;
constexpr std::uint32_t vk_add = 0x6B;
constexpr std::uint32_t vk_subtract = 0x6D;
constexpr std::uint32_t vk_decimal = 0x6E;

}  // namespace

std::optional<MappedKey> map_keysym(std::uint32_t keysym) {
    for (const auto& key : named_keys) {
        if (key.keysym == keysym) {
            // Keypad space is the one row of the table that types a character.
            if (keysym == IBUS_KEY_KP_Space) return MappedKey{key.virtual_key, U' '};
            return MappedKey{key.virtual_key, std::nullopt};
        }
    }
    // Both ranges run without gaps, so the offset carries over: F5 is 4 past F1 and gives 0x70 + 4
    // = 0x74.
    if (keysym >= IBUS_KEY_F1 && keysym <= IBUS_KEY_F12) return MappedKey{vk_f1 + (keysym - IBUS_KEY_F1), std::nullopt};
    if (keysym >= IBUS_KEY_KP_0 && keysym <= IBUS_KEY_KP_9) {
        return MappedKey{vk::numpad0 + (keysym - IBUS_KEY_KP_0), static_cast<char32_t>(U'0' + (keysym - IBUS_KEY_KP_0))};
    }
    switch (keysym) {
        case IBUS_KEY_KP_Multiply: return MappedKey{vk_multiply, U'*'};
        case IBUS_KEY_KP_Add: return MappedKey{vk_add, U'+'};
        case IBUS_KEY_KP_Subtract: return MappedKey{vk_subtract, U'-'};
        case IBUS_KEY_KP_Decimal: return MappedKey{vk_decimal, U'.'};
        case IBUS_KEY_KP_Divide: return MappedKey{vk::divide, U'/'};
        default: break;
    }
    // Printable ASCII keysyms are the characters themselves.
    if (keysym >= 0x20 && keysym <= 0x7E) {
        const auto c = static_cast<char32_t>(keysym);
        // A character without a key on the US layout falls through to the empty result.
        if (auto stroke = tsf::host::us_key_for(c)) return MappedKey{stroke->virtual_key, c};
    }
    return std::nullopt;
}

HeldModifiers modifiers_of(std::uint32_t state) {
    // Each field tests its own bits, so a Shift release can set both shift and release. Either
    // Super or Mod4 is enough for win.
    return HeldModifiers{
        .shift = (state & IBUS_SHIFT_MASK) != 0,
        .ctrl = (state & IBUS_CONTROL_MASK) != 0,
        .alt = (state & IBUS_MOD1_MASK) != 0,
        .win = (state & (IBUS_SUPER_MASK | IBUS_MOD4_MASK)) != 0,
        .caps = (state & IBUS_LOCK_MASK) != 0,
        .release = (state & IBUS_RELEASE_MASK) != 0,
    };
}

}  // namespace veltrana::ibus_host
