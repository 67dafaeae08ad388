/*
 * Reads the update settings, whether to check and which channel to follow, through the shared
 * section reader, with absent keys keeping their defaults.
 */
#include "veltrana-platform/config/update.hpp"

#include "section_reader.hpp"

namespace veltrana::platform::config::update {

namespace de = base::toml::de;

de::Read<UpdateConfig> reader(const base::toml::Node& node) {
    return section::read<UpdateConfig>(node, {"UpdateConfig", field_names},
                                       [](UpdateConfig& out, std::size_t i, const section::Node& v) {
                                           if (i == 0) return de::assign(out.check, de::read_bool(v));
                                           // Index 1 is the only other field; a third name would
                                           // need its own branch.
                                           return de::assign(out.channel, value_names::read<UpdateChannel>(v));
                                       });
}

}  // namespace veltrana::platform::config::update
