#pragma once
// Shortcuts that must work even when the key would go straight to the
// application: the host's framework reports them by their GUIDs.

#include <utility>

#include "service/state.hpp"

namespace veltrana::tsf::preserved {

inline constexpr host::Guid ctrl_alt_space_guid{0x2F6B8C51, 0x9A34, 0x4E7D, {0xB2, 0xC8, 0x5D, 0x1E, 0x0F, 0x3A, 0x7B, 0x64}};
inline constexpr host::Guid punctuation_guid{0xA8E6EAFB, 0xD2C5, 0x4DB3, {0x96, 0xD4, 0x5B, 0xFD, 0x64, 0x32, 0xA0, 0xD7}};
inline constexpr host::Guid traditional_guid{0x9BD77850, 0x55E8, 0x45CD, {0xAA, 0x35, 0x1C, 0x02, 0xEA, 0x34, 0x90, 0x01}};
inline constexpr host::Guid predict_guid{0xE7C13625, 0xB92A, 0x48F0, {0x9E, 0x64, 0x67, 0x3C, 0x0A, 0x58, 0x1B, 0xD2}};
inline constexpr host::Guid translate_selection_guid{0x5C0A7B12, 0x3D4E, 0x4F60, {0x8A, 0x91, 0x2B, 0x3C, 0x4D, 0x5E, 0x6F, 0x70}};
inline constexpr host::Guid translate_panel_guid{0x8D3F2A64, 0x71C5, 0x4B9E, {0xA0, 0xD2, 0x6E, 0x4B, 0x1C, 0x9F, 0x3A, 0x85}};

// The framework's form of a shortcut: "." is 0xBE, a letter its upper-case
// code, anything else its own code.
host::PreservedKey preserved_key_of(const platform::config::ShortcutKey& key);
std::uint32_t virtual_key_of(char32_t character);

// The translate-selection and translation-panel keys of the configuration.
std::pair<platform::config::ShortcutKey, platform::config::ShortcutKey> translation_keys_from_config();

void register_translation_keys(TextService& service);
void update_setting_keys(TextService& service, const protocol::InputSettings& settings);
void update_ctrl_alt_space(TextService& service, const protocol::InputSettings& settings);
void unregister_all(TextService& service);

// A preserved key pressed; true when it is eaten.
bool preserved_key(TextService& service, const host::ContextPtr& context, const host::Guid& guid);

}  // namespace veltrana::tsf::preserved
