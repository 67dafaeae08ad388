#pragma once
// The settings window's frame: the sidebar (name, search box, the page list
// or the search hits, the UI-language button) and the scrolled page column
// with the current page's title and, for the pages of this module, the page.

#include <memory>

#include "settings/app.hpp"
#include "view/pages.hpp"

namespace veltrana::settings::view {

// The keys that work anywhere in the window: Escape closes the open menu,
// else the phrase card, else the window; Control+W closes the window.
ui::Handler<const ui::KeyInput&> window_keys(bool menu_open, bool card_open);

// The documentation hook of a frame on `page`: the hint "common.info_hint"
// and, for a row title of that page, the message that opens the row's
// documentation page (none for a title without one).
ui::DocsHook docs_hook(Page page);

// The sidebar's column.
parts::Result<parts::NodeId> sidebar(ui::FrameScene& f, const Look& look, const App& app);

// The whole frame; `pages` keeps the previews between frames.
parts::Result<parts::NodeId> root(ui::FrameScene& f, const App& app, Pages& pages, float scale, std::uint32_t width,
                                  std::uint32_t height);

// Installs the frame as the shell's root view, together with the other hooks.
void install_root_view(PageHooks& hooks, std::shared_ptr<Pages> pages);

}  // namespace veltrana::settings::view
