#pragma once
// The page search index: every page built once off-screen, and what its
// rows and controls registered for search collected as entries. There is no
// hand-written list of settings to keep in step with the pages.

#include <vector>

#include "settings/app.hpp"
#include "view/pages.hpp"

namespace veltrana::settings::view {

// Page by page in page order: the page's own entry (its title), then one
// entry per element the page registered, in the order of registration. A
// page whose build fails keeps the entries it registered before the
// failure, which is logged.
std::vector<SearchEntry> build_search_index(const App& app, Pages& pages);

}  // namespace veltrana::settings::view
