#pragma once
// The program's UI texts (the shell's notices, action outcomes and tour
// captions as well as every page's texts): one catalog over seven locales,
// looked up in the process's UI language on every call, so a language
// change shows at the next frame. Keys are dotted ("numbers.unit_1").

#include <initializer_list>
#include <string>
#include <string_view>

#include "tessaline-i18n/catalog.hpp"

namespace veltrana::settings {

const tessaline::i18n::Catalog& catalog();

// The text of `key`; the key itself when no locale has it.
std::string text(std::string_view key);
std::string text(std::string_view key, std::initializer_list<tessaline::i18n::catalog::Arg> args);

}  // namespace veltrana::settings
