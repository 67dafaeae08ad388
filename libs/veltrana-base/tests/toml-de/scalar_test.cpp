/*
 * Checks the scalar readers and the skipping of ignored values against small documents parsed on
 * the spot. Each row of the main table wraps its literal as `v = ...`, parses it, and passes the
 * node to an instance of outcome, which flattens success and failure into one string to compare.
 * Parsing succeeds even for numbers too large to hold; the overflow comes out later, when a reader
 * or read_ignored meets the node. The last two tests walk whole trees with read_ignored, one of
 * them nested thousands of levels deep.
 */
#include "veltrana-base/toml/de.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

namespace toml = veltrana::base::toml;
namespace de = veltrana::base::toml::de;

namespace {

// Runs one reader on the value of `v` in a one-line document and tells the
// outcome as text: the value, or the error message (whose span must be the
// value's).
template <auto Reader>
std::string outcome(const toml::Node& node) {
    // The reader is a template argument, so each instance of outcome is a plain function with one
    // signature. That lets readers with different result types share the function pointer column
    // of the table.
    auto r = Reader(node);
    if (!r) {
        // A reader called directly knows the value but not the key it sits under, so its error
        // carries the span and an empty key list; keys are added by the record and map readers
        // around it.
        EXPECT_EQ(r.error().span(), node.span()) << r.error().message();
        EXPECT_TRUE(r.error().keys().empty());
        return r.error().message();
    }
    using T = std::decay_t<decltype(*r)>;
    if constexpr (std::is_same_v<T, char32_t>) {
        // A code point is printed as a number, with at least four hex digits: 字 gives U+5B57 and 😀
        // needs five, U+1F600.
        return fmt::format("U+{:04X}", static_cast<std::uint32_t>(*r));
    } else if constexpr (std::is_same_v<T, std::int8_t> || std::is_same_v<T, std::uint8_t>) {
        // The 8-bit integers are usually character types, so they are widened to int first to be
        // sure that 255 is printed as "255" and not as a character.
        return std::to_string(static_cast<int>(*r));
    } else {
        // Floating-point values take this branch too. A whole number is printed without a
        // fraction, so the integer -3 read as f64 is expected as "-3".
        return fmt::format("{}", *r);
    }
}

struct Case {
    const char* value;
    std::string (*read)(const toml::Node&);
    const char* expected;
};

TEST(TomlDeScalar, ReadsAndRefuses) {
    // "invalid type" means the wrong kind of value, "invalid value" the right kind outside the
    // range: for u8, 1.0 is the first and 256 the second. An integer up to 18446744073709551615
    // can still be shown, so 9223372036854775808 is merely out of range for i64, while
    // 18446744073709551616 is an overflow even for u64. Narrowing to f32 is not an error: 1e39
    // fits a double and becomes inf, but 1e400 does not fit and fails.
    const Case cases[] = {
        {"true", outcome<de::read_bool>, "true"},
        {"\"true\"", outcome<de::read_bool>, "invalid type: string \"true\", expected a boolean"},
        {"1", outcome<de::read_bool>, "invalid type: integer `1`, expected a boolean"},

        {"'C:\\x'", outcome<de::read_string>, "C:\\x"},
        {"\"a\\tb\"", outcome<de::read_str>, "a\tb"},
        {"5", outcome<de::read_string>, "invalid type: integer `5`, expected a string"},
        {"-5", outcome<de::read_string>, "invalid type: integer `-5`, expected a string"},
        {"1.5", outcome<de::read_string>, "invalid type: floating point `1.5`, expected a string"},
        {"false", outcome<de::read_string>, "invalid type: boolean `false`, expected a string"},
        {"1979-05-27", outcome<de::read_string>, "invalid type: datetime, expected a string"},
        {"[1]", outcome<de::read_string>, "invalid type: sequence, expected a string"},
        {"{ a = 1 }", outcome<de::read_string>, "invalid type: map, expected a string"},

        {"\"字\"", outcome<de::read_char>, "U+5B57"},
        {"\"😀\"", outcome<de::read_char>, "U+1F600"},
        {"\"ab\"", outcome<de::read_char>, "invalid value: string \"ab\", expected a character"},
        {"\"\"", outcome<de::read_char>, "invalid value: string \"\", expected a character"},
        {"1", outcome<de::read_char>, "invalid type: integer `1`, expected a character"},

        {"255", outcome<de::read_u8>, "255"},
        {"256", outcome<de::read_u8>, "invalid value: integer `256`, expected u8"},
        {"-1", outcome<de::read_u8>, "invalid value: integer `-1`, expected u8"},
        {"-0", outcome<de::read_u8>, "0"},
        {"1.0", outcome<de::read_u8>, "invalid type: floating point `1.0`, expected u8"},
        {"0xffff", outcome<de::read_u16>, "65535"},
        {"65536", outcome<de::read_u16>, "invalid value: integer `65536`, expected u16"},
        {"4294967295", outcome<de::read_u32>, "4294967295"},
        {"4294967296", outcome<de::read_u32>, "invalid value: integer `4294967296`, expected u32"},
        {"\"x\"", outcome<de::read_u32>, "invalid type: string \"x\", expected u32"},
        {"18446744073709551615", outcome<de::read_u64>, "18446744073709551615"},
        {"-1", outcome<de::read_u64>, "invalid value: integer `-1`, expected u64"},
        {"18446744073709551616", outcome<de::read_u64>, "integer number overflowed"},
        {"-1", outcome<de::read_usize>, "invalid value: integer `-1`, expected usize"},
        {"-128", outcome<de::read_i8>, "-128"},
        {"128", outcome<de::read_i8>, "invalid value: integer `128`, expected i8"},
        {"-129", outcome<de::read_i8>, "invalid value: integer `-129`, expected i8"},
        {"-32768", outcome<de::read_i16>, "-32768"},
        {"-2147483648", outcome<de::read_i32>, "-2147483648"},
        {"2147483648", outcome<de::read_i32>, "invalid value: integer `2147483648`, expected i32"},
        {"-9223372036854775808", outcome<de::read_i64>, "-9223372036854775808"},
        {"9223372036854775808", outcome<de::read_i64>, "invalid value: integer `9223372036854775808`, expected i64"},
        {"-9223372036854775809", outcome<de::read_i64>, "integer number overflowed"},
        {"0b101", outcome<de::read_i64>, "5"},

        {"1.5", outcome<de::read_f64>, "1.5"},
        {"-3", outcome<de::read_f64>, "-3"},
        {"-inf", outcome<de::read_f64>, "-inf"},
        {"1e400", outcome<de::read_f64>, "floating-point number overflowed"},
        {"99999999999999999999999", outcome<de::read_f64>, "integer number overflowed"},
        {"\"1.5\"", outcome<de::read_f64>, "invalid type: string \"1.5\", expected f64"},
        {"true", outcome<de::read_f64>, "invalid type: boolean `true`, expected f64"},
        {"0.5", outcome<de::read_f32>, "0.5"},
        {"1e39", outcome<de::read_f32>, "inf"},
        {"-1e39", outcome<de::read_f32>, "-inf"},
        {"1979-05-27T07:32:00Z", outcome<de::read_f32>, "invalid type: datetime, expected f32"},

        // An overflowed literal cannot be shown, so every reader says so.
        {"99999999999999999999999", outcome<de::read_string>, "integer number overflowed"},
        {"-1e999", outcome<de::read_bool>, "floating-point number overflowed"},
    };
    for (const auto& c : cases) {
        std::string text = std::string("v = ") + c.value;
        auto doc = toml::parse(text);
        ASSERT_TRUE(doc.ok()) << text << ": " << doc.error().to_string();
        const toml::Node* v = doc->root().find("v");
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(c.read(*v), c.expected) << text;
    }
}

TEST(TomlDeScalar, IgnoredValuesFailOnlyForOverflow) {
    struct IgnoreCase {
        const char* text;
        const char* expected;  // nullptr: accepted
    };
    // The second row holds two overflows. The one reported is 1e999, which comes first in the
    // document although it is nested deeper than the integer after it.
    const IgnoreCase cases[] = {
        {"v = [1, { a = [\"x\", 1979-05-27] }, 2.5]\n[v2.deep.deeper]\nw = true", nullptr},
        {"v = [1, { a = [2, 1e999] }, 99999999999999999999999]", "floating-point number overflowed"},
        {"[v.a.b]\nx = 1\ny = -99999999999999999999999", "integer number overflowed"},
    };
    for (const auto& c : cases) {
        auto doc = toml::parse(c.text);
        ASSERT_TRUE(doc.ok()) << c.text;
        auto st = de::read_ignored(doc->root());
        if (!c.expected) {
            EXPECT_TRUE(st.ok()) << c.text;
            // An accepted document has no error to look at, so the checks below are for failures.
            continue;
        }
        ASSERT_FALSE(st.ok()) << c.text;
        EXPECT_EQ(st.error().message(), c.expected);
        ASSERT_TRUE(st.error().span().has_value());
        const auto span = *st.error().span();
        // Both kinds of overflowing literal in the table contain "999", so one search shows that
        // the span covers the offending text.
        EXPECT_NE(doc->text().substr(span.start, span.size()).find("999"), std::string_view::npos);
    }
}

TEST(TomlDeScalar, DeepHeaderTablesDoNotExhaustTheStack) {
    std::string text = "[a";
    // Together with the first "a" this makes 20001 nested tables. Parsing, walking and destroying
    // the document all meet that depth, so one stack frame per level would be a risk in each of
    // them.
    for (int i = 0; i < 20000; ++i) text += ".a";
    text += "]\nx = 1e999\n";
    auto doc = toml::parse(text);
    ASSERT_TRUE(doc.ok());
    auto st = de::read_ignored(doc->root());
    ASSERT_FALSE(st.ok());
    // The overflow sits in the innermost table, so getting this message proves that the walk went
    // all the way down and did not stop early.
    EXPECT_EQ(st.error().message(), "floating-point number overflowed");
}

}  // namespace
