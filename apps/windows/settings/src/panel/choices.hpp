#pragma once
// The value lists that a page shows and the update step maps an index
// through: the pinyin schemes and the theme library. Both sides take them
// from here, so index and value never drift apart.

#include <span>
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
// label the theme's name, id its meta id.
std::vector<ChoiceRow> theme_list();

}  // namespace veltrana::panel
