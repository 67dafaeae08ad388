#pragma once
// The commented config.toml that a first start writes. It is also the
// document a single-key patch or a phrase rewrite starts from when the file
// is missing, so that the first write by a menu toggle leaves the user the
// same commented file a first start would have.

#include <string_view>

namespace veltrana::platform::config {

// The whole text, LF line ends only, ending with a line end. Reading it back
// gives the default configuration.
std::string_view default_template();

// The comment lines that stand above `theme` and `appearance` in the
// template; the appearance migration puts them back in front of the two keys
// of an older file, whose comments described `theme` as the appearance.
inline constexpr std::string_view theme_comment_line =
    "# 候选窗口主题：veltrana 岚栖绿 / system-blue 系统蓝 / sujian 素笺 / glass 玻璃 / slate 墨岩 / sakura "
    "樱花，也可以填自定义主题的文件夹名；只对自带渲染器生效";
inline constexpr std::string_view appearance_comment_line = "# 候选窗口外观：system 跟随系统 / light 浅色 / dark 深色";

}  // namespace veltrana::platform::config
