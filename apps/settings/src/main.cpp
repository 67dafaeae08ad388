// veltrana-settings [--config FILE] [--png FOLDER]: the settings window of
// the input method, once per user session; with --png the screenshot tour,
// headless, on a copy of the configuration.

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "veltrana-settings-ui/linux_system.hpp"
#include "settings/load.hpp"
#include "veltrana-settings-ui/single_instance.hpp"
#include "settings/text.hpp"
#include "settings/tour.hpp"
#include "settings/window.hpp"
#include "tessaline/host/host.hpp"
#include "veltrana-base/log/init.hpp"
#include "veltrana-base/log/log.hpp"
#include "veltrana-platform/process/program_log.hpp"
#include "veltrana-platform/user_dirs/user_dirs.hpp"

#define LOG_TARGET "veltrana_settings"

namespace {

namespace fs = std::filesystem;
namespace log = veltrana::base::log;
using namespace veltrana;

// Reports to both the log and stderr and yields exit code 1, so that main can end with "return
// fail(...)".
int fail(const std::string& error) {
    VLOG_ERROR(LOG_TARGET, "设置程序退出", log::field("error", error));
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    // The guard is held by main until it returns, so it also covers the messages logged by fail.
    log::Guard guard = platform::process::start_logging(
        {.program = "veltrana-settings", .console = log::Console::Stdout, .without_folder = log::Console::Stdout});
    std::optional<fs::path> config_path = platform::config::config_path();
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--config") {
            // A trailing --config without a value clears the default path as well, so the start
            // ends at the config_path check below instead of quietly using the default file.
            config_path = i + 1 < argc ? std::optional<fs::path>(argv[++i]) : std::nullopt;
        } else if (arg == "--png") {
            if (i + 1 >= argc) return fail("--png 后面要给目录");
            // The tour starts as soon as --png is read, so --config counts only when it stands
            // before it: in "--png out --config a.toml" the second option is never looked at. It
            // also runs without asking for the single instance, so an open window does not block
            // it.
            auto toured = settings::screenshot_tour(argv[i + 1], config_path);
            return toured ? 0 : fail(toured.error());
        } else {
            return fail("不认识的参数：" + std::string(arg));
        }
    }

    settings_ui::SingleInstance instance = settings_ui::SingleInstance::acquire(settings_ui::runtime_folder());
    // Another instance holding the session is a normal outcome, hence exit code 0.
    if (!instance.may_run()) return 0;
    if (!config_path) return fail("找不到配置文件的位置");
    // Without user folders the program still starts; creating them is skipped.
    if (auto dirs = platform::UserDirs::locate()) dirs->ensure_created();

    settings::App app = settings::load(*config_path, std::make_shared<settings_ui::LinuxSystem>());
    auto window = std::make_unique<settings::SettingsWindow>(std::move(app));
    // A second start asks for the window: it comes to the front.
    instance.listen([raise = window->raise_handle()] {
        VLOG_INFO(LOG_TARGET, "第二次启动，请求显示设置窗口");
        raise();
    });
    auto options = tessaline::host::WindowOptions::make(settings::text("common.window_title"), 900, 680);
    options.min_width = 640;
    options.min_height = 420;
    // run takes the window over, so raise_handle had to be called above, while main still held the
    // pointer.
    auto done = tessaline::host::run(std::move(window), std::move(options));
    if (!done) return fail(done.error().describe());
    return 0;
}
