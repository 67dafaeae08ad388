#pragma once
// The wording of record-reading errors, shared by the TOML and JSON readers so
// that both formats report a mistyped or missing value in the same words.

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace veltrana::base::serde {

// What a reader found where it wanted something else.
class Unexpected {
public:
    enum class Kind { Bool, Unsigned, Signed, Float, Char, Str, Unit, Option, Seq, Map, Other };

    static Unexpected boolean(bool v);
    static Unexpected unsigned_integer(std::uint64_t v);
    static Unexpected signed_integer(std::int64_t v);
    static Unexpected floating(double v);
    static Unexpected character(char32_t c);
    static Unexpected string(std::string_view s);
    static Unexpected unit();
    static Unexpected option();
    static Unexpected seq();
    static Unexpected map();
    // Free wording for kinds the list above lacks, such as "datetime".
    static Unexpected other(std::string_view what);

    Kind kind() const { return kind_; }

    // "boolean `true`", "integer `5`", "floating point `1.5`", "character `a`",
    // "string \"abc\"", "unit value", "Option value", "sequence", "map".
    std::string describe() const;

private:
    Unexpected(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}
    Kind kind_;
    std::string text_;
};

// Expected-words used across the readers.
namespace expected {
inline constexpr std::string_view sequence = "a sequence";
inline constexpr std::string_view map = "a map";
inline constexpr std::string_view string = "a string";
inline constexpr std::string_view boolean = "a boolean";
inline constexpr std::string_view character = "a character";
inline constexpr std::string_view u8 = "u8";
inline constexpr std::string_view u16 = "u16";
inline constexpr std::string_view u32 = "u32";
inline constexpr std::string_view u64 = "u64";
inline constexpr std::string_view usize = "usize";
inline constexpr std::string_view i8 = "i8";
inline constexpr std::string_view i16 = "i16";
inline constexpr std::string_view i32 = "i32";
inline constexpr std::string_view i64 = "i64";
inline constexpr std::string_view f32 = "f32";
inline constexpr std::string_view f64 = "f64";
}  // namespace expected

inline constexpr std::string_view integer_overflowed = "integer number overflowed";
inline constexpr std::string_view float_overflowed = "floating-point number overflowed";

// "invalid type: string \"x\", expected u32"
std::string invalid_type(const Unexpected& found, std::string_view expected);
// "invalid value: integer `-1`, expected u32"
std::string invalid_value(const Unexpected& found, std::string_view expected);
// "invalid length 3, expected struct StoredPhrase with 5 elements"
std::string invalid_length(std::size_t length, std::string_view expected);
// "struct X with N elements": the expected-words of a positional record.
std::string struct_with_elements(std::string_view name, std::size_t count);
// "missing field `x`"
std::string missing_field(std::string_view field);
// "duplicate field `x`"
std::string duplicate_field(std::string_view field);
// "unknown variant `x`, expected `a`", "... expected `a` or `b`",
// "... expected one of `a`, `b`, `c`", "... there are no variants".
std::string unknown_variant(std::string_view variant, std::span<const std::string_view> expected);
std::string unknown_variant(std::string_view variant, std::initializer_list<std::string_view> expected);
// "unknown field `x`, expected ..." in the same shape as unknown_variant.
std::string unknown_field(std::string_view field, std::span<const std::string_view> expected);
std::string unknown_field(std::string_view field, std::initializer_list<std::string_view> expected);
// "data did not match any variant of untagged enum X"
std::string untagged_no_match(std::string_view enum_name);

}  // namespace veltrana::base::serde
