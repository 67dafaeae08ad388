/*
 * Reads the floating status bar's settings through the shared section reader, so a key that is
 * absent keeps the default of StatusBarConfig.
 */
#include "veltrana-platform/config/status_bar.hpp"

#include "section_reader.hpp"

namespace veltrana::platform::config::status_bar {

namespace de = base::toml::de;

de::Read<StatusBarConfig> reader(const base::toml::Node& node) {
    return section::read<StatusBarConfig>(node, {"StatusBarConfig", field_names},
                                          [](StatusBarConfig& out, std::size_t i, const section::Node& v) {
                                              // The index follows the order of field_names, so the
                                              // cases must change along with that list.
                                              switch (i) {
                                                  case 0: return de::assign(out.enabled, de::read_bool(v));
                                                  case 1: return de::assign(out.x, de::read_i32(v));
                                                  case 2: return de::assign(out.y, de::read_i32(v));
                                                  // `size` is read as an unsigned 8-bit number, so 255
                                                  // is the largest percentage it can hold.
                                                  default: return de::assign(out.size, de::read_u8(v));
                                              }
                                          });
}

}  // namespace veltrana::platform::config::status_bar
