#pragma once
// Watching the configuration file: once a second its modification time is
// compared with the one last seen; a changed file is read and parsed, and
// its settings replace the ones in force. A file that cannot be read, is
// blank or does not parse leaves everything as it was and is tried again on
// the next tick. In managed mode a file that switches the feature off ends
// the program.

#include <filesystem>
#include <optional>
#include <variant>

#include "clipboard_app/startup.hpp"
#include "veltrana-clipboard/settings.hpp"

namespace veltrana::clipboard_app {

class SettingsReload {
public:
    explicit SettingsReload(ListenerConfig config);

    struct Unchanged {};
    struct Changed {
        clipboard::ClipboardSettings settings;
        clipboard::ClipboardSettings replaced;
    };
    // Managed and `enabled` became false: the program must end.
    struct SwitchedOff {};
    using Outcome = std::variant<Unchanged, Changed, SwitchedOff>;

    Outcome poll();

    const clipboard::ClipboardSettings& settings() const { return config_.settings; }

private:
    ListenerConfig config_;
    std::optional<std::filesystem::file_time_type> known_;
};

}  // namespace veltrana::clipboard_app
