#pragma once
// Input that mixes shuangpin pairs and full pinyin, read every way that
// fits: the pure shuangpin reading first (whatever its rest), then the best
// full-pinyin reading, then readings that switch between the two at syllable
// boundaries. Readings that spell the same pinyin are offered once.

#include <string_view>
#include <vector>

#include "veltrana-core/shuangpin/layout.hpp"

namespace veltrana::core::shuangpin {

// At most this many partial readings are kept per position.
inline constexpr std::size_t max_mixed_readings = 8;

// Never empty; every reading after the first has an empty rest.
std::vector<Segmentation> parse_mixed(const Layout& layout, std::string_view keys,
                                      const platform::config::FuzzyRules& rules);

}  // namespace veltrana::core::shuangpin
