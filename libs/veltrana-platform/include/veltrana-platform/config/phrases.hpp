#pragma once
// The user's custom phrases in config.toml, the array of tables
// [[custom_phrases]]: reading them one entry at a time, so that one faulty
// entry never costs the others or the rest of the configuration, and writing
// a changed list back with everything the user wrote around and inside the
// entries kept.
//
// Also the phrase record the rest of the system uses and the list operations
// on it (validation, pin, remove), as the candidate menu needs them.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "veltrana-base/result.hpp"
#include "veltrana-base/toml/de.hpp"
#include "veltrana-base/toml/document.hpp"
#include "veltrana-base/toml/edit.hpp"
#include "veltrana-platform/config/config.hpp"
#include "veltrana-platform/config/stored_phrase.hpp"

namespace veltrana::platform {

// A custom phrase as the engine offers it: typing `code` puts `text` ahead of
// the ordinary candidates; among the phrases of one code a higher weight
// comes first, equal weights in list order.
struct CustomPhrase {
    std::string code;
    std::string text;
    std::uint32_t weight = 10;
    bool enabled = true;

    friend bool operator==(const CustomPhrase&, const CustomPhrase&) = default;
};

namespace custom_phrase {

inline constexpr std::size_t max_code_bytes = 32;
inline constexpr std::uint32_t min_weight = 1;
inline constexpr std::uint32_t max_weight = 999;
inline constexpr std::uint32_t default_weight = 10;

// A stored entry as a phrase: its weight when it has one; else the older
// candidate position p (1..9) as the weight 11 - p; else 10. A position
// outside 1..9 fails with the catalog text "phrases.position".
base::Result<CustomPhrase, std::string> parse_position(const config::StoredPhrase& stored);

// The first fault of the list in the current UI language, or none. Per
// phrase in list order: the code is 1 to 32 letters a-z, the weight 1..999,
// the text not empty, and no earlier phrase has the same code and text.
std::optional<std::string> validate(std::span<const CustomPhrase> phrases);

// Makes (code, text) the first enabled phrase of its code: one weight above
// the other enabled phrases of the code (at most 999), enabled, placed before
// the first phrase of the code. False when it already came first.
bool pin(std::vector<CustomPhrase>& phrases, std::string_view code, std::string_view text);

// Removes every phrase with exactly this code and text; false when none was there.
bool remove(std::vector<CustomPhrase>& phrases, std::string_view code, std::string_view text);

}  // namespace custom_phrase

namespace config::phrases {

// The value of the root key `custom_phrases`, for the root reader: the
// entries that read, convert and validate (against the entries accepted
// before them), in file order. Every other entry is logged as a warning with
// its number (counting all entries from 1) and reason, and dropped. Fails
// only when the value is not an array.
base::toml::de::Read<std::vector<StoredPhrase>> read_list(const base::toml::Node& value);

// One entry of the file as a phrase, or the reason it cannot be one (the
// reader's message, or the catalog text of a bad position). No validation.
base::Result<CustomPhrase, std::string> read_entry(const base::toml::Node& entry);

// The phrases of a loaded configuration. Entries that read_list accepted all
// convert; an entry put in by hand that does not is left out.
std::vector<CustomPhrase> custom_phrases(const Config& config);

// For each phrase of `wanted`, the index of the entry of `readable` it takes
// over: first the first untaken entry with the same code and text; then,
// only when both lists are equally long, a phrase still without one takes
// the untaken entry at its own position (an entry whose code or text was
// edited in place keeps its comments).
std::vector<std::optional<std::size_t>> match_entries(std::span<const CustomPhrase> wanted,
                                                      std::span<const CustomPhrase> readable);

// In the document, renames `position` of the table at `entry` to `weight`
// where it stands (comments and spacing kept), or removes it when the table
// also has `weight`.
base::Result<void, base::toml::EditError> position_to_weight(base::toml::Document& doc,
                                                             const base::toml::KeyPath& entry);

// Writes `wanted` as the [[custom_phrases]] entries of the file at `path`:
// an entry that matches keeps its comments, its place and its unknown keys;
// the new block stands where the first readable entry stood (at the end of
// the file when there was none); entries that cannot be read stay where they
// are, untouched. A missing file starts from the template. Nothing is
// written when `wanted` does not validate or the file cannot be read or
// parsed; the failure text says why, for the user.
base::Result<void, std::string> rewrite(const std::filesystem::path& path, std::span<const CustomPhrase> wanted);

}  // namespace config::phrases

}  // namespace veltrana::platform
