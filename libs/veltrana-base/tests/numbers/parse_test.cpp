/*
 * Checks the parsing of integers and floats from text, by tables whose rows hold a text, the value
 * or error it must give, and whether a leading plus is allowed. check_ints and check_floats both
 * hand their rows to check, which runs the parser on each and compares the outcome. Floats are
 * compared by bits, so the sign of zero and the last digit of rounding count.
 */
#include "veltrana-base/numbers/parse.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>

namespace numbers = veltrana::base::numbers;
using numbers::ParseFloatError;
using numbers::ParseIntError;
using numbers::PlusSign;
using veltrana::base::Result;

namespace {

// One expectation: a value, or an error.
// One row: a text, what parsing it must give, and whether "+" is allowed.
template <class T, class E>
struct Case {
    // The constructors are implicit so that a row can hold a bare value or a bare error code. The
    // type written there picks the constructor, so exactly one of the two optionals is set.
    struct Expect {
        Expect(T v) : value(v) {}
        Expect(E e) : error(e) {}
        std::optional<T> value;
        std::optional<E> error;
    };
    std::string_view text;
    Expect expected;
    // A row without a third entry refuses the plus sign, so only rows about that sign need to
    // mention it.
    PlusSign plus = PlusSign::Rejected;
};

// Same bits for floats: tells -0.0 from 0.0 and compares NaNs by sign.
template <class T>
bool same(T a, T b) {
    // The float branch is compiled only for floating-point types; integers have no NaN or signed
    // zero and need just ==.
    if constexpr (std::is_floating_point_v<T>) {
        if (std::isnan(a) || std::isnan(b))
            return std::isnan(a) && std::isnan(b) && std::signbit(a) == std::signbit(b);
        return std::memcmp(&a, &b, sizeof a) == 0;
    } else {
        return a == b;
    }
}

// T and E are given by the callers. A row with the wrong kind of outcome ends its table, because
// ASSERT returns from this function; a wrong value or error code is noted and the next row still
// runs.
template <class T, class E, class Parse>
void check(Parse parse, std::initializer_list<Case<T, E>> cases) {
    for (const auto& c : cases) {
        auto r = parse(c.text, c.plus);
        if (c.expected.value) {
            ASSERT_TRUE(r.ok()) << c.text << ": " << numbers::describe(r.error());
            // The unary plus turns 8-bit integers into int, so that they print as numbers and not
            // as characters.
            EXPECT_TRUE(same(*r, *c.expected.value)) << c.text << " gave " << +*r;
        } else {
            // The value is only read for the message when the assertion fails, that is, when there
            // is one.
            ASSERT_FALSE(r.ok()) << c.text << " gave " << +*r;
            EXPECT_EQ(r.error(), *c.expected.error) << c.text << ": " << numbers::describe(r.error());
        }
    }
}

template <class T>
void check_ints(std::initializer_list<Case<T, ParseIntError>> cases) {
    check<T, ParseIntError>(numbers::parse_int<T>, cases);
}

template <class F>
void check_floats(Result<F, ParseFloatError> (*parse)(std::string_view, PlusSign),
                  std::initializer_list<Case<F, ParseFloatError>> cases) {
    check<F, ParseFloatError>(parse, cases);
}

constexpr auto allowed = PlusSign::Allowed;
constexpr auto invalid = ParseIntError::InvalidDigit;
constexpr auto too_large = ParseIntError::PosOverflow;
constexpr auto too_small = ParseIntError::NegOverflow;
constexpr auto empty = ParseIntError::Empty;

}  // namespace

TEST(ParseInt, Unsigned) {
    // Text is judged from left to right and the first problem wins: "99999x" passes 255 before the
    // x is reached, while "2x9999" meets the x first. An unsigned type refuses a minus sign even
    // in front of zero. A sign with no digits after it is an invalid digit, not an empty text.
    check_ints<std::uint8_t>({
        {"0", 0},
        {"255", 255},
        {"00012", 12},
        {"256", too_large},
        {"", empty},
        {"+1", invalid},
        {"+1", 1, allowed},
        {"+", invalid},
        {"+", invalid, allowed},
        {"-", invalid},
        {"-0", invalid},
        {"-1", invalid},
        {" 1", invalid},
        {"1 ", invalid},
        {"1_0", invalid},
        {"0x10", invalid},
        {"\xd9\xa3", invalid},  // Arabic-Indic three
        {"99999x", too_large},  // the overflow comes first
        {"2x9999", invalid},
        {"++1", invalid, allowed},
    });
    check_ints<std::uint16_t>({{"65535", 65535}, {"65536", too_large}});
    check_ints<std::uint32_t>({{"4294967295", 4294967295u}, {"4294967296", too_large}, {"+7", 7, allowed}});
    // Leading zeros do not count towards overflow, so the limit is on the value and not on the
    // number of digits.
    check_ints<std::uint64_t>({
        {"18446744073709551615", std::numeric_limits<std::uint64_t>::max()},
        {"000000000000000000000018446744073709551615", std::numeric_limits<std::uint64_t>::max()},
        {"18446744073709551616", too_large},
        {"99999999999999999999999999", too_large},
    });
}

