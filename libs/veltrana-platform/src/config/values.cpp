/*
 * Finds a configured text among the accepted spellings and returns the index of the value it
 * stands for.
 */
#include "veltrana-platform/config/values.hpp"

#include <string>

#include "veltrana-base/serde/messages.hpp"

namespace veltrana::platform::config::value_names {

namespace de = base::toml::de;

de::Read<std::size_t> match_index(std::string_view text, std::span<const std::string_view> accepted,
                                  std::span<const std::size_t> variant_of) {
    for (std::size_t i = 0; i < accepted.size(); ++i) {
        // variant_of lets several spellings share a value: with {0, 1, 1}, the third spelling
        // gives 1. Where that table has no entry, the spelling's own position is used.
        if (accepted[i] == text) return i < variant_of.size() ? variant_of[i] : i;
    }
    return base::err(de::Error(base::serde::unknown_variant(text, accepted)));
}

}  // namespace veltrana::platform::config::value_names
