#pragma once
// The catalogue of aux-code schemes: scheme folders whose scheme.toml has
// type = "aux", naming a table file inside the folder and the word-code
// rules that form a word's code from its characters' codes. Same folders,
// same merge and same "nothing cached" rule as the shuangpin catalogue.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "veltrana-base/result.hpp"
#include "veltrana-platform/scheme/dictionary_kinds.hpp"
#include "veltrana-platform/scheme_file.hpp"

namespace veltrana::platform::aux_schemes {

struct SchemeEntry {
    std::string id;
    std::string name;
    scheme_file::SchemeMeta meta;
    std::filesystem::path table;  // an existing file inside the scheme folder
    scheme::WordRules word_rules;
    bool builtin = false;  // found in the built-in scheme folder
};

std::vector<SchemeEntry> scan(const std::optional<std::filesystem::path>& custom,
                              const std::optional<std::filesystem::path>& builtin);

std::optional<SchemeEntry> read_scheme(const std::filesystem::path& folder, bool builtin);

// The `words` table as rules. Each key, trimmed, must be a word length in
// decimal digits (at least 2); the failure text names the first bad key or
// rule. Of several keys for one length the first in byte order wins.
base::Result<scheme::WordRules, std::string> word_rules(const scheme_file::TextTable& words);

}  // namespace veltrana::platform::aux_schemes
