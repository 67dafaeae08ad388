#include "view/pages.hpp"

#include "view/pages/about/page.hpp"
#include "view/pages/appearance/page.hpp"
#include "view/pages/shortcuts/page.hpp"

namespace veltrana::settings::view {

Pages::Pages(std::optional<previews::Previewer> previewer)
    : previewer_(std::move(previewer)), previewer_given_(true) {}

previews::Previewer* Pages::previewer() {
    if (!previewer_ && !previewer_given_) {
        previewer_ = previews::Previewer::font_library();
        previewer_given_ = true;
    }
    return previewer_ ? &*previewer_ : nullptr;
}

bool Pages::builds(Page page) { return page == Page::Appearance || page == Page::Shortcuts || page == Page::About; }

parts::Result<std::vector<parts::NodeId>> Pages::build(ui::FrameScene& f, const Look& look, const App& app,
                                                       float content_width) {
    return build_page(f, look, app, app.page, content_width);
}

parts::Result<std::vector<parts::NodeId>> Pages::build_page(ui::FrameScene& f, const Look& look, const App& app,
                                                            Page page, float content_width) {
    switch (page) {
        case Page::Appearance: {
            const pages::appearance::PageState state{app.config, app.system_dark, app.user_themes,
                                                     previewer(), content_width};
            return pages::appearance::build(f, look, state, messages_);
        }
        case Page::Shortcuts: {
            const pages::shortcuts::PageState state{app.config, app.capture_slot, app.notice};
            return pages::shortcuts::build(f, look, state, messages_);
        }
        case Page::About: {
            const bool checking = app.jobs.update_check && app.jobs.update_check->running.load();
            const pages::about::PageState state{app.config, app.notice, checking, app.licence_expanded};
            return pages::about::build(f, look, state, messages_);
        }
        default: break;
    }
    return std::vector<parts::NodeId>{};
}

}  // namespace veltrana::settings::view
