// Making renderers from theme texts: reading, checking and warning.

#include "veltrana-base/log/log.hpp"
#include "veltrana-render/renderer/renderer.hpp"
#include "veltrana-render/theme/check.hpp"
#include "veltrana-render/theme/library.hpp"

namespace veltrana::render {

namespace log = veltrana::base::log;

namespace {

constexpr std::uint32_t supported_schema = 1;

}  // namespace

Renderer Renderer::default_theme() { return theme::library::builtin_renderers().front(); }

theme::ThemeResult<Renderer> Renderer::from_theme_text(std::string_view text, bool dark) {
    auto resolver = [](std::string_view id) { return theme::library::builtin_theme_text(id); };
    auto merged = theme::read_theme_document(text, resolver, theme::base_theme_id);
    if (!merged) return base::err(std::move(merged).error());
    auto file = theme::read_theme_file(*merged);
    if (!file) return base::err(theme::ThemeError::parse_error(std::move(file).error()));
    if (file->schema > supported_schema) {
        VLOG_WARN("veltrana_render::theme", "主题格式比当前版本新，只按认得的部分画", log::field("id", file->meta.id),
                  log::field("schema", file->schema), log::field("supported", supported_schema));
    }
    // A component that uses itself would be built without end: such a theme
    // is refused, naming the component, rather than drawn.
    if (auto error = theme::file::check_components(*file)) return base::err(std::move(*error));
    for (const std::string& problem : theme::file::check_references(*file)) {
        std::string message = "主题引用有误：" + problem;
        VLOG_WARN("veltrana_render::theme", message, log::field("id", file->meta.id));
    }
    return Renderer(std::move(*file), dark);
}

}  // namespace veltrana::render
