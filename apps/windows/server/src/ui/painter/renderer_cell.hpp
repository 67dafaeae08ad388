#pragma once
// The theme renderer that the UI thread's windows share: one text context
// made from the font library of the font setting, the theme resolved with
// the drawing settings, and the reverse-above switch. Empty while the plain
// drawing is chosen or the fonts cannot be loaded; every window then draws
// plain. Made and used on the UI thread only.

#include "ui/handles.hpp"

#include "veltrana-base/result.hpp"
#include "veltrana-render/renderer/rendered.hpp"
#include "veltrana-render/renderer/renderer.hpp"

#include "tessaline/text/font_library.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace veltrana::server::ui::painter {

struct SharedRenderer {
    render::renderer::RenderedWindow text;
    // The font setting the text context was made for.
    std::string font;
    render::Renderer renderer;
    bool reverse_above = false;
};

// The fonts for a font setting: the system's UI font when it is empty, else
// that family's installed files (a family that is not installed yields none,
// and the library falls back to the UI font).
base::Result<tessaline::FontLibrary, std::string> load_font_library(const std::string& font);

// A renderer's premultiplied RGBA bytes as a pixmap; none when the bytes do
// not make one.
std::optional<tessaline::Pixmap> frame_pixmap(const render::renderer::RenderedFrame& frame);

class RendererCell {
public:
    // Where the user's themes are; none when it cannot be told.
    using ThemesFolder = std::function<std::optional<std::filesystem::path>()>;
    using FontLoader = std::function<base::Result<tessaline::FontLibrary, std::string>(const std::string&)>;

    explicit RendererCell(ThemesFolder themes_folder = {}, FontLoader fonts = load_font_library);

    // Builds, rebuilds or empties the renderer for the settings. The text
    // context is kept while the font stays the same; the theme is looked up
    // again every time, so a changed theme folder is seen.
    void apply(const Appearance& appearance);
    // Null while the windows draw plain.
    SharedRenderer* get() { return shared_ ? &*shared_ : nullptr; }
    // How many font libraries have been loaded: for tests.
    std::uint64_t font_loads() const { return font_loads_; }
    // Counts the applies: a window with a text context of its own loads the
    // theme's fonts again when it changed.
    std::uint64_t generation() const { return generation_; }
    // The font library for a font setting, through the cell's loader.
    base::Result<tessaline::FontLibrary, std::string> load_fonts(const std::string& font) const { return fonts_(font); }

private:
    ThemesFolder themes_folder_;
    FontLoader fonts_;
    std::optional<SharedRenderer> shared_;
    std::uint64_t font_loads_ = 0;
    std::uint64_t generation_ = 0;
};

// The text context of a window that draws apart from the candidate window
// (so that it never disturbs that window's animation state): made from the
// font setting of the cell, made anew when that setting changes, and given
// the theme's fonts again after every apply of the cell.
class WindowTextContext {
public:
    // Null when the fonts of the cell's font setting cannot be loaded; they
    // are not tried again until that setting changes. `error` gets the
    // reason on the attempt that failed.
    render::renderer::RenderedWindow* get(const RendererCell& cell, const SharedRenderer& shared,
                                          bool theme_fonts, std::string* error = nullptr);

private:
    std::optional<render::renderer::RenderedWindow> text_;
    std::string font_;
    std::uint64_t generation_ = 0;
    bool failed_ = false;
};

}  // namespace veltrana::server::ui::painter
