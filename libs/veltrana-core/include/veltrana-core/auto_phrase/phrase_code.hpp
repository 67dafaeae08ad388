#pragma once
// The four-letter code of a phrase in a shape-code scheme, made from the
// codes of its characters, for phrases created automatically on commit.

#include <optional>
#include <string>
#include <string_view>

#include "veltrana-base/function_ref.hpp"
#include "veltrana-dictionary/code_table.hpp"

namespace veltrana::core::auto_phrase {

// A character's full code in the scheme, or none.
using CharCodeLookup = base::FunctionRef<std::optional<std::string_view>(char32_t)>;

// 2 characters: two letters of each code; 3: one, one, two; 4 to 10: the
// first letters of characters 1, 2, 3 and the last. None when phrase codes
// are off, for other lengths, or when a code is missing or too short.
std::optional<std::string> phrase_code(bool allows_phrase_codes, CharCodeLookup char_code, std::string_view word);
// The same with the scheme's code table answering for the characters.
std::optional<std::string> phrase_code(bool allows_phrase_codes, const dictionary::code_table::CodeTable& table,
                                       std::string_view word);

}  // namespace veltrana::core::auto_phrase
