/*
 * Draws a theme's sample candidate windows into PNG files, one after another through one shared
 * text context. A theme, font set or output folder that can't be had ends the run at once with 1,
 * since no image could be made without it. From then on a failing image is reported and
 * remembered, and the loop goes on with the next one.
 */
#include "startup/theme_preview.hpp"

#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "tessaline/text/font_library.hpp"
#include "veltrana-platform/fs_util.hpp"
#include "veltrana-render/renderer/preview.hpp"
#include "veltrana-render/renderer/theme_fonts.hpp"
#include "veltrana-render/theme/library.hpp"

namespace veltrana::server::startup {
namespace {

namespace fs = std::filesystem;
namespace renderer = veltrana::render::renderer;

struct Entry {
    const char* file;
    bool cloud;
    std::uint32_t layout;
    bool dark;
};

}  // namespace

int run_theme_preview(const fs::path& folder, std::ostream& out, std::ostream& err) {
    const fs::path output = folder / "preview";
    auto theme = render::theme::load_theme_dir(folder, false);
    if (!theme) {
        err << "无法生成预览图：theme could not be loaded: " << theme.error().display() << '\n';
        return 1;
    }
    auto library = tessaline::FontLibrary::load("zh-CN");
    if (!library) {
        err << "无法生成预览图：fonts could not be loaded: " << library.error().describe() << '\n';
        return 1;
    }
    // The window context takes the fonts over, so `library` is spent after this line. The theme's
    // fonts are added before the first image is drawn.
    renderer::RenderedWindow window = renderer::new_text_context(std::move(*library));
    renderer::load_theme_fonts(window.fonts, *theme);
    std::error_code ec;
    fs::create_directories(output, ec);
    // Asks again whether the path is a directory, so that a plain file named "preview" is reported
    // here and not once per image.
    if (!ec && !fs::is_directory(output, ec)) ec = std::make_error_code(std::errc::not_a_directory);
    if (ec) {
        err << "无法生成预览图：cannot create " << output.string() << ": " << ec.message() << '\n';
        return 1;
    }

    // A theme that locks its appearance keeps it in every image (with_dark
    // leaves it) and gets no dark variant.
    const bool follows_system = !theme->theme().meta.appearance;
    std::vector<Entry> entries = {{"vertical.png", false, 0, false}, {"horizontal.png", true, 1, false}};
    // A theme that follows the system gets three images, a locked one two.
    if (follows_system) entries.push_back({"vertical-dark.png", false, 0, true});

    std::vector<std::string> failed;
    for (const Entry& e : entries) {
        const render::Renderer shown = theme->with_dark(e.dark);
        const fs::path target = output / e.file;
        const auto data = e.cloud ? renderer::preview_frame_with_cloud() : renderer::preview_frame();
        auto png = renderer::render_window_png(window, shown, data, e.layout);
        std::string problem;
        if (!png) {
            problem = png.error();
        } else if (auto written = platform::fs_util::write_atomically(target, *png); !written) {
            problem = "cannot write " + target.string() + ": " + written.error().to_string();
        }
        if (problem.empty()) {
            out << "已写出 " << target.string() << '\n';
        } else {
            err << e.file << " 生成失败：" << problem << '\n';
            failed.push_back(e.file);
        }
    }
    // With three entries, one or two failures still return 0 and list the missing files; three
    // return 1 without that list, as each failure has been reported already.
    if (failed.size() == entries.size()) return 1;
    if (!failed.empty()) {
        err << "缺 ";
        for (std::size_t i = 0; i < failed.size(); ++i) err << (i ? "、" : "") << failed[i];
        err << "，其余已写出\n";
    }
    return 0;
}

int run_theme_preview(const fs::path& folder) { return run_theme_preview(folder, std::cout, std::cerr); }

}  // namespace veltrana::server::startup
