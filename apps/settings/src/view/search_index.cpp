#include "view/search_index.hpp"

#include "settings/text.hpp"
#include "tessaline/interact/interaction.hpp"
#include "veltrana-base/log/log.hpp"

#define LOG_TARGET "veltrana_settings::view"

namespace veltrana::settings::view {

namespace log = base::log;

namespace {

// The width and scale the entries are collected at: what a row registers
// does not depend on them, only whether it fits.
constexpr float index_width = 600;
constexpr float index_scale = 1;

}  // namespace

std::vector<SearchEntry> build_search_index(const App& app, Pages& pages) {
    std::vector<SearchEntry> index;
    const Look look = Look::make(false, index_scale);
    for (std::uint8_t p = 0; p < page_count; ++p) {
        const Page page = static_cast<Page>(p);
        const std::string title = settings::text(page_title_key(page));
        index.push_back(SearchEntry{std::nullopt, title, {}, std::nullopt, page});
        const ui::Interaction interaction;
        ui::FrameScene f(interaction);
        if (auto built = pages.build_page(f, look, app, page, index_width); !built) {
            VLOG_WARN(LOG_TARGET, "建搜索索引时这页建失败", log::field("error", built.error().describe()),
                      log::field("page", title));
        }
        for (ui::NamedElement& e : f.named_elements) {
            SearchEntry entry{std::nullopt, std::move(e.id), std::move(e.words), std::move(e.label), page};
            // The element's key is the one its node was made interactive
            // with: the key the hit marks when it is opened.
            for (const ui::Registered& r : f.interactives) {
                if (r.node == e.node) {
                    entry.target = r.key;
                    break;
                }
            }
            index.push_back(std::move(entry));
        }
    }
    return index;
}

}  // namespace veltrana::settings::view
