#pragma once
// The placeholder language of custom-phrase texts: "{year}-{month:02}-{day:02}"
// becomes today's date when the phrase is offered. "{{" and "}}" stand for
// single braces; a placeholder that is not understood stays as typed, so a
// phrase never fails to appear because of its text.
//
// The phrase record, its weights and the list rules (validation, pin,
// unpin) are the configuration's: veltrana-platform's config/phrases.hpp.
// Matching and insertion are the query's step insert_custom_phrases.

#include "veltrana-core/engine/query/steps.hpp"
#include "veltrana-core/shortcut/calendar.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace veltrana::core::custom_phrase {

// Widths of "{name:0N}" (with an optional '+' before N).
inline constexpr std::size_t min_width = 1;
inline constexpr std::size_t max_width = 9;

// The value of one placeholder name (the text between the braces): year,
// month, day, hour (no leading zero), minute, second (two digits), weekday
// (一 to 六, 日); any but weekday may carry a width ":0N", padding the value
// on the left with '0' to N characters. None for any other name.
std::optional<std::string> placeholder_value(std::string_view name, const shortcut::calendar::LocalDateTime& now);

// The text with every known placeholder replaced and "{{", "}}" unescaped.
std::string expand(std::string_view text, const shortcut::calendar::LocalDateTime& now);

// expand() as the query's phrase step calls it.
class Templates final : public engine::query::PhraseTemplates {
public:
    std::string expand(std::string_view text, const shortcut::calendar::LocalDateTime& now) const override;
};
const engine::query::PhraseTemplates& templates();

}  // namespace veltrana::core::custom_phrase
