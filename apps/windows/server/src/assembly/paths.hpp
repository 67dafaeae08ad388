#pragma once
// Where the installation's data files lie under the resource folder (the
// folder holding "data" and "assets"). Every lookup here only asks the file
// system whether something is there; nothing is opened.

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace veltrana::server::assembly {

// Something exists at the path and is not a folder.
bool is_file(const std::filesystem::path& path);
// Something exists at the path and is a folder.
bool is_folder(const std::filesystem::path& path);

// <resources>/data/generated/<name> when that is a file.
std::optional<std::filesystem::path> generated_file(const std::filesystem::path& resources, std::string_view name);
// <resources>/assets/emoji/<name> when that is a file.
std::optional<std::filesystem::path> emoji_file(const std::filesystem::path& resources, std::string_view name);
// The emoji tables present, Chinese names first, then English.
std::vector<std::filesystem::path> emoji_list_paths(const std::filesystem::path& resources);
// <resources>/data/generated/schemes when that is a folder.
std::optional<std::filesystem::path> schemes_folder(const std::filesystem::path& resources);
// <resources>/data/generated/<name> when that is a folder.
std::optional<std::filesystem::path> generated_folder(const std::filesystem::path& resources, std::string_view name);

// The sample dictionary that ships with every installation, taken unchecked.
std::filesystem::path sample_dictionary(const std::filesystem::path& resources);

}  // namespace veltrana::server::assembly
