/*
 * Walks the arguments with a single index that option values advance too, so a value is not read
 * again as an option. Paths are checked only for being valid text, not for existing. On an error
 * the caller gets the message alone and the values read so far are dropped.
 */
#include "clipboard_app/command_line.hpp"

#include "veltrana-base/text/utf8.hpp"

namespace veltrana::clipboard_app {

using base::err;

base::Result<CommandLine, std::string> parse_command_line(std::span<const std::string_view> args) {
    CommandLine line;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        // A path that is not text could not be shown in any message, and an
        // option spelt in broken bytes is no option.
        if (!base::text::is_valid_utf8(arg)) return err(std::string("argument is not valid UTF-8"));
        const bool has_value = i + 1 < args.size();
        // Steps onto the next argument and consumes it, so it may be called only when has_value is
        // true. With "--data --clear", "--clear" becomes the path and clear stays false.
        const auto value = [&]() -> std::string_view { return args[++i]; };
        if (arg == "--config" || arg == "--data") {
            if (!has_value) return err(std::string(arg) + " expects a path");
            const std::string_view path = value();
            // Checked here because the test at the top of the loop sees only the arguments it
            // stops at, not their values.
            if (!base::text::is_valid_utf8(path)) return err(std::string("argument is not valid UTF-8"));
            (arg == "--config" ? line.config : line.data) = std::filesystem::path(std::string(path));
        } else if (arg == "--theme") {
            // A missing value becomes an empty word and ends in the same error as a wrong one.
            const std::string_view v = has_value ? value() : std::string_view();
            if (v == "light") {
                line.theme = ThemeOverride::Light;
            } else if (v == "dark") {
                line.theme = ThemeOverride::Dark;
            } else {
                return err(std::string("--theme expects light or dark"));
            }
        } else if (arg == "--edge") {
            const std::string_view v = has_value ? value() : std::string_view();
            using E = clipboard::PanelEdge;
            if (v == "top") {
                line.edge = E::Top;
            } else if (v == "bottom") {
                line.edge = E::Bottom;
            } else if (v == "left") {
                line.edge = E::Left;
            } else if (v == "right") {
                line.edge = E::Right;
            } else {
                return err(std::string("--edge expects top, bottom, left or right"));
            }
        } else if (arg == "--managed") {
            line.managed = true;
        } else if (arg == "--clear") {
            line.clear = true;
        } else if (arg == "--neon") {
            // "--neon ok" gives true; "--neon" alone or before another word gives false, and
            // whatever follows is not checked.
            line.neon_success = has_value && value() == "ok";
            return line;
        } else {
            return err("unknown argument: " + std::string(arg));
        }
    }
    return line;
}

}  // namespace veltrana::clipboard_app
