#pragma once
// [fuzzy]: pinyin sounds made interchangeable, and the user's own rules.

#include <string_view>
#include <string>
#include <vector>

#include "veltrana-base/toml/de.hpp"

namespace veltrana::platform::config {

// Each switch makes its two sounds interchangeable both ways.
struct FuzzyRules {
    bool z_zh = false;
    bool c_ch = false;
    bool s_sh = false;
    bool n_l = false;
    bool f_h = false;
    bool l_r = false;
    bool an_ang = false;
    bool en_eng = false;
    bool in_ing = false;
    bool eng_ong = false;
    // "zh=j", "ian=iang", "fa=hua": unchecked here; the fuzzy-pinyin rules
    // parse them where they are applied and drop what does not parse.
    std::vector<std::string> custom;
    // Entries of `custom` switched off for now (compared byte for byte).
    std::vector<std::string> custom_off;

    friend bool operator==(const FuzzyRules&, const FuzzyRules&) = default;
};

namespace fuzzy {

// The keys in declared order; element i of the positional form is key i.
inline constexpr std::string_view field_names[] = {"z_zh",   "c_ch",   "s_sh",   "n_l",     "f_h",    "l_r",
    "an_ang", "en_eng", "in_ing", "eng_ong", "custom", "custom_off"};

// The value of the root key `fuzzy`: a table, or an array of the twelve keys
// by position.
base::toml::de::Read<FuzzyRules> reader(const base::toml::Node& node);

}  // namespace fuzzy

}  // namespace veltrana::platform::config
