#pragma once
// The dictionaries page: the bundled dictionaries, the user's imported and
// downloaded ones with the import row, and the download section.

#include <vector>

#include "library/library.hpp"
#include "view/pages/dictionaries/lists.hpp"
#include "view/pages/dictionaries/shelf.hpp"

namespace veltrana::settings::view::pages::dictionaries {

struct PageState {
    const platform::config::Config& config;
    // None before the first scan: the lists are empty.
    const library::Library* library = nullptr;
    bool importing = false;
    const Notice& notice;
    ShelfState shelf{};
};

Result<std::vector<NodeId>> build(ui::FrameScene& f, const Look& look, const PageState& state,
                                  const Messages& messages);

}  // namespace veltrana::settings::view::pages::dictionaries
