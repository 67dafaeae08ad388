#pragma once
// The English pronunciation word list shown beside English candidates.

#include <filesystem>
#include <memory>
#include <optional>

#include "veltrana-platform/scheme/dictionary_kinds.hpp"

namespace veltrana::platform::pronunciations {

// A container when the file starts with the magic, else UTF-8 text.
scheme::Opened<scheme::WordList> open_word_list_file(const std::filesystem::path& path);

// None (logged) when the list is missing or broken: the engine then shows no
// pronunciations.
std::shared_ptr<const scheme::WordList> load(const std::filesystem::path& path);

}  // namespace veltrana::platform::pronunciations
