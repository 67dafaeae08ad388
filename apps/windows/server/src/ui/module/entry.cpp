// The module's one exported function (ui/module/windows_module.hpp).

#include "startup/theme_preview.hpp"
#include "ui/module/windows_module.hpp"
#include "ui/windows.hpp"

namespace {

int theme_preview(const std::filesystem::path& folder) {
    return veltrana::server::startup::run_theme_preview(folder);
}

}  // namespace

// C linkage keeps the name unmangled and the default visibility exports it, so that a lookup by
// the plain name finds it.
extern "C" __attribute__((visibility("default"))) const veltrana::server::ui::module::WindowsModule*
veltrana_server_windows_module() {
    // Static, since the returned pointer must outlive the call.
    static const veltrana::server::ui::module::WindowsModule module{
        .x11_windows = &veltrana::server::ui::x11_windows,
        .run_theme_preview = &theme_preview,
    };
    return &module;
}
