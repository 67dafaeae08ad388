#pragma once
// Letter case. Codes, keys and identifiers fold ASCII only, so that a Turkish
// or German system locale can never change what a key means; texts shown to
// people use the full Unicode mappings, always without a locale (as Rust's
// char and str case methods).

#include <string>
#include <string_view>

namespace veltrana::base::text {

// ASCII letters only; every other byte, invalid UTF-8 included, is kept.
constexpr bool is_ascii_letter(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }
constexpr char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }
constexpr char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c; }
std::string to_ascii_lower(std::string_view text);
std::string to_ascii_upper(std::string_view text);
bool eq_ignore_ascii_case(std::string_view a, std::string_view b);

// Simple mappings: one character to one character ('ß' stays 'ß' in upper
// case). A character without a mapping, or a non-scalar, is returned as is.
char32_t simple_lower(char32_t c);
char32_t simple_upper(char32_t c);

// Full mappings of one character, in UTF-8: 'ß' → "SS", 'İ' → "i\u0307",
// 'ŉ' → "ʼN". A lone 'Σ' lowers to "σ".
std::string full_lower(char32_t c);
std::string full_upper(char32_t c);

// Full mappings of a whole text. Lower case applies the final-sigma rule
// ("ΟΔΟΣ" → "οδος" with a final ς), as Rust's str::to_lowercase. Invalid
// UTF-8 comes out as U+FFFD.
std::string to_lower(std::string_view text);
std::string to_upper(std::string_view text);

}  // namespace veltrana::base::text
