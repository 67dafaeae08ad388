#pragma once
// The texts of the settings pages: one catalog over seven locales, looked up
// in the process's UI language on every call (so a language change shows at
// the next frame). Keys are dotted ("numbers.unit_1").

#include <initializer_list>
#include <string>
#include <string_view>

#include "tessaline-i18n/catalog.hpp"

namespace veltrana::settings::view {

const tessaline::i18n::Catalog& view_catalog();

// The text of `key` in the current UI locale, with the catalog's fallback.
std::string_view text(std::string_view key);
// The text of `key` with each "{name}" filled.
std::string text_with(std::string_view key, std::initializer_list<tessaline::i18n::catalog::Arg> args);

}  // namespace veltrana::settings::view
