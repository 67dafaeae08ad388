#include "veltrana-base/serde/messages.hpp"
#include "veltrana-base/text/debug.hpp"

#include <gtest/gtest.h>

namespace serde = veltrana::base::serde;
using veltrana::base::text::debug_quote;

TEST(SerdeMessages, DescribeWhatWasFound) {
    struct Case {
        serde::Unexpected found;
        const char* words;
    };
    const Case cases[] = {
        {serde::Unexpected::boolean(true), "boolean `true`"},
        {serde::Unexpected::signed_integer(-3), "integer `-3`"},
        {serde::Unexpected::unsigned_integer(18446744073709551615u), "integer `18446744073709551615`"},
        {serde::Unexpected::floating(1.0), "floating point `1.0`"},
        {serde::Unexpected::floating(0.1), "floating point `0.1`"},
        {serde::Unexpected::floating(1e21), "floating point `1000000000000000000000.0`"},
        {serde::Unexpected::floating(-2.5e-7), "floating point `-0.00000025`"},
        {serde::Unexpected::floating(1e23), "floating point `100000000000000000000000.0`"},
        {serde::Unexpected::floating(18446744073709551616.0), "floating point `18446744073709552000.0`"},
        {serde::Unexpected::floating(123.456), "floating point `123.456`"},
        {serde::Unexpected::floating(-0.0), "floating point `-0.0`"},
        {serde::Unexpected::character(U'字'), "character `字`"},
        {serde::Unexpected::string("a\"b\n"), "string \"a\\\"b\\n\""},
        {serde::Unexpected::unit(), "unit value"},
        {serde::Unexpected::seq(), "sequence"},
        {serde::Unexpected::map(), "map"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.found.describe(), c.words);
}

TEST(SerdeMessages, Sentences) {
    EXPECT_EQ(serde::invalid_type(serde::Unexpected::string("x"), serde::expected::u32),
              "invalid type: string \"x\", expected u32");
    EXPECT_EQ(serde::invalid_value(serde::Unexpected::signed_integer(-1), serde::expected::u64),
              "invalid value: integer `-1`, expected u64");
    EXPECT_EQ(serde::invalid_length(3, serde::struct_with_elements("StoredPhrase", 5)),
              "invalid length 3, expected struct StoredPhrase with 5 elements");
    EXPECT_EQ(serde::missing_field("code"), "missing field `code`");
    EXPECT_EQ(serde::duplicate_field("code"), "duplicate field `code`");
    EXPECT_EQ(serde::unknown_variant("x", {}), "unknown variant `x`, there are no variants");
    EXPECT_EQ(serde::unknown_variant("x", {"a"}), "unknown variant `x`, expected `a`");
    EXPECT_EQ(serde::unknown_variant("x", {"a", "b"}), "unknown variant `x`, expected `a` or `b`");
    EXPECT_EQ(serde::unknown_variant("x", {"a", "b", "c"}), "unknown variant `x`, expected one of `a`, `b`, `c`");
    EXPECT_EQ(serde::untagged_no_match("OneOrMany"), "data did not match any variant of untagged enum OneOrMany");
}

TEST(DebugQuote, EscapesWhatCannotBeSeen) {
    EXPECT_EQ(debug_quote(std::string_view("中文 ok")), "\"中文 ok\"");
    EXPECT_EQ(debug_quote(std::string_view("\t\r\n\\")), "\"\\t\\r\\n\\\\\"");
    EXPECT_EQ(debug_quote(std::string_view("\x01\x7f")), "\"\\u{1}\\u{7f}\"");
    EXPECT_EQ(debug_quote(std::string_view("e\xcc\x81")), "\"e\\u{301}\"");
    EXPECT_EQ(debug_quote(std::string_view("\xff")), "\"\\x{ff}\"");
    EXPECT_EQ(debug_quote(std::string_view("\xe3\x80\x80")), "\"\\u{3000}\"");
    EXPECT_EQ(debug_quote(U'\''), "'\\''");
    EXPECT_EQ(debug_quote(U'"'), "'\"'");
}
