#pragma once
// [status_bar]: the floating status bar of the engine process.

#include <string_view>
#include <cstdint>
#include <optional>

#include "veltrana-base/toml/de.hpp"

namespace veltrana::platform::config {

struct StatusBarConfig {
    bool enabled = false;
    // Screen position in physical pixels, written back when a drag ends; the
    // window counts it only when both are present.
    std::optional<std::int32_t> x;
    std::optional<std::int32_t> y;
    // Percent; the window clamps it to 60..150, the reader keeps it as written.
    std::uint8_t size = 100;

    friend bool operator==(const StatusBarConfig&, const StatusBarConfig&) = default;
};

namespace status_bar {

// The keys in declared order; element i of the positional form is key i.
inline constexpr std::string_view field_names[] = {"enabled", "x", "y", "size"};

// The value of the root key `status_bar`: a table, or an array of the keys
// by position (enabled, x, y, size).
base::toml::de::Read<StatusBarConfig> reader(const base::toml::Node& node);

}  // namespace status_bar

}  // namespace veltrana::platform::config
