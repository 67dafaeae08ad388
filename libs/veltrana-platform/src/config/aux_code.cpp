/*
 * Reads the auxiliary code settings from a TOML node, turning each field into a typed member by
 * its index.
 */
#include "veltrana-platform/config/aux_code.hpp"

#include "section_reader.hpp"

namespace veltrana::platform::config::aux_code {

namespace de = base::toml::de;

de::Read<AuxCodeConfig> reader(const base::toml::Node& node) {
    return section::read<AuxCodeConfig>(node, {"AuxCodeConfig", field_names},
                                        [](AuxCodeConfig& out, std::size_t i, const section::Node& v) {
                                            // The cases follow the order of field_names. A key
                                            // inserted there without a matching case here would
                                            // shift the later values into the wrong members, or
                                            // make their reads fail on type.
                                            switch (i) {
                                                case 0: return de::assign(out.enabled, de::read_bool(v));
                                                case 1: return de::assign(out.scheme, de::read_string(v));
                                                default: return de::assign(out.disabled, section::texts(v));
                                            }
                                        });
}

}  // namespace veltrana::platform::config::aux_code
