#pragma once
// What a nine-key composition shows while digits are typed: the letter
// spelling of each digit group, the user's pinned syllables where given.

#include "veltrana-core/nine_key/shape.hpp"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace veltrana::core::nine_key {

// Per position of the path, the first of its spellings that the pinned
// syllable of that position begins with (the first spelling without a pin
// or when none fits), then the trailing text when not empty; joined with "'".
std::string display_text(const NineKeyPath& path, std::optional<std::span<const std::string>> pinned,
                         std::string_view trailing);

}  // namespace veltrana::core::nine_key
