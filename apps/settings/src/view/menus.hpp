#pragma once
// Stored values as the texts and lists that menus and rows show: scheme
// menu entries, third-input labels, phrase-length labels, licence names.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "veltrana-platform/config/model.hpp"

namespace veltrana::settings::view::menus {

// (label, id) per scheme value in order; a value without an id is skipped.
std::vector<std::pair<std::string, std::string_view>> scheme_entries(
    std::span<const platform::config::SchemeChoice> schemes);
// The id a scheme value is stored as ("xiaohe" ... "none"); empty for one without.
std::string_view scheme_id(platform::config::SchemeChoice scheme);

// "third_input.vietnamese" for 1, "third_input.off" for anything else.
std::vector<std::string> third_input_labels(std::span<const std::uint8_t> values);

// "2 字" … "10 字": entry i is the label of the length i + 2.
std::vector<std::string> phrase_length_labels();
// The entry of a stored maximum length: below 2 shows 2, above 10 shows 10.
std::size_t phrase_length_index(std::int64_t max_chars);

}  // namespace veltrana::settings::view::menus

namespace veltrana::settings::view {

// "CC-BY-SA-4.0 AND MIT" as {"CC BY-SA 4.0", "MIT"}.
std::vector<std::string> licence_display(std::string_view licence);
// The parts joined as the dictionary list shows them: "CC BY-SA 4.0 / MIT".
std::string licence_text(std::string_view licence);

}  // namespace veltrana::settings::view
