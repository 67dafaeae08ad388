#pragma once
// Links from settings rows to the section of the online documentation that
// explains them.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "settings/ids.hpp"

namespace veltrana::settings::docs {

inline constexpr std::string_view docs_root = "https://veltrana.org/docs";

// The anchor of a heading: blanks and "/?#%&+;,:@=$" become one "-" per run,
// then every byte but ASCII letters, digits and "-._~" is percent-encoded.
std::string slug(std::string_view heading);

// The address for the row shown with `shown_label` on `page`; none when the
// table has no such row. `label_text` gives the shown text of a catalog key
// in the current UI language (the pages' catalog).
std::optional<std::string> row_link(Page page, std::string_view shown_label,
                                    const std::function<std::string(std::string_view)>& label_text);

}  // namespace veltrana::settings::docs
