#pragma once
// [apps]: the programs, by executable file name, in which English mode offers
// candidates.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "veltrana-base/toml/de.hpp"

namespace veltrana::platform::config {

namespace apps {

// The keys in declared order; element i of the positional form is key i.
inline constexpr std::string_view field_names[] = {"english_candidates_on", "english_candidates_off"};

// The 28 programs where running text is written (browsers, chat, office and
// note programs), in the order of the default template.
std::vector<std::string> default_english_candidates_on();

}  // namespace apps

struct AppsConfig {
    // Patterns: an executable name such as "chrome.exe", or a prefix followed
    // by "*" ("*" alone matches every program). Kept as written.
    std::vector<std::string> english_candidates_on = apps::default_english_candidates_on();
    // Exceptions, even where an entry of the on-list matches.
    std::vector<std::string> english_candidates_off;

    friend bool operator==(const AppsConfig&, const AppsConfig&) = default;
};

namespace apps {

// The value of the root key `apps`: a table, or an array of the two keys by
// position. A present `english_candidates_on`, an empty one included,
// replaces the whole default list.
base::toml::de::Read<AppsConfig> reader(const base::toml::Node& node);

// One pattern against one executable name, ignoring ASCII case; the pattern
// is trimmed of white space first, since a stray blank in the file is
// invisible to the user. A trailing "*" makes the rest a prefix; a "*"
// anywhere else is an ordinary character. A whole name matches with or
// without its ".exe" suffix on either side ("code.exe" matches "code").
bool pattern_matches(std::string_view pattern, std::string_view exe);
// Whether English mode offers candidates in the program `exe`: some on-entry
// matches and no off-entry does. With no known name only an on-entry "*"
// (after trimming) offers them.
bool matches(const AppsConfig& apps, std::optional<std::string_view> exe);

}  // namespace apps

}  // namespace veltrana::platform::config
