#pragma once
// One [[custom_phrases]] entry as it stands in config.toml. Reading the list
// (skipping bad entries with a warning) and turning entries into phrases is
// config::phrases in phrases.hpp; this is the entry itself.

#include <cstdint>
#include <optional>
#include <string>

#include "veltrana-base/toml/de.hpp"

namespace veltrana::platform::config {

struct StoredPhrase {
    std::string code;                       // required
    std::string text;                       // required
    std::optional<std::uint32_t> weight;    // higher first among one code's phrases
    std::optional<std::uint32_t> position;  // older form of the rank: candidate position 1..9
    bool enabled = true;

    friend bool operator==(const StoredPhrase&, const StoredPhrase&) = default;
};

namespace phrases {

// One element of the `custom_phrases` array: a table (item_reader), or an
// array by position (code, text, weight, position, enabled) of which the
// first four must be there. Any other value: "expected struct StoredPhrase".
// An error without a span gets the element's.
base::toml::de::Read<StoredPhrase> entry_visitor(const base::toml::Node& element);
// The table form: code and text strings, weight and position unsigned
// 32-bit, enabled boolean; other keys skipped; a missing code or text is
// "missing field". Nothing beyond the kinds is checked here.
base::toml::de::Read<StoredPhrase> item_reader(const base::toml::Node& table);

}  // namespace phrases

}  // namespace veltrana::platform::config
