#pragma once
// [dictionaries]: which dictionaries the engine loads and which texts no
// candidate may show.

#include <string_view>
#include <string>
#include <vector>

#include "veltrana-base/toml/de.hpp"

namespace veltrana::platform::config {

struct DictionariesConfig {
    // Built-in domain dictionaries to load, by name; one not listed is skipped.
    std::vector<std::string> domains{"idioms"};
    // False leaves single characters only; words then come from imported and
    // downloaded dictionaries.
    bool base = true;
    // Imported or downloaded dictionaries switched off, by file name without
    // extension.
    std::vector<std::string> disabled;
    // Texts that no candidate may contain (a candidate holding one of the
    // non-empty entries is dropped); kept as written, empty entries included.
    std::vector<std::string> blocked;

    friend bool operator==(const DictionariesConfig&, const DictionariesConfig&) = default;
};

namespace dictionaries {

// The keys in declared order; element i of the positional form is key i.
inline constexpr std::string_view field_names[] = {"domains", "base", "disabled", "blocked"};

// The value of the root key `dictionaries`: a table, or an array of the keys
// by position (domains, base, disabled, blocked).
base::toml::de::Read<DictionariesConfig> reader(const base::toml::Node& node);

}  // namespace dictionaries

}  // namespace veltrana::platform::config
