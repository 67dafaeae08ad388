#pragma once
// Reads the root table of config.toml into a Config: the fourteen sections,
// each by its reader, absent ones at their defaults, unknown top-level keys
// skipped without a message. Reading is strict: the first value that cannot
// be read ends it with that one error (its key path starting at the section,
// its span at the offending value) and no part of the file applies; only a
// bad [[custom_phrases]] item is dropped alone, with a warning. Whether that
// means the defaults or the configuration already in force is the loader's
// choice.

#include <cstddef>
#include <string_view>

#include "veltrana-base/toml/de.hpp"
#include "veltrana-base/toml/document.hpp"
#include "veltrana-platform/config/config.hpp"

namespace veltrana::platform::config::root {

inline constexpr std::size_t section_count = 14;
// The section keys in the field order of Config.
inline constexpr std::string_view section_names[section_count] = {
    "auto_phrase", "general",    "custom_phrases", "shortcut", "fuzzy",     "dictionaries", "aux_code",
    "apps",        "predict",    "status_bar",     "model",    "clipboard", "update",       "code",
};
// Returned by field_of for a key that is no section.
inline constexpr std::size_t other_section = section_count;

// The section a top-level key names, by exact byte comparison.
std::size_t field_of(std::string_view key);

// The whole document (read_document, in the loader's words). An error with no
// span of its own gets the span of the whole text.
base::toml::de::Read<Config> reader(const base::toml::Document& document);
// The root table alone; an error may then lack a span.
base::toml::de::Read<Config> reader(const base::toml::Node& root);

}  // namespace veltrana::platform::config::root
