#pragma once
// The pages' view of the program's one text catalog (settings/text.hpp):
// lookups that borrow the text instead of copying it.

#include <initializer_list>
#include <string>
#include <string_view>

#include "tessaline-i18n/catalog.hpp"

namespace veltrana::settings::view {

const tessaline::i18n::Catalog& view_catalog();

// The text of `key` in the current UI locale, with the catalog's fallback.
std::string_view text(std::string_view key);
// The same text as a string of its own, for the parts that keep their texts.
inline std::string own(std::string_view key) { return std::string(text(key)); }
// The text of `key` with each "{name}" filled.
std::string text_with(std::string_view key, std::initializer_list<tessaline::i18n::catalog::Arg> args);
// A text of the platform's or the engine's catalog (menu words such as
// "key_hint.auto", language and variant names), in the same UI language.
std::string platform_text(std::string_view key);

}  // namespace veltrana::settings::view
