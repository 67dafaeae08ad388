/*
 * Starts outside programs on behalf of the windows, a failure ending in a logged warning and a
 * success in a child handed over for reaping.
 */
#include "ui/launch.hpp"

#include "process/spawn.hpp"

#include "veltrana-base/log/log.hpp"

#include <string>

namespace veltrana::server::ui {

namespace log = base::log;

void launch_settings_program(std::string_view name) {
    auto program = process::sibling_program(name);
    // A program that cannot be located becomes a failed start, so the one check below logs both
    // kinds of error.
    auto started = program ? process::spawn(*program, {}) : base::Result<pid_t, platform::IoError>(base::err(program.error()));
    if (!started) {
        VLOG_WARN("ui", "打开设置程序失败", log::field("error", started.error().to_string()),
                  log::field("name", std::string(name)));
        return;
    }
    process::reap_when_it_ends(*started);
}

void open_download_page() {
    auto started = process::spawn("/usr/bin/xdg-open", {std::string(download_page)});
    if (!started) {
        VLOG_WARN("ui", "打开下载页失败", log::field("error", started.error().to_string()));
        return;
    }
    process::reap_when_it_ends(*started);
}

}  // namespace veltrana::server::ui
