#include "veltrana-platform/config/predict.hpp"

#include <cstdlib>

#include "section_reader.hpp"
#include "veltrana-base/text/trim.hpp"
#include "veltrana-base/text/utf8.hpp"

namespace veltrana::platform::config {

namespace de = base::toml::de;

std::optional<std::string> PredictConfig::resolve_api_key() const {
    if (api_key) {
        std::string_view key = base::text::trim(*api_key);
        if (!key.empty()) return std::string(key);
    }
    std::string name(api_key_env);
    // An empty name, or one holding "=", names no variable; getenv would
    // read "" or part of another variable's entry.
    if (name.empty() || name.find('=') != std::string::npos) return std::nullopt;
    const char* value = std::getenv(name.c_str());
    if (!value) return std::nullopt;
    std::string_view text(value);
    if (!base::text::is_valid_utf8(text) || base::text::trim(text).empty()) return std::nullopt;
    return std::string(text);
}

namespace predict {

de::Read<PredictConfig> reader(const base::toml::Node& node) {
    return section::read<PredictConfig>(
        node, {"PredictConfig", field_names}, [](PredictConfig& out, std::size_t i, const section::Node& v) {
            switch (i) {
                case 0: return de::assign(out.enabled, de::read_bool(v));
                case 1: return de::assign(out.automatic, de::read_bool(v));
                case 2: return de::assign(out.base_url, de::read_string(v));
                case 3: return de::assign(out.model, de::read_string(v));
                case 4: return de::assign(out.api_key, de::read_string(v));
                case 5: return de::assign(out.api_key_env, de::read_string(v));
                case 6: return de::assign(out.timeout_ms, de::read_u64(v));
                case 7: return de::assign(out.debounce_ms, de::read_u64(v));
                case 8: return de::assign(out.min_interval_ms, de::read_u64(v));
                case 9: return de::assign(out.lookback, de::read_u64(v));
                case 10: return de::assign(out.lookahead, de::read_u64(v));
                case 11: return de::assign(out.slots, de::read_u64(v));
                case 12: return de::assign(out.sentence, de::read_bool(v));
                case 13: return de::assign(out.vocabulary_translation, de::read_bool(v));
                default: return de::assign(out.reasoning_effort, de::read_string(v));
            }
        });
}

}  // namespace predict

}  // namespace veltrana::platform::config
