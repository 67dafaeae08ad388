#pragma once
// The shape every section reader of config.toml shares: start from the
// record's default, let the common record rules walk the value, and fill one
// field per matched key.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "veltrana-base/toml/de.hpp"
#include "veltrana-platform/config/toml_value.hpp"

namespace veltrana::platform::config::section {

namespace de = base::toml::de;
using Node = base::toml::Node;

// `fill(record, field, value)` reads the value of field `field` into `record`.
template <class Record, class Fill>
de::Read<Record> read(const Node& node, const de::RecordShape& shape, Fill&& fill) {
    Record out{};
    auto seen = toml_value::read_record(node, shape, [&](std::size_t field, const Node& value) -> de::Status {
        return fill(out, field, value);
    });
    if (!seen) return base::err(std::move(seen).error());
    return out;
}

// A list of texts, kept as written.
inline de::Read<std::vector<std::string>> texts(const Node& node) { return de::read_vec(node, de::read_string); }

}  // namespace veltrana::platform::config::section
