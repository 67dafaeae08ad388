#pragma once
// The UI texts the button and its menu show, from the platform catalog that
// the library carries, in the process's UI language.

#include <string>
#include <string_view>

#include "tessaline-i18n/catalog.hpp"
#include "veltrana-platform/config/key_spec.hpp"

namespace veltrana::tsf {

// Generated from libs/veltrana-platform/i18n by the build.
const tessaline::i18n::catalog::Catalog& platform_catalog();

namespace texts {

std::string_view text(std::string_view key);

// The switch keys as the user reads them: the set ones joined by the
// catalog's separator ("单击 Shift、单击 Ctrl"), the chord as
// "Ctrl + Alt + Space", and the catalog's "none" when no key is set.
std::string switch_key_text(const platform::config::SwitchKeys& keys);

}  // namespace texts
}  // namespace veltrana::tsf
