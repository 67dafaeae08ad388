#pragma once
// The ten pages of the legacy settings window, one function each: a pure
// view of the state, every control carrying the message its change sends.

#include "panel/blocks.hpp"
#include "panel/choices.hpp"

namespace veltrana::panel {

Node general_page(Ctx& c, const Settings& s);
Node candidate_window_page(Ctx& c, const Settings& s);
Node shortcut_page(Ctx& c, const Settings& s);
Node cloud_page(Ctx& c, const Settings& s);
Node fuzzy_page(Ctx& c, const Settings& s);
Node dictionaries_page(Ctx& c, const Settings& s);
Node aux_code_page(Ctx& c, const Settings& s);
Node usage_page(Ctx& c, const Settings& s);
Node advanced_page(Ctx& c, const Settings& s);
Node about_page(Ctx& c, const Settings& s);

// Row of `rows` whose id equals `current` byte for byte, else row 0; the
// combo box of those rows.
// One fuzzy rule's box: sends message 62 with its key.
Node fuzzy_check(Ctx& c, std::string label, std::string key, bool checked);

// The installed families whose name contains the typed text, any ASCII case.
std::vector<std::string> font_suggestions(std::span<const std::string> families, std::string_view typed);

// The about page's status line and the release it offers.
std::string update_status(const Settings& s);
std::optional<update::Available> offered_release(const Settings& s);

Node choice_by_id(Ctx& c, std::string_view key, std::span<const ChoiceRow> rows, std::string_view current,
                  const ChangeHandler<Choice>& handler);

}  // namespace veltrana::panel
