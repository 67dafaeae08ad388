#pragma once
// [update]: the daily check for a newer version.

#include "veltrana-base/toml/de.hpp"
#include "veltrana-platform/config/values.hpp"

namespace veltrana::platform::config {

struct UpdateConfig {
    bool check = true;
    // Beta also announces pre-release versions.
    UpdateChannel channel = UpdateChannel::Stable;

    friend bool operator==(const UpdateConfig&, const UpdateConfig&) = default;
};

namespace update {

// The keys in declared order; element i of the positional form is key i.
inline constexpr std::string_view field_names[] = {"check", "channel"};

// The value of the root key `update`: a table, or an array (check, channel).
base::toml::de::Read<UpdateConfig> reader(const base::toml::Node& node);

}  // namespace update

}  // namespace veltrana::platform::config
