/*
 * Checks that table text is UTF-8 and reads its frequency fields.
 */
#include "tables/text_rows.hpp"

#include "veltrana-base/numbers/parse.hpp"
#include "veltrana-base/text/utf8.hpp"


namespace veltrana::dictionary::tables {

base::Result<void, DictionaryError> require_utf8(std::string_view text) {
    if (base::text::is_valid_utf8(text)) return {};
    return base::err(DictionaryError::io(std::string("stream did not contain valid UTF-8")));
}

// Trims for itself because split_fields leaves spaces around a field in place: " +12 " gives 12.
std::optional<std::uint32_t> parse_frequency(std::string_view field) {
    auto value = base::numbers::parse_int<std::uint32_t>(base::text::trim(field), base::numbers::PlusSign::Allowed);
    if (!value) return std::nullopt;
    return *value;
}

}  // namespace veltrana::dictionary::tables
