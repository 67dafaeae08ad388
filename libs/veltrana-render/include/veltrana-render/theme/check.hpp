#pragma once
// Checks of a read theme that look across its sections: names that point at
// nothing (colour variables, text styles, components), and components that
// use themselves or nest without end.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "veltrana-render/theme/document.hpp"
#include "veltrana-render/theme/file.hpp"

namespace veltrana::render::theme {

// How deeply components may be nested inside one another (a window tree
// using a component counts one level).
inline constexpr int max_component_depth = 32;
// How many nodes one window tree, status root or component may become with
// its components expanded (a repeat counted once). Components used twice at
// every level of a 32-deep chain would otherwise make billions.
inline constexpr std::uint64_t max_component_nodes = 20000;

namespace file {

// Every dangling name, one text each: the path of the node ("components.row",
// "windows.vertical.children[2]", "status", "panel") followed by
// ": 颜色变量 @x 不存在", ": 文字样式 x 不存在" or ": 组件 x 不存在".
// Never fails: a dangling name draws as nothing or transparent.
std::vector<std::string> check_references(const ThemeFile& theme);

void check_node(const ThemeFile& theme, const NodeSpec& node, const std::string& path, std::vector<std::string>& out);
void check_color_refs(const ThemeFile& theme, const ColorSpec& color, const std::string& path,
                      std::vector<std::string>& out);
void check_font_ref(const ThemeFile& theme, const FontRef& font, const std::string& path,
                    std::vector<std::string>& out);

// A component that reaches itself through "use" or "repeat" nodes (its tree
// would never end), a chain of components deeper than max_component_depth,
// or a tree past max_component_nodes: the error names the component or the
// tree. Such a theme is refused.
std::optional<ThemeError> check_components(const ThemeFile& theme);

}  // namespace file
}  // namespace veltrana::render::theme
