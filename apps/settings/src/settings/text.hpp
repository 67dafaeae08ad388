#pragma once
// The shell's own UI texts (notices, action outcomes, tour captions), looked
// up in the process's UI language.

#include <initializer_list>
#include <string>
#include <string_view>

#include "tessaline-i18n/catalog.hpp"

namespace veltrana::settings {

const tessaline::i18n::Catalog& shell_catalog();

// The text of `key`; the key itself when no locale has it.
std::string text(std::string_view key);
std::string text(std::string_view key, std::initializer_list<tessaline::i18n::catalog::Arg> args);

}  // namespace veltrana::settings
