/*
 * Reads the per-scheme code rules: a map from names to small records, where read_map hands each
 * value to rules_reader.
 */
#include "veltrana-platform/config/code.hpp"

#include "section_reader.hpp"

namespace veltrana::platform::config::code {

namespace de = base::toml::de;
using base::err;

de::Read<CodeRules> rules_reader(const base::toml::Node& node) {
    static constexpr std::string_view fields[] = {"auto_commit", "top"};
    return section::read<CodeRules>(node, {"CodeRules", fields},
                                    [](CodeRules& out, std::size_t i, const section::Node& v) {
                                        // Index 0 is auto_commit and index 1 is top, as listed in
                                        // the array above.
                                        return de::assign(i == 0 ? out.auto_commit : out.top, de::read_bool(v));
                                    });
}

de::Read<CodeRulesMap> read_map(const base::toml::Node& node) {
    auto map = de::read_string_map(node, rules_reader);
    // An error is given the span of the map node before it is passed on.
    if (!map) return err(std::move(map).error().with_span(node.span()));
    return std::move(*map);
}

}  // namespace veltrana::platform::config::code