TEST(ParseInt, Signed) {
    // The lowest value has no positive counterpart: 128 does not fit where -128 does. A parser
    // that reads the digits as positive and negates at the end would refuse it. Allowing a plus
    // still permits just one sign.
    check_ints<std::int8_t>({
        {"-128", -128},
        {"127", 127},
        {"-0", 0},
        {"128", too_large},
        {"-129", too_small},
        {"-", invalid},
        {"--1", invalid},
        {"+-1", invalid, allowed},
        {"-+1", invalid, allowed},
        {"+127", invalid},
        {"+127", 127, allowed},
        {"", empty},
    });
    check_ints<std::int16_t>({{"-32768", -32768}, {"32767", 32767}, {"32768", too_large}, {"-32769", too_small}});
    check_ints<std::int32_t>({{"-2147483648", std::numeric_limits<std::int32_t>::min()},
                              {"2147483648", too_large},
                              {"-2147483649", too_small}});
    // In the last row the overflow is again met before the stray character.
    check_ints<std::int64_t>({
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
        {"9223372036854775808", too_large},
        {"-9223372036854775809", too_small},
        {"-99999999999999999999x", too_small},
    });
}

// Pins the exact wording, so any change to these texts has to be made here too.
TEST(ParseInt, Wording) {
    EXPECT_EQ(numbers::describe(ParseIntError::Empty), "cannot parse integer from empty string");
    EXPECT_EQ(numbers::describe(ParseIntError::InvalidDigit), "invalid digit found in string");
    EXPECT_EQ(numbers::describe(ParseIntError::PosOverflow), "number too large to fit in target type");
    EXPECT_EQ(numbers::describe(ParseIntError::NegOverflow), "number too small to fit in target type");
    EXPECT_EQ(numbers::describe(ParseFloatError::Empty), "cannot parse float from empty string");
    EXPECT_EQ(numbers::describe(ParseFloatError::Invalid), "invalid float literal");
}

namespace {

constexpr auto bad_float = ParseFloatError::Invalid;
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double qnan = std::numeric_limits<double>::quiet_NaN();

}  // namespace

TEST(ParseFloat, Double) {
    // A number out of range is not an error: it becomes infinity or zero and keeps its sign, and a
    // zero stays zero whatever its exponent. At least one digit is needed before or after the
    // point, and an exponent mark needs digits of its own. 9007199254740993 is 2^53 + 1, halfway
    // between two doubles, and goes to the even one. The last two rows differ only in their final
    // digit, so the digits cannot be cut short before rounding.
    check_floats<double>(numbers::parse_f64, {
        {"1", 1.0},
        {"1.", 1.0},
        {".5", 0.5},
        {"0.1", 0.1},
        {"1e5", 1e5},
        {"1E-5", 1e-5},
        {"1e+5", 1e5},
        {"-2.5e-3", -2.5e-3},
        {"-0", -0.0},
        {"0e99999999999", 0.0},
        {"inf", inf},
        {"INF", inf},
        {"Infinity", inf},
        {"-inf", -inf},
        {"nan", qnan},
        {"NaN", qnan},
        {"-nan", -qnan},
        {"+1", bad_float},
        {"+1", 1.0, PlusSign::Allowed},
        {"+inf", inf, PlusSign::Allowed},
        {"+", bad_float, PlusSign::Allowed},
        {"-", bad_float},
        {"", ParseFloatError::Empty},
        {".", bad_float},
        {"e5", bad_float},
        {".e5", bad_float},
        {"1e", bad_float},
        {"1e+", bad_float},
        {"0x10", bad_float},
        {"nan(1)", bad_float},
        {"infinit", bad_float},
        {"infinityy", bad_float},
        {" 1", bad_float},
        {"1 ", bad_float},
        {"1.5.2", bad_float},
        {"1_000", bad_float},
        {"--1", bad_float},
        {"1e400", inf},
        {"-1e400", -inf},
        {"1e99999999999999999999999", inf},
        {"1e-400", 0.0},
        {"-1e-400", -0.0},
        {"0.000000000000000000000000000001e-300", 0.0},
        {"1.7976931348623157e308", std::numeric_limits<double>::max()},
        {"1.7976931348623159e308", inf},
        {"4.9e-324", std::numeric_limits<double>::denorm_min()},
        {"2.2250738585072011e-308", 2.2250738585072011e-308},
        {"9007199254740993", 9007199254740992.0},
        // Exactly halfway between 1 and the next double: ties go to even.
        {"1.00000000000000011102230246251565404236316680908203125", 1.0},
        {"1.00000000000000011102230246251565404236316680908203126", std::nextafter(1.0, 2.0)},
    });
}

TEST(ParseFloat, Single) {
    constexpr float finf = std::numeric_limits<float>::infinity();
    // 16777217 is 2^24 + 1, a tie that goes to the even neighbour. 1e-46 is less than half the
    // smallest float and becomes zero, while 1e-45 is more than half and rounds up to it.
    check_floats<float>(numbers::parse_f32, {
        {"0.1", 0.1f},
        {"16777217", 16777216.0f},
        {"3.4028235e38", std::numeric_limits<float>::max()},
        {"3.4028236e38", finf},
        {"-1e39", -finf},
        {"1e-46", 0.0f},
        {"1e-45", std::numeric_limits<float>::denorm_min()},
        {"-Infinity", -finf},
        // Just above halfway between 1 and the next float; through a double it
        // would land on the halfway point and round down.
        {"1.00000005960464477539062500001", std::nextafter(1.0f, 2.0f)},
        {"x", bad_float},
    });
}
