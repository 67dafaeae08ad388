#include "veltrana-platform/config/local_model.hpp"

#include "section_reader.hpp"

namespace veltrana::platform::config::local_model {

namespace de = base::toml::de;

de::Read<LocalModelConfig> reader(const base::toml::Node& node) {
    return section::read<LocalModelConfig>(
        node, {"LocalModelConfig", field_names}, [](LocalModelConfig& out, std::size_t i, const section::Node& v) {
            switch (i) {
                case 0: return de::assign(out.enabled, de::read_bool(v));
                case 1: return de::assign(out.name, value_names::read<LocalModel>(v));
                case 2: return de::assign(out.tavun_tier, value_names::read<TavunTier>(v));
                default: return de::assign(out.context_memory_seconds, de::read_u64(v));
            }
        });
}

}  // namespace veltrana::platform::config::local_model
