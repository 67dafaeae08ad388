#pragma once
// The settings pages' parts: the shared ones (look, text leaves, rows and
// controls, from the library both settings programs draw with) under the
// names the pages use, and the row with the application's notice under it.
// The section heading and the card around rows are in sections.hpp, which
// comes with this header.

#include <string_view>

#include "settings/ids.hpp"
#include "veltrana-settings-ui/parts/controls.hpp"
#include "veltrana-settings-ui/parts/icons.hpp"
#include "veltrana-settings-ui/parts/look.hpp"
#include "veltrana-settings-ui/parts/rows.hpp"

namespace veltrana::settings::view {

using settings_ui::colour_entries;
using settings_ui::colour_entry;
using settings_ui::Look;
using settings_ui::Palette;

}  // namespace veltrana::settings::view

namespace veltrana::settings::view::parts {

using settings::Notice;
using settings_ui::parts::column;
using settings_ui::parts::emblem;
using settings_ui::parts::gap_row;
using settings_ui::parts::indicator;
using settings_ui::parts::info_text;
using settings_ui::parts::row;
using settings_ui::parts::row_key;
using settings_ui::parts::RowSpec;
using settings_ui::parts::search_spot;
using settings_ui::parts::solid;
using settings_ui::parts::text;
using settings_ui::parts::units;
using settings_ui::parts::wrapping_text;
using tessaline::Color;
using tessaline::NodeId;
using tessaline::Result;
namespace controls = settings_ui::parts::controls;
namespace ui = tessaline::ui;

// The row, with the application's notice under it when the notice belongs
// to `anchor` (compared exactly).
Result<NodeId> row_with_notice(ui::FrameScene& f, const Look& look, RowSpec spec, std::string_view anchor,
                               const Notice& notice);

}  // namespace veltrana::settings::view::parts

// Every page that builds rows builds sections and cards around them.
#include "view/parts/sections.hpp"
