/*
 * Holds a theme with the settings that affect drawing, and answers lookups for colours, text
 * styles, fonts and images. The with_ methods leave the object unchanged and return an altered
 * copy. Copies share the theme, the style table and the asset cell through pointers, so copying is
 * cheap and images loaded through one copy serve the others. Only a change that makes a shared
 * part wrong gives the copy a new one.
 */
#include "veltrana-render/renderer/renderer.hpp"

#include <mutex>
#include <utility>

#include "tessaline/text/family_table.hpp"

namespace veltrana::render {

namespace detail {

// Filled at most once; concurrent first users wait for the one filling.
struct AssetCell {
    std::once_flag once;
    theme::Assets assets;
};

}  // namespace detail

namespace {

bool appearance_for(const theme::ThemeFile& theme, bool requested) {
    // A theme locked to one appearance wins over the request: a dark-only theme stays dark even
    // when light is asked for.
    if (!theme.meta.appearance) return requested;
    return *theme.meta.appearance == theme::LockedAppearance::Dark;
}

}  // namespace

// The parameter is moved into theme_, so the later initialisers read *theme_ instead. This relies
// on theme_ being declared before text_styles_ and dark_, since members are initialised in
// declaration order.
Renderer::Renderer(theme::ThemeFile theme, bool dark)
    : theme_(std::make_shared<const theme::ThemeFile>(std::move(theme))),
      assets_(std::make_shared<detail::AssetCell>()),
      text_styles_(std::make_shared<const theme::TextStyleTable>(theme::build_text_styles(theme_->text, false))),
      dark_(appearance_for(*theme_, dark)) {}

Renderer Renderer::with_dark(bool requested) const {
    Renderer copy = *this;
    copy.dark_ = appearance_for(*theme_, requested);
    return copy;
}

std::optional<theme::StyleEntry> Renderer::text_style(std::string_view name) const {
    const auto it = text_styles_->styles.find(name);
    if (it == text_styles_->styles.end()) return std::nullopt;
    theme::StyleEntry e = it->second;
    // The entry was copied out of the shared table, so the weight override touches this result
    // only and not other renderers.
    if (name == "candidate" && candidate_weight_) e.weight = *candidate_weight_;
    return e;
}

Renderer Renderer::with_font_sizes(std::optional<float> candidate, std::optional<float> annotation) const {
    Renderer copy = *this;
    copy.candidate_size_ = candidate;
    copy.annotation_size_ = annotation;
    return copy;
}

Renderer Renderer::with_candidate_weight(std::optional<std::uint16_t> weight) const {
    Renderer copy = *this;
    copy.candidate_weight_ = weight;
    return copy;
}

Renderer Renderer::with_custom_font(bool flag) const {
    Renderer copy = *this;
    // The style table depends on the flag, so it is rebuilt on a change and stays shared
    // otherwise.
    if (flag == custom_font_) return copy;
    copy.custom_font_ = flag;
    copy.text_styles_ = std::make_shared<const theme::TextStyleTable>(theme::build_text_styles(theme_->text, flag));
    return copy;
}

Renderer Renderer::with_animations(bool flag) const {
    Renderer copy = *this;
    copy.animations_ = flag;
    return copy;
}

Renderer Renderer::with_embedded(theme::EmbeddedFiles files) const {
    Renderer copy = *this;
    copy.embedded_ = files;
    // A fresh cell: the images are those of the new list.
    copy.assets_ = std::make_shared<detail::AssetCell>();
    return copy;
}

Renderer Renderer::with_assets(theme::Assets assets) const {
    Renderer copy = *this;
    copy.embedded_ = {};
    copy.assets_ = std::make_shared<detail::AssetCell>();
    detail::AssetCell& cell = *copy.assets_;
    // Filling the cell through its once flag marks it as done, so assets() later returns these
    // assets and does not run its own loader.
    std::call_once(cell.once, [&] { cell.assets = std::move(assets); });
    return copy;
}

tessaline::Color Renderer::resolve_color(const theme::ColorRef& color) const {
    if (const tessaline::Color* literal = color.literal_color()) return *literal;
    auto it = theme_->variables.find(*color.variable_name());
    // A name the theme does not define gives a default-constructed colour and no error.
    if (it == theme_->variables.end()) return tessaline::Color{};
    return it->second.get(dark_);
}

const theme::Assets& Renderer::assets() const {
    detail::AssetCell& cell = *assets_;
    // Loading is put off until an asset is first asked for. With an empty file list the flag is
    // still used up and the assets stay empty. The returned reference points into the cell, so it
    // is valid while some renderer still holds that cell.
    std::call_once(cell.once, [&] {
        if (!embedded_.empty()) cell.assets = theme::assets::load_embedded_assets(*theme_, embedded_);
    });
    return cell.assets;
}

std::vector<std::filesystem::path> Renderer::theme_font_files() const { return assets().fonts; }

std::vector<std::string> Renderer::font_families() const {
    return tessaline::fonts::flatten_family_lists(text_styles_->families.entries());
}

std::shared_ptr<tessaline::SvgImage> Renderer::svg_asset(std::string_view path) const {
    // Null means the theme has no image under that path, so callers must check before use.
    const auto& svgs = assets().svgs;
    auto it = svgs.find(path);
    return it == svgs.end() ? nullptr : it->second;
}

tessaline::SharedPixmap Renderer::png_asset(std::string_view path) const {
    const auto& pngs = assets().pngs;
    auto it = pngs.find(path);
    return it == pngs.end() ? nullptr : it->second;
}

}  // namespace veltrana::render
