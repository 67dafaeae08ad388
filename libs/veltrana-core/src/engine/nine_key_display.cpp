/*
 * Builds the text shown for a nine-key path by joining one option per position with apostrophes
 * and adding the trailing piece last.
 */
#include "veltrana-core/engine/nine_key_display.hpp"

namespace veltrana::core::nine_key {

std::string display_text(const NineKeyPath& path, std::optional<std::span<const std::string>> pinned,
                         std::string_view trailing) {
    std::string out;
    auto append = [&out](std::string_view piece) {
        if (!out.empty()) out += '\'';
        out += piece;
    };
    for (std::size_t i = 0; i < path.size(); ++i) {
        const std::vector<std::string>& options = path[i].options;
        // A position without options adds nothing, not even a separator, but i still advances, so
        // the pins stay lined up with the path.
        if (options.empty()) continue;
        std::string_view shown = options.front();
        if (pinned && i < pinned->size()) {
            const std::string& pin = (*pinned)[i];
            // The first option that begins the pin wins: with options "m", "mi" and pin "mi", "m"
            // is shown. A pin that matches none leaves the first option.
            for (const std::string& option : options) {
                if (std::string_view(pin).starts_with(option)) {
                    shown = option;
                    break;
                }
            }
        }
        append(shown);
    }
    if (!trailing.empty()) append(trailing);
    return out;
}

}  // namespace veltrana::core::nine_key
