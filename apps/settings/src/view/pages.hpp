#pragma once
// The pages of this module built from the window's state: what the root view
// places in its page column. Holds what must outlive a frame: the preview
// cache and the messages the controls' handlers call later.

#include <optional>
#include <vector>

#include "settings/app.hpp"
#include "view/app_messages.hpp"
#include "view/parts/rows.hpp"
#include "view/previews/previewer.hpp"

namespace veltrana::settings::view {

namespace ui = tessaline::ui;

class Pages {
public:
    // Without a previewer the appearance page shows empty stages; by default
    // the previewer loads its fonts the first time the appearance page shows.
    Pages() = default;
    explicit Pages(std::optional<previews::Previewer> previewer);

    // The page's children in order.
    parts::Result<std::vector<parts::NodeId>> build(ui::FrameScene& f, const Look& look, const App& app,
                                                    float content_width);
    // The same for any page, shown or not (the search index builds them
    // all): the page's headings and cards in order, or the first error of
    // its builder, unchanged. A byte outside the pages is the input page.
    parts::Result<std::vector<parts::NodeId>> build_page(ui::FrameScene& f, const Look& look, const App& app, Page page,
                                                         float content_width);

    const Messages& messages() const { return messages_; }

private:
    previews::Previewer* previewer();

    std::optional<previews::Previewer> previewer_;
    bool previewer_given_ = false;
    AppMessages messages_;
};

}  // namespace veltrana::settings::view
