#pragma once
// The virtual-key codes the key handlers test, as the text service reports
// them.

#include <cstdint>

namespace veltrana::server::dispatch {

inline constexpr std::uint32_t vk_backspace = 0x08;
inline constexpr std::uint32_t vk_tab = 0x09;
inline constexpr std::uint32_t vk_enter = 0x0D;
inline constexpr std::uint32_t vk_escape = 0x1B;
inline constexpr std::uint32_t vk_page_up = 0x21;
inline constexpr std::uint32_t vk_page_down = 0x22;
inline constexpr std::uint32_t vk_end = 0x23;
inline constexpr std::uint32_t vk_home = 0x24;
inline constexpr std::uint32_t vk_left = 0x25;
inline constexpr std::uint32_t vk_up = 0x26;
inline constexpr std::uint32_t vk_right = 0x27;
inline constexpr std::uint32_t vk_down = 0x28;
inline constexpr std::uint32_t vk_delete = 0x2E;
inline constexpr std::uint32_t vk_a = 0x41;

}  // namespace veltrana::server::dispatch
