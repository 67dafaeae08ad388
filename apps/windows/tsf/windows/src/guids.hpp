#pragma once
// The text service's fixed identities, and the framework GUIDs that the
// mingw-w64 headers do not carry (their values are those of the Windows SDK).

#include <windows.h>

#include <array>

namespace veltrana::tsf::win {

extern const CLSID clsid_text_service;
extern const GUID guid_profile;
inline constexpr LANGID profile_langid = 0x0804;  // Chinese, PRC
// The CLSID key's default value and the profile's description.
inline constexpr wchar_t description[] = L"岚栖";
// "{4FDCA82D-E923-49BF-9E75-BB906B93B8BB}"
extern const wchar_t clsid_text[];

extern const GUID guid_tfcat_tipcap_securemode;
extern const GUID guid_tfcat_tipcap_uielementenabled;
extern const GUID guid_tfcat_tipcap_inputmodecompartment;
extern const GUID guid_tfcat_tipcap_comless;
extern const GUID guid_tfcat_tipcap_immersivesupport;
extern const GUID guid_tfcat_tipcap_systraysupport;

extern const GUID guid_compartment_keyboard_inputmode_conversion;
extern const GUID guid_prop_inputscope;
extern const IID iid_itf_input_scope;

extern const IID iid_itf_display_attribute_provider;
extern const IID iid_itf_lang_bar_item_button;
extern const IID iid_itf_candidate_list_ui_element;

// The composition's display attribute (the dotted underline).
extern const GUID guid_display_attribute_input;
// The mode button on the language bar (the system's input-mode item).
extern const GUID guid_lang_bar_mode_button;
// The candidate list published as a UI element.
extern const GUID guid_candidate_list_element;

// In the order they are registered and unregistered.
const std::array<const GUID*, 8>& categories();

}  // namespace veltrana::tsf::win
