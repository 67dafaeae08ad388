#pragma once
// The version the settings program reports: the about page and the log
// archive's system report show the same text.

#include <string_view>

namespace veltrana::settings {

inline constexpr std::string_view app_version = "0.3.5-dev";

}  // namespace veltrana::settings
