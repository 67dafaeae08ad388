#pragma once
// The learning language and the glossary files: which language the
// translations beside candidates are in, and where a language's glossary
// lies (a download first, then the installation's container, then its text
// table).

#include "veltrana-core/language/labels.hpp"
#include "veltrana-platform/config/general.hpp"

#include <filesystem>
#include <optional>
#include <string_view>

namespace veltrana::server::assembly {

using core::Language;

// None when `learning_language` is "off" in any letter case; an unknown
// text warns and gives English.
std::optional<Language> learning_language(const platform::config::GeneralConfig& general);

// The first existing file of: <downloads>/glossaries/glossary-<code>.vt,
// <resources>/data/generated/glossary-<code>.vt, the same with ".tsv". None
// found warns, except for Chinese, whose glossary is optional.
std::optional<std::filesystem::path> find_glossary(const std::filesystem::path& resources,
                                                   const std::optional<std::filesystem::path>& downloads,
                                                   Language language);

}  // namespace veltrana::server::assembly
