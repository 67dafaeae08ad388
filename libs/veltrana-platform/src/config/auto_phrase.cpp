#include "veltrana-platform/config/auto_phrase.hpp"

#include <algorithm>

#include "section_reader.hpp"

namespace veltrana::platform::config::auto_phrase {

namespace de = base::toml::de;
using base::err;

namespace {

// The record never holds a length the word former cannot use, so the clamp
// happens here rather than at every use.
de::Read<std::uint32_t> read_max_chars(const base::toml::Node& node) {
    auto n = de::read_i64(node);
    if (!n) return err(std::move(n).error());
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(*n, min_chars, most_chars));
}

}  // namespace

de::Read<AutoPhraseConfig> reader(const base::toml::Node& node) {
    return section::read<AutoPhraseConfig>(node, {"AutoPhraseConfig", field_names},
                                           [](AutoPhraseConfig& out, std::size_t i, const section::Node& v) {
                                               if (i == 0) return de::assign(out.enabled, de::read_bool(v));
                                               return de::assign(out.max_chars, read_max_chars(v));
                                           });
}

}  // namespace veltrana::platform::config::auto_phrase
