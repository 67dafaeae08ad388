#include "clipboard_app/system/autostart.hpp"

#include <cerrno>
#include <cstdlib>

#include "veltrana-base/file/read.hpp"
#include "veltrana-platform/fs_util.hpp"

namespace veltrana::clipboard_app::system::autostart {

namespace fs = std::filesystem;

std::optional<fs::path> folder() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && *config == '/') return fs::path(config) / "autostart";
    const char* home = std::getenv("HOME");
    if (home && *home == '/') return fs::path(home) / ".config" / "autostart";
    return std::nullopt;
}

std::string entry_text(const fs::path& program) {
    // Inside the quotes of Exec, ", `, $ and \ take a backslash; the value
    // as a whole is a desktop-entry string, where a backslash is doubled.
    std::string quoted = "\"";
    for (char c : program.string()) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    std::string exec;
    for (char c : quoted) {
        if (c == '\\') exec += '\\';
        if (c == '\n') {
            exec += "\\n";
            continue;
        }
        exec += c;
    }
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Veltrana Clipboard\n"
           "Name[zh_CN]=岚栖剪贴板\n"
           "Comment=Clipboard history\n"
           "Exec=" + exec + "\n"
           "NoDisplay=true\n"
           "X-GNOME-Autostart-enabled=true\n";
}

bool is_on(const fs::path& folder) { return base::file::is_regular(folder / entry_name); }

base::Result<void, platform::IoError> set(const fs::path& folder, bool on, const fs::path& program) {
    const fs::path entry = folder / entry_name;
    if (on) {
        std::error_code ec;
        fs::create_directories(folder, ec);
        if (ec) return base::err(platform::IoError::from_errno(ec.value()));
        return platform::fs_util::write_atomically(entry, entry_text(program));
    }
    std::error_code ec;
    fs::remove(entry, ec);
    if (ec) return base::err(platform::IoError::from_errno(ec.value()));
    return {};
}

std::optional<fs::path> running_program() {
    std::error_code ec;
    fs::path path = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return std::nullopt;
    return path;
}

}  // namespace veltrana::clipboard_app::system::autostart
