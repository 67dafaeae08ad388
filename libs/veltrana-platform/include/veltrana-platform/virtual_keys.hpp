#pragma once
// The Windows virtual-key codes that travel in key events between the text
// service and the engine, under the names Windows gives them (VK_BACK is
// `back`, VK_PRIOR Page Up, VK_MENU Alt). Both ends and every host read the
// codes from here.

#include <cstdint>

namespace veltrana::platform::vk {

inline constexpr std::uint32_t back = 0x08;
inline constexpr std::uint32_t tab = 0x09;
inline constexpr std::uint32_t enter = 0x0D;
inline constexpr std::uint32_t shift = 0x10;
inline constexpr std::uint32_t control = 0x11;
inline constexpr std::uint32_t menu = 0x12;
inline constexpr std::uint32_t capital = 0x14;
inline constexpr std::uint32_t escape = 0x1B;
inline constexpr std::uint32_t space = 0x20;
inline constexpr std::uint32_t prior = 0x21;
inline constexpr std::uint32_t next = 0x22;
inline constexpr std::uint32_t end = 0x23;
inline constexpr std::uint32_t home = 0x24;
inline constexpr std::uint32_t left = 0x25;
inline constexpr std::uint32_t up = 0x26;
inline constexpr std::uint32_t right = 0x27;
inline constexpr std::uint32_t down = 0x28;
inline constexpr std::uint32_t delete_key = 0x2E;
inline constexpr std::uint32_t digit0 = 0x30;
inline constexpr std::uint32_t digit1 = 0x31;
inline constexpr std::uint32_t digit9 = 0x39;
inline constexpr std::uint32_t a = 0x41;
inline constexpr std::uint32_t i = 0x49;
inline constexpr std::uint32_t u = 0x55;
inline constexpr std::uint32_t v = 0x56;
inline constexpr std::uint32_t z = 0x5A;
inline constexpr std::uint32_t lwin = 0x5B;
inline constexpr std::uint32_t rwin = 0x5C;
inline constexpr std::uint32_t numpad0 = 0x60;
inline constexpr std::uint32_t divide = 0x6F;  // the last numeric-keypad key
inline constexpr std::uint32_t f2 = 0x71;
inline constexpr std::uint32_t lshift = 0xA0;
inline constexpr std::uint32_t rshift = 0xA1;
inline constexpr std::uint32_t lcontrol = 0xA2;
inline constexpr std::uint32_t rcontrol = 0xA3;
inline constexpr std::uint32_t lmenu = 0xA4;
inline constexpr std::uint32_t rmenu = 0xA5;
inline constexpr std::uint32_t oem_1 = 0xBA;       // ;:
inline constexpr std::uint32_t oem_period = 0xBE;  // .>
inline constexpr std::uint32_t oem_3 = 0xC0;       // `~
inline constexpr std::uint32_t oem_4 = 0xDB;       // [{
inline constexpr std::uint32_t oem_7 = 0xDE;       // '"

}  // namespace veltrana::platform::vk
