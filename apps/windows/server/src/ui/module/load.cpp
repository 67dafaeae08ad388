/*
 * Finds the table of window functions once per process and hands it to later callers. Functions
 * already linked into the program win over the library file beside it, and a table from either is
 * checked before use. The X11 factory asks for the table only when it is invoked with a display
 * named.
 */
#include "ui/module/windows_module.hpp"

#include "process/spawn.hpp"

#include "veltrana-base/system/shared_library.hpp"

#include <cstdlib>

#include <mutex>
#include <optional>

namespace veltrana::server::ui::module {

namespace {

// Rejects a null table and one with a null entry, so callers may call both functions without
// checking.
base::Result<const WindowsModule*, std::string> offered(WindowsModuleEntry entry, const std::string& where) {
    const WindowsModule* module = entry();
    if (module == nullptr || module->x11_windows == nullptr || module->run_theme_preview == nullptr) {
        return base::err(where + " offers no windows");
    }
    return module;
}

base::Result<const WindowsModule*, std::string> load() {
    // A program linked with the windows themselves (the tests) uses those.
    if (void* linked = base::system::SharedLibrary::linked_symbol(windows_module_entry)) {
        return offered(reinterpret_cast<WindowsModuleEntry>(linked), "the program");
    }
    auto path = process::sibling_program(windows_module_file);
    if (!path) return base::err(std::string(windows_module_file) + ": " + path.error().to_string());
    auto library = base::system::SharedLibrary::open(path->c_str());
    if (!library) return base::err(library.error());
    std::string missing;
    const auto entry = library->function<WindowsModuleEntry>(windows_module_entry, missing);
    if (entry == nullptr) return base::err(path->string() + " lacks " + missing);
    return offered(entry, path->string());
}

}  // namespace

base::Result<const WindowsModule*, std::string> windows_module() {
    // The library stays loaded for the process's life; so does the answer.
    static std::once_flag once;
    static std::optional<base::Result<const WindowsModule*, std::string>> loaded;
    // A failure is stored too: later calls return the same error and do not try again. Threads
    // arriving during the first load wait for it.
    std::call_once(once, [] { loaded.emplace(load()); });
    return *loaded;
}

WindowsFactory x11_windows() {
    return [](EventSinks sinks) -> base::Result<std::unique_ptr<UiWindows>, std::string> {
        const char* display = std::getenv("DISPLAY");
        // An empty DISPLAY counts as unset.
        if (display == nullptr || *display == '\0') return base::err(std::string("DISPLAY is not set"));
        auto module = windows_module();
        if (!module) return base::err(module.error());
        return (*module)->x11_windows()(std::move(sinks));
    };
}

}  // namespace veltrana::server::ui::module
