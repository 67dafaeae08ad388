#pragma once
// The texts of the settings application's background jobs and of its
// library (downloads, the dictionary index, removals), looked up in the
// process's UI language. Failures travel as these ready-to-show texts.

#include <initializer_list>
#include <string>
#include <string_view>

#include "tessaline-i18n/catalog.hpp"

namespace veltrana::settings::jobs {

const tessaline::i18n::Catalog& jobs_catalog();

// The text of `key`; the key itself when no locale has it.
std::string text(std::string_view key);
std::string text(std::string_view key, std::initializer_list<tessaline::i18n::catalog::Arg> args);

}  // namespace veltrana::settings::jobs
