#pragma once
// The value lists that a page shows and the update step maps an index
// through: the pinyin schemes and the theme library. Both sides take them
// from here, so index and value never drift apart.

#include <optional>
#include <span>
#include <string_view>
#include <string>
#include <vector>

namespace veltrana::panel {

struct ChoiceRow {
    std::string label;
    std::string id;
};

// Full pinyin, the nine shuangpin layouts, zhuyin and "none"; built once.
std::span<const ChoiceRow> scheme_list();

// The theme library: the built-in themes in their order, then the user's;
// label the theme's name, id its meta id. Scanned again only when the user
// theme folder changed.
std::vector<ChoiceRow> theme_list();

// The size the theme `theme_id` sets for its text style "candidate" or
// "annotation"; none when it sets none.
std::optional<float> theme_font_size(std::string_view theme_id, std::string_view style);

}  // namespace veltrana::panel
