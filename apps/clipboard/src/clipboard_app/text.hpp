#pragma once
// The clipboard program's UI texts, looked up in the process's UI language.

#include <initializer_list>
#include <string>
#include <string_view>

#include "tessaline-i18n/catalog.hpp"

namespace veltrana::clipboard_app {

const tessaline::i18n::Catalog& clipboard_catalog();

// The text of `key`; the key itself when no locale has it.
std::string text(std::string_view key);
std::string text(std::string_view key, std::initializer_list<tessaline::i18n::catalog::Arg> args);

}  // namespace veltrana::clipboard_app
