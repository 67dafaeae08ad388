#include "panel/choices.hpp"

#include <filesystem>
#include <memory>
#include <mutex>

#include "veltrana-platform/config/file.hpp"
#include "veltrana-platform/config/model.hpp"
#include "veltrana-platform/scheme/labels.hpp"
#include "veltrana-platform/user_dirs/user_dirs.hpp"
#include "veltrana-render/renderer/renderer.hpp"
#include "veltrana-render/theme/library.hpp"

namespace veltrana::panel {

namespace pc = platform::config;

std::span<const ChoiceRow> scheme_list() {
    static const std::vector<ChoiceRow> rows = [] {
        std::vector<ChoiceRow> out;
        out.push_back({platform::catalog::lookup_catalog_text("scheme.pinyin"), "pinyin"});
        for (std::size_t i = 0; i < std::size(pc::shuangpin_names::names); ++i) {
            out.push_back({platform::scheme::label_entry(static_cast<pc::SchemeChoice>(i)),
                           std::string(pc::shuangpin_names::names[i])});
        }
        out.push_back({platform::catalog::lookup_catalog_text("scheme.zhuyin"), "zhuyin"});
        out.push_back({platform::catalog::lookup_catalog_text("scheme.off"), "none"});
        return out;
    }();
    return rows;
}

namespace {

struct ThemeCache {
    std::mutex lock;
    std::optional<std::filesystem::path> folder;
    std::filesystem::file_time_type stamp{};
    bool loaded = false;
    std::shared_ptr<const render::theme::library::ThemeLibrary> library;
};

// The library as scanned, again when the folder or its modification time changed.
std::shared_ptr<const render::theme::library::ThemeLibrary> current_library() {
    static ThemeCache cache;
    const auto folder = platform::user_dirs::custom_themes_dir();
    std::error_code ec;
    const auto stamp = folder ? std::filesystem::last_write_time(*folder, ec) : std::filesystem::file_time_type{};
    std::lock_guard guard(cache.lock);
    if (!cache.loaded || cache.folder != folder || cache.stamp != stamp) {
        cache.library = std::make_shared<const render::theme::library::ThemeLibrary>(
            render::theme::library::scan_user_themes(folder));
        cache.folder = folder;
        cache.stamp = stamp;
        cache.loaded = true;
    }
    return cache.library;
}

}  // namespace

std::optional<float> theme_font_size(std::string_view theme_id, std::string_view style) {
    const auto library = current_library();
    const render::Renderer theme = render::theme::library::resolve_theme(*library, theme_id, false);
    auto entry = theme.text_style(style);
    if (!entry || !(entry->size > 0)) return std::nullopt;
    return entry->size;
}

std::vector<ChoiceRow> theme_list() {
    const auto shared = current_library();
    const auto& library = *shared;
    std::vector<ChoiceRow> out;
    out.reserve(library.themes.size());
    for (const render::Renderer& theme : library.themes) {
        out.push_back({theme.theme().meta.name.empty() ? theme.id() : theme.theme().meta.name, theme.id()});
    }
    return out;
}

}  // namespace veltrana::panel
