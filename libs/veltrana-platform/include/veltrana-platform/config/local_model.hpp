#pragma once
// [model]: the local neural model that re-ranks or builds sentence
// candidates, fully offline. (Named config::model::reader elsewhere; the
// module is local_model so it does not meet the derived settings of model.hpp.)

#include <string_view>
#include <cstdint>

#include "veltrana-base/toml/de.hpp"
#include "veltrana-platform/config/values.hpp"

namespace veltrana::platform::config {

struct LocalModelConfig {
    bool enabled = false;
    // "kelmor" in the file reads as serradel and cannot be told apart later.
    LocalModel name = LocalModel::Serradel;
    TavunTier tavun_tier = TavunTier::Balanced;
    // How long text typed in the same field still counts as preceding
    // context when the application gives none; 0 means always.
    std::uint64_t context_memory_seconds = 60;

    friend bool operator==(const LocalModelConfig&, const LocalModelConfig&) = default;
};

namespace local_model {

// The keys in declared order; element i of the positional form is key i.
inline constexpr std::string_view field_names[] = {"enabled", "name", "tavun_tier", "context_memory_seconds"};

// The value of the root key `model`: a table, or an array of the four keys
// by position.
base::toml::de::Read<LocalModelConfig> reader(const base::toml::Node& node);

}  // namespace local_model

}  // namespace veltrana::platform::config
