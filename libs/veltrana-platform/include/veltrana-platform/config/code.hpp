#pragma once
// The root table `code`: per shape-code scheme overrides of two rules, as
// [code.wubi86] tables. (Not the `code` key of [general], which chooses the
// scheme.)

#include <map>
#include <optional>
#include <string>

#include "veltrana-base/toml/de.hpp"

namespace veltrana::platform::config {

// An unset rule leaves the scheme's own (from its scheme.toml).
struct CodeRules {
    // Commit once the code is full and exactly one candidate remains.
    std::optional<bool> auto_commit;
    // A further letter after a full code commits the first candidate.
    std::optional<bool> top;

    friend bool operator==(const CodeRules&, const CodeRules&) = default;
};

// Scheme id (as written, case-sensitive) to its rules, in byte order of the ids.
using CodeRulesMap = std::map<std::string, CodeRules, std::less<>>;

namespace code {

// The value of the root key `code`: it must be a table ("a map"); each entry
// is one scheme's rules.
base::toml::de::Read<CodeRulesMap> read_map(const base::toml::Node& node);
// One scheme's rules: a table, or an array by position (auto_commit, top).
base::toml::de::Read<CodeRules> rules_reader(const base::toml::Node& node);

}  // namespace code

}  // namespace veltrana::platform::config
