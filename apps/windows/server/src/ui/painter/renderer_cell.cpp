/*
 * Turns the appearance settings into a renderer with its fonts loaded, and keeps it until the
 * settings call for another. RendererCell::apply does the work in order: count the apply, drop or
 * rebuild the text context, resolve the theme, then load that theme's fonts into the context.
 * WindowTextContext::get follows the same settings for a window that needs its own text context,
 * comparing its stored font and generation with the cell's to decide what to redo. Failures leave
 * an empty state that callers see as null.
 */
#include "ui/painter/renderer_cell.hpp"

#include "veltrana-base/log/log.hpp"
#include "veltrana-platform/user_dirs/user_dirs.hpp"
#include "veltrana-render/renderer/theme_fonts.hpp"
#include "veltrana-render/theme/library.hpp"

#include <chrono>
#include <cmath>
#include <span>

namespace veltrana::server::ui::painter {

#define LOG_TARGET "ui::painter"

namespace log = base::log;

namespace {

// A size counts only when it is a positive finite number; 0 leaves the
// theme's own.
std::optional<float> set_size(float size) {
    if (std::isfinite(size) && size > 0) return size;
    return std::nullopt;
}

}  // namespace

base::Result<tessaline::FontLibrary, std::string> load_font_library(const std::string& font) {
    auto library = font.empty()
                       ? tessaline::FontLibrary::load("zh-CN")
                       : tessaline::FontLibrary::load_with_files(
                             "zh-CN", tessaline::UiFontSpec{font, tessaline::fonts::system_font_file(font)});
    if (!library) return base::err(library.error().describe());
    return std::move(*library);
}

std::optional<tessaline::Pixmap> frame_pixmap(const render::renderer::RenderedFrame& frame) {
    // The size must match exactly, since the loop below reads four bytes for each word without
    // checking: a 2 x 3 frame needs 24 bytes. Widening to size_t first keeps the product from
    // being computed in 32 bits.
    if (frame.pixels.size() != std::size_t{frame.width} * frame.height * 4) return std::nullopt;
    auto pixmap = tessaline::Pixmap::create(frame.width, frame.height);
    if (!pixmap) return std::nullopt;
    std::span<std::uint32_t> words = pixmap->words();
    const std::uint8_t* p = frame.pixels.data();
    for (std::size_t i = 0; i < words.size(); ++i, p += 4) {
        // Shifting bytes together gives the same word on any host byte order: bytes 11 22 33 44
        // (hex) become 0x44332211. to_native then turns that into the pixmap's own word layout.
        words[i] = tessaline::Pixmap::to_native(std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 |
                                                std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24);
    }
    return pixmap;
}

// An empty themes_folder is replaced by the platform's folder lookup. The font loader is stored as
// it comes, so it must hold a callable.
RendererCell::RendererCell(ThemesFolder themes_folder, FontLoader fonts)
    : themes_folder_(themes_folder ? std::move(themes_folder) : ThemesFolder(platform::user_dirs::custom_themes_dir)),
      fonts_(std::move(fonts)) {}

void RendererCell::apply(const Appearance& appearance) {
    // Counted before any early return, so an apply that ends in plain drawing is seen as a change
    // too.
    ++generation_;
    if (appearance.renderer == platform::config::CandidateRenderer::System) {
        if (shared_) VLOG_INFO(LOG_TARGET, "候选窗口与状态条切回 GDI 绘制");
        shared_.reset();
        return;
    }
    // Fonts are loaded only for a first renderer or a changed font; a new theme or size alone
    // reuses the context. After a failed load shared_ is empty, so the next apply tries again even
    // with the same font.
    if (!shared_ || shared_->font != appearance.font) {
        const auto started = std::chrono::steady_clock::now();
        ++font_loads_;
        auto library = fonts_(appearance.font);
        if (!library) {
            VLOG_WARN(LOG_TARGET, "渲染器字体库加载失败，候选窗口与状态条退回 GDI 绘制",
                      log::field("error", library.error()));
            shared_.reset();
            return;
        }
        // Copied now because the library is moved away on the next line and the log still needs
        // the name.
        const std::string ui_font = library->ui_family;
        // The default theme and the false only fill the struct; both are overwritten further down
        // in this same call.
        shared_.emplace(SharedRenderer{render::renderer::new_text_context(std::move(*library)), appearance.font,
                                       render::Renderer::default_theme(), false});
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - started);
        VLOG_INFO(LOG_TARGET, "候选窗口与状态条使用岚栖渲染器",
                  log::field("elapsed", std::to_string(elapsed.count()) + "ms"), log::field("font", ui_font));
    }
    const render::theme::library::ThemeLibrary library = render::theme::library::scan_user_themes(themes_folder_());
    shared_->renderer = render::theme::library::resolve_theme(library, appearance.theme, false)
                            .with_font_sizes(set_size(appearance.candidate_font_size),
                                             set_size(appearance.annotation_font_size))
                            .with_candidate_weight(appearance.candidate_font_weight)
                            .with_custom_font(!appearance.font.empty())
                            .with_animations(appearance.animations);
    shared_->reverse_above = appearance.vertical_reverse_above;
    // Must come after the renderer is assigned, as the fonts to load are taken from it.
    render::renderer::load_theme_fonts(shared_->text.fonts, shared_->renderer);
}

render::renderer::RenderedWindow* WindowTextContext::get(const RendererCell& cell, const SharedRenderer& shared,
                                                         bool theme_fonts, std::string* error) {
    // Both outcomes belong to one font setting, so a change of font drops a made context and also
    // lifts an earlier failure. If font A failed, calls return null until the setting becomes B,
    // which is then tried once.
    if ((text_ || failed_) && font_ != shared.font) {
        text_.reset();
        failed_ = false;
    }
    if (failed_) return nullptr;
    if (!text_) {
        // Recorded before loading, so that a failure is remembered against this font.
        font_ = shared.font;
        auto library = cell.load_fonts(shared.font);
        if (!library) {
            failed_ = true;
            if (error != nullptr) *error = library.error();
            return nullptr;
        }
        text_.emplace(render::renderer::new_text_context(std::move(*library)));
        // Any value other than the current generation marks the theme's fonts as not yet loaded:
        // at generation 5 this stores 4, and the test below then differs. At 0 the unsigned value
        // wraps to the maximum, which differs as well.
        generation_ = cell.generation() - 1;
    }
    if (theme_fonts && generation_ != cell.generation()) render::renderer::load_theme_fonts(text_->fonts, shared.renderer);
    generation_ = cell.generation();
    // The pointer leads into text_, so it must not be kept across a later call, which may reset
    // the context.
    return &*text_;
}

}  // namespace veltrana::server::ui::painter
