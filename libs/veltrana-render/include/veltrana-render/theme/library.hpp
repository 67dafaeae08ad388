#pragma once
// Every theme the user can choose: the built-in themes, stored in the
// program, and the user themes, one folder each in the user theme folder.
// A configured theme id resolves to a renderer, falling back to the base
// theme; the folder's fingerprint tells a reload that something changed.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "veltrana-render/renderer/renderer.hpp"
#include "veltrana-render/theme/assets.hpp"
#include "veltrana-render/theme/document.hpp"

namespace veltrana::render::theme {

// One row of the built-in table: the theme text exactly as a theme.json would
// hold it, and the files that come with it.
struct BuiltinTheme {
    std::string_view id;
    std::string_view text;
    EmbeddedFiles embedded;
};

// The table, the base theme first; compiled from the theme folders of the
// source tree.
std::span<const BuiltinTheme> builtin_themes();

// `theme.json` in `folder` read (parents: built-in themes only) with the
// folder's assets loaded, the images of a built-in parent serving for those
// the folder lacks.
ThemeResult<Renderer> load_theme_dir(const std::filesystem::path& folder, bool dark);

namespace library {

// The text of the built-in theme of exactly this id (the resolver of
// "extends"), and its embedded files.
std::optional<std::string_view> builtin_theme_text(std::string_view id);
EmbeddedFiles builtin_embedded_files(std::string_view id);

// One renderer per built-in theme, light, built once per process. A built-in
// theme that fails to read is a defect of the program and stops it.
const std::vector<Renderer>& builtin_renderers();

struct ThemeLibrary {
    std::vector<Renderer> themes;  // the built-in ones, then the accepted user themes
    std::optional<std::filesystem::path> dir;
    std::uint64_t fingerprint = 0;
};

// The built-in themes and every acceptable user theme of the folder (none
// without a folder). A theme that cannot be read or whose id is refused is
// skipped with a warning. Never fails.
ThemeLibrary scan_user_themes(const std::optional<std::filesystem::path>& folder);

// The direct sub-folders whose names are valid UTF-8, by name in byte order.
std::vector<std::pair<std::string, std::filesystem::path>> sorted_dir_entries(const std::filesystem::path& folder);

// A 64-bit hash of the sub-folder names and of the size and modification
// time of each theme.json; only compared with earlier values of the same
// process. 0 is never special-cased: a folder that cannot be listed hashes
// its empty list.
std::uint64_t themes_fingerprint(const std::filesystem::path& folder);

// The theme of exactly this id for the appearance asked, else the base theme
// with a warning.
Renderer resolve_theme(const ThemeLibrary& library, std::string_view id, bool dark);

}  // namespace library
}  // namespace veltrana::render::theme
