#pragma once
// The advanced page: the configuration file and data folder, moving the
// settings to another computer, the log level and log files, and the input
// log. Each button's outcome shows under the row that started it.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "settings/ids.hpp"
#include "veltrana-platform/config/config.hpp"
#include "view/messages.hpp"
#include "view/parts/rows.hpp"

namespace veltrana::settings::view::pages::advanced {

using parts::NodeId;
using parts::Result;
namespace ui = tessaline::ui;

struct PageState {
    const platform::config::Config& config;
    const Notice& notice;
    // The two-press action waiting for its second press.
    std::optional<Action> pending_action;
};

// Three headings and three cards: configuration, logs, input log.
Result<std::vector<NodeId>> build(ui::FrameScene& f, const Look& look, const PageState& state,
                                  const Messages& messages);

}  // namespace veltrana::settings::view::pages::advanced
