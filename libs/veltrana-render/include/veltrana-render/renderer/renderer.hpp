#pragma once
// One theme made ready for painting: the merged theme record, its pictures
// and font files, its text styles over a family table, and the user's drawing
// settings with the appearance in force. Every scene builder takes one.
//
// A renderer is immutable and cheap to copy: the theme, the assets and the
// text style table are shared read-only, the settings are a few plain fields,
// so a setting is changed by making a changed copy. Colours and light/dark
// pairs are resolved when drawn.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessaline/color.hpp"
#include "tessaline/image/svg.hpp"
#include "tessaline/pixmap.hpp"
#include "veltrana-render/theme/assets.hpp"
#include "veltrana-render/theme/document.hpp"
#include "veltrana-render/theme/file.hpp"
#include "veltrana-render/theme/text_styles.hpp"

namespace veltrana::render {

namespace detail {
struct AssetCell;
}

class Renderer {
public:
    // A copy of the first built-in renderer: the base theme, light.
    static Renderer default_theme();
    // The theme made ready as it is read; `dark` is the appearance asked for
    // (a theme that locks its appearance keeps it).
    Renderer(theme::ThemeFile theme, bool dark);
    // A theme text whose parents are built-in themes, read and checked
    // (newer format and dangling references are logged, not refused).
    static theme::ThemeResult<Renderer> from_theme_text(std::string_view text, bool dark);

    // ---- changed copies ----
    // `dark` as asked, unless the theme locks its appearance.
    Renderer with_dark(bool requested) const;
    Renderer with_font_sizes(std::optional<float> candidate, std::optional<float> annotation) const;
    Renderer with_candidate_weight(std::optional<std::uint16_t> weight) const;
    // A changed flag rebuilds the text style table; the same flag shares it.
    Renderer with_custom_font(bool flag) const;
    Renderer with_animations(bool flag) const;
    // For the built-in table: the files its images are loaded from on first use.
    Renderer with_embedded(theme::EmbeddedFiles files) const;
    // For a theme read from a folder: its assets, loaded already, in a cell
    // of its own.
    Renderer with_assets(theme::Assets assets) const;

    // ---- what the scene builders read ----
    const theme::ThemeFile& theme() const { return *theme_; }
    const std::shared_ptr<const theme::ThemeFile>& shared_theme() const { return theme_; }
    const theme::TextStyleTable& text_styles() const { return *text_styles_; }
    // A named text style of the theme, the user's candidate weight in place
    // of the "candidate" style's; none when the theme has no such style.
    std::optional<theme::StyleEntry> text_style(std::string_view name) const;
    // The style table's family lists, shared with it: a text system handed
    // the lists of the same table again has nothing to resolve, and no
    // window keeps a copy of its own.
    std::shared_ptr<const tessaline::FamilyTable> family_table() const {
        return {text_styles_, &text_styles_->families};
    }
    std::optional<float> candidate_size() const { return candidate_size_; }
    std::optional<float> annotation_size() const { return annotation_size_; }
    std::optional<std::uint16_t> candidate_weight() const { return candidate_weight_; }
    bool dark() const { return dark_; }
    bool custom_font() const { return custom_font_; }
    bool animations() const { return animations_; }
    theme::EmbeddedFiles embedded() const { return embedded_; }
    const std::string& id() const { return theme_->meta.id; }

    // A literal, or the variable of that exact name for the appearance in
    // force; an unknown variable is transparent (0).
    tessaline::Color resolve_color(const theme::ColorRef& color) const;
    template <class T>
    const T& resolve(const theme::Adaptive<T>& value) const {
        return value.get(dark_);
    }

    // The theme's checked font files (none for built-in themes).
    std::vector<std::filesystem::path> theme_font_files() const;
    // Every family name of the family table, in order, without repeats and
    // without the generic "system".
    std::vector<std::string> font_families() const;
    // The picture of an image fill by its exact path text, or null. The first
    // lookup of a built-in theme decodes its embedded pictures.
    std::shared_ptr<tessaline::SvgImage> svg_asset(std::string_view path) const;
    tessaline::SharedPixmap png_asset(std::string_view path) const;
    // All of them (filling the cell on first use).
    const theme::Assets& assets() const;

private:
    std::shared_ptr<const theme::ThemeFile> theme_;
    std::shared_ptr<detail::AssetCell> assets_;
    theme::EmbeddedFiles embedded_;
    std::shared_ptr<const theme::TextStyleTable> text_styles_;
    std::optional<float> candidate_size_;
    std::optional<float> annotation_size_;
    std::optional<std::uint16_t> candidate_weight_;
    bool dark_ = false;
    bool custom_font_ = false;
    bool animations_ = true;
};

namespace renderer {
using render::Renderer;
}

}  // namespace veltrana::render
