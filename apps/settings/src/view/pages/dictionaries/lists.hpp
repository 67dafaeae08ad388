#pragma once
// The dictionary lists: the bundled dictionaries with their check boxes,
// the row of one library entry (switch, count and licence, Export and
// Remove) and the import row of a family of files.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "library/library.hpp"
#include "settings/ids.hpp"
#include "veltrana-platform/config/config.hpp"
#include "view/messages.hpp"
#include "view/parts/rows.hpp"

namespace veltrana::settings::view::pages::dictionaries {

using library::LibraryEntry;
using library::LibraryKind;
using parts::NodeId;
using parts::Result;
namespace ui = tessaline::ui;

struct Toggle {
    bool enabled = false;
    std::optional<ui::Message> message;
};

// "1234 条", "1.2 万条": plain digits up to 9,999, the scaled form above.
std::string entry_count_text(std::uint64_t count);
// The list without every copy of `name` when it holds it, else with it appended.
std::vector<std::string> toggled(const std::vector<std::string>& list, std::string_view name);
// The title without the bundled dictionaries' product prefix.
std::string domain_label(std::string_view title);
// A bundled dictionary's label: its title without that prefix, or, for a
// file whose title is only its id, the catalog's name of that id.
std::string bundled_title(const LibraryEntry& entry);

Result<NodeId> detail_text(ui::FrameScene& f, const Look& look, std::string text);
Result<NodeId> builtin_list(ui::FrameScene& f, const Look& look, const library::Library& library,
                            const platform::config::DictionariesConfig& config, const Messages& messages);
Result<NodeId> entry_rows(ui::FrameScene& f, const Look& look, LibraryKind kind, const LibraryEntry& entry,
                          const Toggle& toggle, bool with_actions, const Messages& messages);
Result<NodeId> import_row(ui::FrameScene& f, const Look& look, LibraryKind kind, std::string title, std::string info,
                          bool importing, const Notice& notice, const Messages& messages);

}  // namespace veltrana::settings::view::pages::dictionaries
