#pragma once
// Files that come with the installation, found by their relative path
// ("data/generated/dict.vt"): the development override VELTRANA_RESOURCES,
// then a shared-data layout beside the program (../share/veltrana/resources),
// then the installation root. Candidates are only tested for existence.

#include <filesystem>
#include <optional>
#include <string_view>

namespace veltrana::settings_ui {

std::optional<std::filesystem::path> resources_dir(std::string_view relative);

}  // namespace veltrana::settings_ui
