/*
 * Checks 128-bit unsigned arithmetic and the two calculators that use it, base conversion and
 * fixed-width bit expressions. base::candidates reads a signed number and writes its digits in
 * another base. bitwise::evaluate returns bits in a U128, and decimal_text, hex_text and
 * binary_text read those bits at a given width, so signedness matters for the decimal form but not
 * for the other two. Input that cannot be used shows up as an empty list or nullopt.
 */
#include "veltrana-core/shortcut/base.hpp"
#include "veltrana-core/shortcut/bitwise.hpp"
#include "veltrana-core/shortcut/u128.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace veltrana::core::shortcut {
namespace {

using Texts = std::vector<std::string>;

std::string repeat(std::string_view piece, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += piece;
    return out;
}

#if defined(__SIZEOF_INT128__)
// The two-word form must compute exactly what the native type does.
TEST(U128, PortableFormMatchesNative) {
    using Portable = BasicU128<false>;
    using Native = BasicU128<true>;
    // Pairs of high and low word, chosen to carry, borrow and wrap: {0, ~0} + {0, 1} carries into
    // the high word and gives {1, 0}. The loops pair each value with every other and with itself.
    const std::pair<std::uint64_t, std::uint64_t> words[] = {
        {0, 0}, {0, 1}, {0, 7}, {0, ~0ull}, {1, 0}, {0x8000000000000000ull, 0}, {~0ull, ~0ull},
        {0x123456789abcdef0ull, 0x0fedcba987654321ull}, {0x8000000000000000ull, 1}, {3, 0xffffffff00000000ull},
    };
    // The two forms are different types, so they are compared word by word.
    auto same = [](Portable p, Native n) { return p.high() == n.high() && p.low() == n.low(); };
    for (auto [ah, al] : words) {
        for (auto [bh, bl] : words) {
            const Portable pa = Portable::from_words(ah, al), pb = Portable::from_words(bh, bl);
            const Native na = Native::from_words(ah, al), nb = Native::from_words(bh, bl);
            SCOPED_TRACE(testing::Message() << std::hex << ah << ":" << al << " " << bh << ":" << bl);
            EXPECT_TRUE(same(pa + pb, na + nb));
            EXPECT_TRUE(same(pa - pb, na - nb));
            EXPECT_TRUE(same(pa * pb, na * nb));
            EXPECT_TRUE(same(-pa, -na));
            EXPECT_EQ(pa < pb, na < nb);
            // A zero divisor is left to the next test, which fixes what U128 gives for it.
            if (!pb.is_zero()) {
                auto [pq, pr] = Portable::divmod(pa, pb);
                auto [nq, nr] = Native::divmod(na, nb);
                EXPECT_TRUE(same(pq, nq));
                EXPECT_TRUE(same(pr, nr));
            }
        }
        // 63, 64 and 65 lie around the word boundary, where bits cross from one half to the other.
        // Shifting a native integer by its full width or more is undefined in C++, so at 128 and
        // 200 the class must settle the result itself.
        for (unsigned n : {0u, 1u, 63u, 64u, 65u, 127u, 128u, 200u}) {
            EXPECT_TRUE(same(Portable::from_words(ah, al) << n, Native::from_words(ah, al) << n)) << n;
            EXPECT_TRUE(same(Portable::from_words(ah, al) >> n, Native::from_words(ah, al) >> n)) << n;
        }
    }
}
#endif

TEST(U128, ZeroDivisorAndFullMaskAreDefined) {
    // Division by zero gives quotient 0 and leaves the dividend as the remainder, so callers that
    // want an error must test the divisor first.
    auto [q, r] = U128::divmod(U128{5}, U128{});
    EXPECT_TRUE(q.is_zero());
    EXPECT_EQ(r, U128{5});
    // A mask of all 128 bits is the edge case, since the usual way, 1 << n minus 1, would shift by
    // the whole width.
    EXPECT_EQ(low_mask(128), U128::max());
    EXPECT_EQ(low_mask(8), U128{0xff});
    EXPECT_TRUE(low_mask(0).is_zero());
}

TEST(Radix, DigitsOfAnyBase) {
    // Zero must still give one digit, although a loop that divides until nothing is left would
    // give none. Base 1 has no usable digits and gives an empty string.
    EXPECT_EQ(base::to_radix(U128{}, 2), "0");
    EXPECT_EQ(base::to_radix(U128{255}, 16), "ff");
    EXPECT_EQ(base::to_radix(U128{35}, 36), "z");
    EXPECT_EQ(base::to_radix(U128::max(), 2), repeat("1", 128));
    EXPECT_EQ(base::to_radix(U128::max(), 10), "340282366920938463463374607431768211455");
    EXPECT_EQ(base::to_radix(U128{10}, 1), "");
}

// Blanks around the parts and one trailing separator are accepted here, and the equation shows the
// trimmed number. The prefix goes before the sign, so -255 in base 16 is "0x-ff". Negative zero
// loses its sign.
TEST(BaseMode, Conversions) {
    // The magnitude 2^127 without a sign; the cases put '-' in front where they need it.
    const std::string min = "170141183460469231731687303715884105728";
    struct Case {
        std::string rest;
        Texts out;
    };
    const Case cases[] = {
        {"255;16", {"ff", "255(10) = ff(16)", "0xff"}},
        {"0xFF;2", {"11111111", "0xFF(16) = 11111111(2)", "0b11111111"}},
        {"-10;36", {"-a", "-10(10) = -a(36)"}},
        {"0b101;10", {"5", "0b101(2) = 5(10)"}},
        {" 255 ; 8 ", {"377", "255(10) = 377(8)", "0o377"}},
        {"255；+16；", {"ff", "255(10) = ff(16)", "0xff"}},
        {"0x-ff;16", {"-ff", "0x-ff(16) = -ff(16)", "0x-ff"}},
        {"-0x-ff;16", {"ff", "-0x-ff(16) = ff(16)", "0xff"}},
        {"-0;2", {"0", "-0(10) = 0(2)", "0b0"}},
        {"0o17;10", {"15", "0o17(8) = 15(10)"}},
        {"170141183460469231731687303715884105727;16",
         {"7" + repeat("f", 31), "170141183460469231731687303715884105727(10) = 7" + repeat("f", 31) + "(16)",
          "0x7" + repeat("f", 31)}},
        // The leading '-' is taken off before the digits are read, so the
        // most negative value is reachable only with the sign after a prefix.
        {"-" + min + ";16", {}},
        {"0x-8" + repeat("0", 31) + ";16",
         {"-8" + repeat("0", 31), "0x-8" + repeat("0", 31) + "(16) = -8" + repeat("0", 31) + "(16)",
          "0x-8" + repeat("0", 31)}},
        {min + ";16", {}},                                  // past the signed range
        {"-0x-8" + repeat("0", 31) + ";16", {}},           // negating the most negative value
        {"ff;10", {}},
        {"0b102;10", {}},
        {"10;1", {}},
        {"10;37", {}},
        {"10;-2", {}},
        {"1;2;3", {}},
        {"1", {}},
        {"0x;16", {}},
        {"-;10", {}},
        {"+;10", {}},
        {"0x+;16", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(base::candidates(c.rest), c.out) << c.rest;
}

// The same bits read in two ways: 0xFFFF in 16 bits is -1 signed and 65535 unsigned, with equal
// hex and binary texts. A shift count must be below the width, so in 8 bits 1<<7 sets the sign bit
// and gives -128, while 1<<8 gives no list.
TEST(BitMode, CandidateLists) {
    struct Case {
        std::string rest;
        std::uint32_t width;
        bool is_signed;
        Texts out;
    };
    const Case cases[] = {
        {"-1", 8, true, {"-1", "0xff", "0b11111111"}},
        {"1<<4", 64, false, {"16", "1<<4=16", "0x0000000000000010", "0b10000", "十六", "壹拾陆"}},
        {"0xFFFF", 16, true, {"-1", "0xFFFF=-1", "0xffff", "0b1111111111111111"}},
        {"0xFFFF", 16, false,
         {"65535", "0xFFFF=65535", "0xffff", "0b1111111111111111", "六万五千五百三十五", "陆万伍仟伍佰叁拾伍"}},
        {"1<<7", 8, true, {"-128", "1<<7=-128", "0x80", "0b10000000"}},
        {"0", 8, false, {"0", "0x00", "0b0", "零", "零"}},
        {"1<<8", 8, true, {}},
        {"0x", 64, true, {}},
        {"5/0", 64, true, {}},
        {"5%0", 64, true, {}},
        {"1 2", 64, true, {}},
        {"", 64, true, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(bitwise::candidates(c.rest, c.width, c.is_signed), c.out) << c.rest;
}

TEST(BitMode, Values) {
    const std::string min64 = "-9223372036854775808";
    // Both constants include their '-', unlike min in the test above, so "-" + min128 begins with
    // two signs.
    const std::string min128 = "-170141183460469231731687303715884105728";
    struct Case {
        std::string expression;
        std::uint32_t width;
        bool is_signed;
        std::optional<std::string> decimal;
    };
    // Sums bind tighter than shifts, so 1<<2+1 is 1<<3 = 8, and '&' goes before '|': 6&3|8 is 2|8
    // = 10. Here '^' is exclusive or. Literals wrap to the width, 300 becoming 300 - 256 = 44, but
    // must fit in 128 bits first. Signed right shift copies the sign, and division rounds towards
    // zero: -7/2 = -3 with remainder -1. In "0xffand0x0f" the 'a' of the operator is also a hex
    // digit, so the number must end before it.
    const Case cases[] = {
        {"~0", 32, true, "-1"},
        {"~0", 32, false, "4294967295"},
        {"~0", 128, true, "-1"},
        {"~0", 128, false, "340282366920938463463374607431768211455"},
        {"1_000", 64, true, "1000"},
        {"300", 8, true, "44"},
        {"-128>>1", 8, true, "-64"},
        {"128>>1", 8, false, "64"},
        {"0x80000000000000000000000000000000>>127", 128, true, "-1"},
        {"-8/2", 8, true, "-4"},
        {"-7%2", 8, true, "-1"},
        {"7%-2", 8, true, "1"},
        {"-7/2", 8, true, "-3"},
        {"250/3", 8, false, "83"},
        {"1<<2+1", 64, true, "8"},
        {"0xffand0x0f", 64, true, "15"},
        {"1 or 2", 64, true, "3"},
        {"6 xor 3", 64, true, "5"},
        {"6^3", 64, true, "5"},
        {"6&3|8", 64, true, "10"},
        {"not 0", 8, false, "255"},
        {"1 shl 3 shr 1", 64, true, "4"},
        {"2*(3+4)", 64, true, "14"},
        {" 1\u3000+\t2 ", 64, true, "3"},
        {"0b1010 + 0o17", 64, true, "25"},
        {"255+1", 8, false, "0"},
        {"0-1", 64, false, "18446744073709551615"},
        // The most negative value: division by -1 wraps to itself, the
        // remainder is 0, and negation leaves it unchanged.
        {"-128/-1", 8, true, "-128"},
        {"-128%-1", 8, true, "0"},
        {"--128", 8, true, "-128"},
        {"-(-128)", 8, true, "-128"},
        {min64 + "/-1", 64, true, min64},
        {min64 + "%-1", 64, true, "0"},
        {min128 + "/-1", 128, true, min128},
        {min128 + "%-1", 128, true, "0"},
        {"-" + min128, 128, true, min128},
        {"340282366920938463463374607431768211455", 128, false, "340282366920938463463374607431768211455"},
        {"340282366920938463463374607431768211456", 128, false, std::nullopt},
        {"1<<128", 128, false, std::nullopt},
        {"1<<-1", 64, true, std::nullopt},
        {"0b2", 64, true, std::nullopt},
        {"band", 64, true, std::nullopt},
        {"(1", 64, true, std::nullopt},
        {"1 &", 64, true, std::nullopt},
        {"AND 1", 64, true, std::nullopt},
    };
    for (const auto& c : cases) {
        auto value = bitwise::evaluate(c.expression, c.width, c.is_signed);
        // Stays empty when evaluation fails, so a refusal compares equal to the nullopt in the
        // table.
        std::optional<std::string> shown;
        if (value) shown = bitwise::decimal_text(c.width, c.is_signed, *value);
        EXPECT_EQ(shown, c.decimal) << c.expression << " in " << c.width << (c.is_signed ? "" : "u");
    }
}

// Signs and brackets nest, and without a limit 100000 of them could exhaust the stack of a
// recursive parser. Twenty levels must still work. The last case does not nest at all, so its 1 +
// 2 * 256 = 513 characters are refused for length.
TEST(BitMode, DepthAndLengthAreCapped) {
    EXPECT_EQ(bitwise::evaluate(repeat("~", 20) + "0", 8, true).has_value(), true);
    EXPECT_EQ(bitwise::evaluate(repeat("~", 400) + "0", 8, true), std::nullopt);
    EXPECT_EQ(bitwise::evaluate(repeat("-", 400) + "1", 8, true), std::nullopt);
    EXPECT_EQ(bitwise::evaluate(repeat("(", 200) + "1" + repeat(")", 200), 8, true), std::nullopt);
    EXPECT_EQ(bitwise::evaluate(repeat("~", 100000), 8, true), std::nullopt);
    EXPECT_EQ(bitwise::evaluate(repeat("(", 100000), 8, true), std::nullopt);
    EXPECT_EQ(bitwise::evaluate("1" + repeat("+1", 256), 64, true), std::nullopt);
}

TEST(BitMode, Texts) {
    EXPECT_EQ(bitwise::hex_text(128, U128::max()), "0x" + repeat("f", 32));
    // Bits above the width are dropped before the text is made: 0x1ff keeps 0xff. In the same way
    // 0x180 below keeps 0x80, which is -128 in 8 signed bits.
    EXPECT_EQ(bitwise::hex_text(8, U128{0x1ff}), "0xff");
    EXPECT_EQ(bitwise::binary_text(8, U128{0}), "0b0");
    EXPECT_EQ(bitwise::decimal_text(8, true, U128{0x7f}), "127");
    EXPECT_EQ(bitwise::decimal_text(8, true, U128{0x180}), "-128");
}

}  // namespace
}  // namespace veltrana::core::shortcut
