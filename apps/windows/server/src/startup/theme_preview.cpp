#include "startup/theme_preview.hpp"

#include <iostream>

namespace veltrana::server::startup {

int run_theme_preview(const std::filesystem::path&) {
    std::cerr << "无法生成预览图：" << theme_preview_unavailable << '\n';
    return 1;
}

}  // namespace veltrana::server::startup
