/*
 * Reads the clipboard settings from a TOML node by field index, with the edge taken from a set of
 * named values and the rest as plain types or text lists.
 */
#include "veltrana-platform/config/clipboard.hpp"

#include "section_reader.hpp"

namespace veltrana::platform::config::clipboard {

namespace de = base::toml::de;

de::Read<ClipboardConfig> reader(const base::toml::Node& node) {
    return section::read<ClipboardConfig>(
        node, {"ClipboardConfig", field_names}, [](ClipboardConfig& out, std::size_t i, const section::Node& v) {
            // Each case number is a position in field_names, so both must change together. The
            // last field is handled by default, which means a newly appended key needs its own
            // case or it would land in sync_to_clipboard.
            switch (i) {
                case 0: return de::assign(out.enabled, de::read_bool(v));
                case 1: return de::assign(out.edge, value_names::read<ClipboardEdge>(v));
                case 2: return de::assign(out.history_limit, de::read_u32(v));
                case 3: return de::assign(out.paused, de::read_bool(v));
                case 4: return de::assign(out.excluded_apps, section::texts(v));
                case 5: return de::assign(out.sync_enabled, de::read_bool(v));
                case 6: return de::assign(out.sync_neon, de::read_bool(v));
                case 7: return de::assign(out.device_name, de::read_string(v));
                default: return de::assign(out.sync_to_clipboard, de::read_bool(v));
            }
        });
}

}  // namespace veltrana::platform::config::clipboard
