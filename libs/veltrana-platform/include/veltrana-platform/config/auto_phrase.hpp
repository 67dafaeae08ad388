#pragma once
// [auto_phrase]: words formed from consecutive shape-code commits.

#include <string_view>
#include <cstdint>

#include "veltrana-base/toml/de.hpp"

namespace veltrana::platform::config {

struct AutoPhraseConfig {
    bool enabled = true;
    // Most Chinese characters of such a word; always within 2..10.
    std::uint32_t max_chars = 4;

    friend bool operator==(const AutoPhraseConfig&, const AutoPhraseConfig&) = default;
};

namespace auto_phrase {

// The keys in declared order; element i of the positional form is key i.
inline constexpr std::string_view field_names[] = {"enabled", "max_chars"};

inline constexpr std::uint32_t min_chars = 2;
inline constexpr std::uint32_t most_chars = 10;

// The value of the root key `auto_phrase`: a table, or an array of the keys
// by position (enabled, max_chars). `max_chars` is any signed 64-bit integer,
// clamped to 2..10 at once.
base::toml::de::Read<AutoPhraseConfig> reader(const base::toml::Node& node);

}  // namespace auto_phrase

}  // namespace veltrana::platform::config
