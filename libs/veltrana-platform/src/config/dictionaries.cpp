/*
 * Reads the dictionary settings from a TOML node, where base is a switch and the other fields are
 * lists of texts.
 */
#include "veltrana-platform/config/dictionaries.hpp"

#include "section_reader.hpp"

namespace veltrana::platform::config::dictionaries {

namespace de = base::toml::de;

de::Read<DictionariesConfig> reader(const base::toml::Node& node) {
    return section::read<DictionariesConfig>(
        node, {"DictionariesConfig", field_names}, [](DictionariesConfig& out, std::size_t i, const section::Node& v) {
            // Three of the fields share one type, so a case out of step with field_names would
            // swap lists without any read error.
            switch (i) {
                case 0: return de::assign(out.domains, section::texts(v));
                case 1: return de::assign(out.base, de::read_bool(v));
                case 2: return de::assign(out.disabled, section::texts(v));
                default: return de::assign(out.blocked, section::texts(v));
            }
        });
}

}  // namespace veltrana::platform::config::dictionaries
