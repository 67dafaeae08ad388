#include "panel/shell.hpp"

#include <sys/stat.h>

#include <chrono>
#include <cstdio>

#include "panel/log_file.hpp"
#include "panel/window.hpp"
#include "tessaline/host/host.hpp"
#include "tessaline/image/png.hpp"
#include "veltrana-platform/fs_util.hpp"
#include "veltrana-settings-ui/single_instance.hpp"

namespace veltrana::panel {

namespace fs = std::filesystem;

namespace {

// What a headless drawing needs of the system: nothing is started or set.
class QuietSystem : public System {
public:
    std::optional<ToggleHotkey> read_toggle_hotkey() override { return std::nullopt; }
    bool set_toggle_hotkey(const ToggleHotkey&) override { return false; }
    std::optional<std::string> start_program(const std::string&, const std::vector<std::string>&) override {
        return std::nullopt;
    }
    void run_job(std::function<SettingsMessage()>) override {}
};

// Tall enough for the longest page, so each picture shows the whole page.
constexpr std::uint32_t page_png_height = 6400;

}  // namespace

fs::path instance_folder() {
    fs::path folder = settings_ui::runtime_folder() / "VeltranaSettingsLegacy";
    ::mkdir(folder.c_str(), 0700);
    return folder;
}

int run_legacy_settings() {
    settings_ui::SingleInstance instance = settings_ui::SingleInstance::acquire(instance_folder());
    // A second start: the first window is asked to come forward, this one ends.
    if (!instance.may_run()) return 0;
    auto queue = std::make_shared<MessageQueue>();
    auto system = std::make_shared<LinuxSystem>();
    // The configuration is read as the window's state is built, so a broken
    // file never keeps the window from opening.
    auto window = std::make_unique<LegacyWindow>(load_state(system, platform::config::config_path()), queue);
    // A later start asks for this window: it comes to the front with the focus.
    instance.listen(window->raise_handle());
    auto options = tessaline::host::WindowOptions::make(std::string(window_title), 1000, 720);
    options.min_width = 640;
    options.min_height = 420;
    auto done = tessaline::host::run(std::move(window), std::move(options));
    if (!done) {
        const std::string error = done.error().describe();
        log_file::error("设置界面启动失败: " + error);
        // No message box on this desktop: the same words go to the terminal.
        std::fprintf(stderr, "%s\n\n%s\n", std::string(start_failure_text).c_str(), error.c_str());
    }
    return 0;
}

base::Result<void, std::string> write_page_pngs(const fs::path& out) {
    std::error_code ec;
    fs::create_directories(out, ec);
    if (ec) return base::err(out.string() + ": " + ec.message());
    auto fonts = tessaline::FontLibrary::load("zh-CN");
    if (!fonts) return base::err(fonts.error().describe());
    auto window = std::make_unique<LegacyWindow>(load_state(std::make_shared<QuietSystem>(), platform::config::config_path(), false),
                                                 std::make_shared<MessageQueue>());
    LegacyWindow& view = *window;
    tessaline::host::Host host(std::move(window), std::move(*fonts));
    const auto all = sections();
    for (std::size_t i = 0; i < all.size(); ++i) {
        view.state().section = std::string(all[i].key);
        auto frame = host.build_frame(2.0f, 2000, page_png_height, std::chrono::steady_clock::now());
        if (!frame) return base::err(frame.error().describe());
        const std::string png = tessaline::image::encode_png(frame->pixmap);
        if (png.empty()) return base::err(std::string("PNG encoding failed"));
        char name[64];
        std::snprintf(name, sizeof name, "%02zu-%s.png", i + 1, std::string(all[i].key).c_str());
        if (auto written = platform::fs_util::write_atomically(out / name, png); !written) {
            return base::err(written.error().to_string());
        }
    }
    return {};
}

}  // namespace veltrana::panel
