/*
 * Builds the label and id rows behind the scheme and theme choices; the scheme rows are kept after
 * the first call, while each theme_list call scans the user's themes folder again.
 */
#include "panel/choices.hpp"

#include "veltrana-platform/config/file.hpp"
#include "veltrana-platform/config/model.hpp"
#include "veltrana-platform/scheme/labels.hpp"
#include "veltrana-platform/user_dirs/user_dirs.hpp"
#include "veltrana-render/renderer/renderer.hpp"
#include "veltrana-render/theme/library.hpp"

namespace veltrana::panel {

namespace pc = platform::config;

std::span<const ChoiceRow> scheme_list() {
    static const std::vector<ChoiceRow> rows = [] {
        std::vector<ChoiceRow> out;
        out.push_back({platform::catalog::lookup_catalog_text("scheme.pinyin"), "pinyin"});
        // The position in `names` is also cast to SchemeChoice, so both must keep the same order.
        // Full pinyin is row 0, so layout `i` lands on row `i + 1`.
        for (std::size_t i = 0; i < std::size(pc::shuangpin_names::names); ++i) {
            out.push_back({platform::scheme::label_entry(static_cast<pc::SchemeChoice>(i)),
                           std::string(pc::shuangpin_names::names[i])});
        }
        out.push_back({platform::catalog::lookup_catalog_text("scheme.zhuyin"), "zhuyin"});
        out.push_back({platform::catalog::lookup_catalog_text("scheme.off"), "none"});
        return out;
    }();
    return rows;
}

std::vector<ChoiceRow> theme_list() {
    const auto library = render::theme::library::scan_user_themes(platform::user_dirs::custom_themes_dir());
    std::vector<ChoiceRow> out;
    out.reserve(library.themes.size());
    for (const render::Renderer& theme : library.themes) {
        // A theme without a name shows its id, so no row has a blank label for want of one.
        out.push_back({theme.theme().meta.name.empty() ? theme.id() : theme.theme().meta.name, theme.id()});
    }
    return out;
}

}  // namespace veltrana::panel
