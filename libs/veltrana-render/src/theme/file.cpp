#include "veltrana-render/theme/file.hpp"

namespace veltrana::render::theme {

Read<ThemeFile> read_theme_file(const Content& node) {
    return base::err(base::json::error_at(node, "theme reading is not available yet"));
}

}  // namespace veltrana::render::theme
