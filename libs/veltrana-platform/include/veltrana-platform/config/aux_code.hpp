#pragma once
// [aux_code]: the aux-code path (narrowing candidates by a code typed after
// the pinyin) and the tables it may use.

#include <string_view>
#include <string>
#include <vector>

#include "veltrana-base/toml/de.hpp"

namespace veltrana::platform::config {

struct AuxCodeConfig {
    // Takes effect only when a usable aux-code table exists.
    bool enabled = false;
    // Id of the aux-code scheme; the catalogue falls back when it is missing.
    std::string scheme;
    // Tables switched off by file name without extension (the built-in
    // stroke table too).
    std::vector<std::string> disabled;

    friend bool operator==(const AuxCodeConfig&, const AuxCodeConfig&) = default;
};

namespace aux_code {

// The keys in declared order; element i of the positional form is key i.
inline constexpr std::string_view field_names[] = {"enabled", "scheme", "disabled"};

// The value of the root key `aux_code`: a table, or an array of the keys by
// position (enabled, scheme, disabled).
base::toml::de::Read<AuxCodeConfig> reader(const base::toml::Node& node);

}  // namespace aux_code

}  // namespace veltrana::platform::config
