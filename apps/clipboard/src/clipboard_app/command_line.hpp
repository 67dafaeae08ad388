#pragma once
// The command line of veltrana-clipboard. Options match exactly; an option
// with a value takes the next argument whatever it looks like, a repeated
// option replaces the earlier value, and the first error ends the reading.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "veltrana-base/result.hpp"
#include "veltrana-clipboard/settings.hpp"

namespace veltrana::clipboard_app {

enum class ThemeOverride : std::uint8_t { Light = 0, Dark = 1, None = 2 };

struct CommandLine {
    std::optional<std::filesystem::path> config;
    std::optional<std::filesystem::path> data;
    std::optional<clipboard::PanelEdge> edge;
    ThemeOverride theme = ThemeOverride::None;
    // Started by the engine: leave when the feature is off.
    bool managed = false;
    // Clear the whole history and exit.
    bool clear = false;
    // "--neon" stops the reading where it stands: the glow demonstration,
    // finishing with success only after a following "ok".
    std::optional<bool> neon_success;

    friend bool operator==(const CommandLine&, const CommandLine&) = default;
};

// The arguments after the program path. The error is the text shown to the
// user ("--edge expects top, bottom, left or right", "unknown argument: x").
base::Result<CommandLine, std::string> parse_command_line(std::span<const std::string_view> args);

}  // namespace veltrana::clipboard_app
