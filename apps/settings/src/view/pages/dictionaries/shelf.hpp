#pragma once
// The download shelf of the dictionaries page: what the makers' dictionary
// index offers, as dictionaries or glossaries, grouped by language, each a
// download row that follows its download and the installed copy.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "jobs/dict_index/job.hpp"
#include "jobs/download/queue.hpp"
#include "library/library.hpp"
#include "view/messages.hpp"
#include "view/parts/rows.hpp"

namespace veltrana::settings::view::pages::dictionaries {

using jobs::dict_index::DictEntry;

struct ShelfState {
    // The index snapshot of this frame.
    const jobs::dict_index::DictIndexState* index = nullptr;
    const jobs::download::Downloads* downloads = nullptr;
    std::uint8_t tab = 0;
    // The id whose Delete was clicked once.
    std::optional<std::string> pending_removal;
};

struct LanguageGroup {
    std::string language;
    std::vector<const DictEntry*> entries;
};

// One group per distinct language text, in order of first appearance; no
// language is the empty text.
std::vector<LanguageGroup> group_by_language(const std::vector<const DictEntry*>& entries);

// The status line over the shelf's rows; `time` is the fetch time already
// written out, none when the index has none.
std::string shelf_status_text(const jobs::dict_index::IndexStatus& status, const std::optional<std::string>& time,
                              bool glossaries, bool tab_has_entries);

// The description without its trailing full stops.
std::string shelf_description(std::string_view description);

enum class Installed : std::uint8_t { No, SameVersion, OtherVersion };
Installed installed_state(const library::Library& library, const DictEntry& entry);

parts::Result<std::vector<parts::NodeId>> download_shelf(tessaline::ui::FrameScene& f, const Look& look,
                                                         const library::Library& library, const ShelfState& shelf,
                                                         const Messages& messages);

}  // namespace veltrana::settings::view::pages::dictionaries
