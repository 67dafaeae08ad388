#include "veltrana-base/text/utf16.hpp"
#include "veltrana-base/text/utf8.hpp"

#include <gtest/gtest.h>
#include <unicode/ustring.h>

#include <random>
#include <ranges>
#include <vector>

namespace text = veltrana::base::text;
using namespace std::string_view_literals;

namespace {

std::string u8(std::u8string_view s) { return std::string(s.begin(), s.end()); }

}  // namespace

TEST(Utf8, LossyReplacesEachMaximalSubpart) {
    struct Case {
        std::string_view in;
        std::u8string_view out;
    };
    const Case cases[] = {
        {"Hello \xF0\x90\x80World"sv, u8"Hello \uFFFDWorld"},
        {"\xF4\x90\x80\x80"sv, u8"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"\xF5" "foo\xF5\x80" "bar"sv, u8"\uFFFDfoo\uFFFD\uFFFDbar"},
        {"\xF1" "foo\xF1\x80" "bar\xF1\x80\x80" "baz"sv, u8"\uFFFDfoo\uFFFDbar\uFFFDbaz"},
        {"\xF4" "foo\xF4\x80" "bar\xF4\xBF" "baz"sv, u8"\uFFFDfoo\uFFFDbar\uFFFD\uFFFDbaz"},
        {"\xF0\x80\x80\x80" "foo\xF0\x90\x80\x80" "bar"sv, u8"\uFFFD\uFFFD\uFFFD\uFFFDfoo\U00010000bar"},
        {"\xED\xA0\x80" "foo\xED\xBF\xBF" "bar"sv, u8"\uFFFD\uFFFD\uFFFDfoo\uFFFD\uFFFD\uFFFDbar"},
        {"\xC0\x80" "foo"sv, u8"\uFFFD\uFFFDfoo"},
        {"\xE0\x80\x80"sv, u8"\uFFFD\uFFFD\uFFFD"},
        {"ab\xE6\x97\xA5\xFF"sv, u8"ab日\uFFFD"},
        {"\xE2\x82"sv, u8"\uFFFD"},
        {"\xE2\x82\xE2\x82\xAC"sv, u8"\uFFFD€"},
        {"\x80\xBF"sv, u8"\uFFFD\uFFFD"},
        {"\xF8\x88\x80\x80\x80"sv, u8"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"plain ascii and 中文"sv, u8"plain ascii and 中文"},
        {""sv, u8""},
    };
    for (const auto& c : cases) EXPECT_EQ(text::from_utf8_lossy(c.in), u8(c.out)) << text::from_utf8_lossy(c.in);
}

// ICU's UTF-8 decoding follows the same maximal-subpart rule; random bytes
// weighted toward the edges of the ranges must come out the same.
TEST(Utf8, LossyAgreesWithIcu) {
    const unsigned char palette[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2,
                                     0xDF, 0xE0, 0xE1, 0xEC, 0xED, 0xEE, 0xEF, 0xF0, 0xF1, 0xF3, 0xF4, 0xF5, 0xFF};
    std::mt19937 rng(7);
    for (int round = 0; round < 20000; ++round) {
        std::string s;
        std::size_t n = rng() % 9;
        for (std::size_t i = 0; i < n; ++i) s += static_cast<char>(palette[rng() % std::size(palette)]);
        std::u16string units(s.size() + 1, u'\0');
        int32_t len = 0;
        UErrorCode status = U_ZERO_ERROR;
        u_strFromUTF8WithSub(units.data(), static_cast<int32_t>(units.size()), &len, s.data(),
                             static_cast<int32_t>(s.size()), 0xFFFD, nullptr, &status);
        ASSERT_TRUE(U_SUCCESS(status));
        units.resize(static_cast<std::size_t>(len));
        EXPECT_EQ(text::utf8_to_utf16(s), units) << text::from_utf8_lossy(s);
        EXPECT_EQ(text::count_scalars(s), static_cast<std::size_t>(u_countChar32(units.data(), len)));
    }
}

TEST(Utf8, ValidationReportsWhereAndHow) {
    struct Case {
        std::string_view in;
        std::size_t valid_up_to;
        std::optional<std::size_t> error_len;
    };
    const Case cases[] = {
        {"ab\xFF" "c"sv, 2, 1},
        {"ab\xE2\x82"sv, 2, std::nullopt},
        {"ab\xE2\x82" "c"sv, 2, 2},
        {"\xF4\x90"sv, 0, 1},
        {"\xF4"sv, 0, std::nullopt},
        {"\xF0\x9F\x98"sv, 0, std::nullopt},
        {"\xED\xA0\x80"sv, 0, 1},
        {"\xC0\xAF"sv, 0, 1},
        {"\xC1\xBF"sv, 0, 1},
        {"\xE0\x9F\xBF"sv, 0, 1},
        {"\xF0\x9F\x98\x80x\x80"sv, 5, 1},
        {"twenty ascii bytes..\xFF"sv, 20, 1},
        {"twenty ascii bytes..\xC3"sv, 20, std::nullopt},
        // Runs of Chinese, then a sequence cut short or broken.
        {"中文\xE4\xB8"sv, 6, std::nullopt},
        {"中文\xE4\xB8x"sv, 6, 2},
        {"中文\xE4x\xB8"sv, 6, 1},
        {"中文a\xED\xA0\x80"sv, 7, 1},
        {"中\xBF文"sv, 3, 1},
    };
    for (const auto& c : cases) {
        auto r = text::validate_utf8(c.in);
        ASSERT_FALSE(r.ok()) << text::from_utf8_lossy(c.in);
        EXPECT_EQ(r.error(), (text::Utf8Error{c.valid_up_to, c.error_len})) << text::from_utf8_lossy(c.in);
        EXPECT_EQ(text::valid_utf8_prefix(c.in), c.valid_up_to);
        EXPECT_FALSE(text::is_valid_utf8(c.in));
    }
    for (auto good : {""sv, "abc"sv, "\xF4\x8F\xBF\xBF"sv, "\xEF\xBF\xBF"sv, "\xED\x9F\xBF"sv, "\xEE\x80\x80"sv,
                      "\xC2\x80"sv, "\xE0\xA0\x80"sv, "\xF0\x90\x80\x80"sv, "混合 text 😀 here, long enough"sv,
                      "中文中文\xE0\xA0\x80中é文😀"sv}) {
        EXPECT_TRUE(text::validate_utf8(good).ok()) << good;
        EXPECT_EQ(text::valid_utf8_prefix(good), good.size());
    }
    EXPECT_EQ((text::Utf8Error{3, 1}).describe(), "invalid utf-8 sequence of 1 bytes from index 3");
    EXPECT_EQ((text::Utf8Error{3, std::nullopt}).describe(), "incomplete utf-8 byte sequence from index 3");
}

TEST(Utf8, EncodeAndDecodeEveryScalar) {
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (!text::is_scalar(c)) continue;
        std::string s = text::encode_utf8(c);
        ASSERT_EQ(s.size(), text::utf8_length(c));
        auto d = text::decode_utf8(s, 0);
        ASSERT_TRUE(d.valid);
        ASSERT_EQ(d.scalar, c);
        ASSERT_EQ(d.length, s.size());
    }
    // Values that are not scalars are written as U+FFFD, never as bad bytes.
    for (char32_t c : {char32_t{0xD800}, char32_t{0xDFFF}, char32_t{0x110000}, char32_t{0xFFFFFFFF}}) {
        EXPECT_EQ(text::encode_utf8(c), "\uFFFD");
        EXPECT_EQ(text::utf8_length(c), 3u);
    }
}

TEST(Utf8, DecodeAtPosition) {
    struct Case {
        std::string_view in;
        std::size_t pos;
        text::Decoded expected;
    };
    const Case cases[] = {
        {"aé"sv, 0, {U'a', 1, true}},
        {"aé"sv, 1, {U'é', 2, true}},
        {"中"sv, 0, {U'中', 3, true}},
        {"😀"sv, 0, {U'😀', 4, true}},
        {"\xFF"sv, 0, {U'\uFFFD', 1, false}},
        {"\xE4\xB8"sv, 0, {U'\uFFFD', 2, false}},
        {"中"sv, 1, {U'\uFFFD', 1, false}},
        {"ab"sv, 2, {0, 0, false}},
        {""sv, 0, {0, 0, false}},
    };
    for (const auto& c : cases) {
        auto d = text::decode_utf8(c.in, c.pos);
        EXPECT_EQ(d.scalar, c.expected.scalar) << c.in << " @" << c.pos;
        EXPECT_EQ(d.length, c.expected.length) << c.in << " @" << c.pos;
        EXPECT_EQ(d.valid, c.expected.valid) << c.in << " @" << c.pos;
    }
}

TEST(Utf8, IteratesScalarsWithOffsets) {
    static_assert(std::ranges::forward_range<text::Scalars>);
    static_assert(std::ranges::forward_range<text::ScalarIndices>);
    std::string_view s = "a中\xFF" "b😀";
    std::vector<char32_t> seen;
    for (char32_t c : text::scalars(s)) seen.push_back(c);
    EXPECT_EQ(seen, (std::vector<char32_t>{U'a', U'中', U'\uFFFD', U'b', U'😀'}));

    std::vector<text::ScalarAt> at(text::scalar_indices(s).begin(), text::scalar_indices(s).end());
    EXPECT_EQ(at, (std::vector<text::ScalarAt>{
                      {0, 1, U'a'}, {1, 3, U'中'}, {4, 1, U'\uFFFD'}, {5, 1, U'b'}, {6, 4, U'😀'}}));

    auto it = text::scalars(s).begin();
    ++it;
    ++it;
    EXPECT_EQ(it.offset(), 4u);
    EXPECT_FALSE(it.valid());
    EXPECT_EQ(text::scalars("").begin(), text::scalars("").end());
}

TEST(Utf8, CountsAndSingleScalars) {
    struct Case {
        std::string_view in;
        std::size_t count;
        std::optional<char32_t> single;
    };
    const Case cases[] = {
        {""sv, 0, std::nullopt},
        {"a"sv, 1, U'a'},
        {"中"sv, 1, U'中'},
        {"中文"sv, 2, std::nullopt},
        {"\xFF"sv, 1, std::nullopt},
        {"\xF0\x90\x80"sv, 1, std::nullopt},
        {"a very long ascii run 0123456789"sv, 32, std::nullopt},
        {"\xF4\x90\x80\x80"sv, 4, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(text::count_scalars(c.in), c.count) << c.in;
        EXPECT_EQ(text::single_scalar(c.in), c.single) << c.in;
    }
}

TEST(Utf16, ConvertsBothWays) {
    struct Case {
        std::string_view utf8;
        std::u16string_view utf16;
    };
    const Case cases[] = {
        {""sv, u""},
        {"abc"sv, u"abc"},
        {"中文"sv, u"中文"},
        {"a😀b"sv, u"a😀b"},
        {"\U0010FFFF"sv, u"\U0010FFFF"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(text::utf8_to_utf16(c.utf8), c.utf16);
        EXPECT_EQ(text::utf16_to_utf8(c.utf16), c.utf8);
        EXPECT_EQ(*text::utf8_to_utf16_strict(c.utf8), c.utf16);
        EXPECT_EQ(*text::utf16_to_utf8_strict(c.utf16), c.utf8);
    }
}

TEST(Utf16, LoneSurrogates) {
    struct Case {
        std::u16string in;
        std::u8string_view lossy;
        std::size_t position;
    };
    const Case cases[] = {
        {std::u16string{u'a', 0xD800, u'b'}, u8"a\uFFFDb", 1},
        {std::u16string{0xDC00}, u8"\uFFFD", 0},
        {std::u16string{u'x', 0xD83D}, u8"x\uFFFD", 1},
        {std::u16string{0xDE00, 0xD83D}, u8"\uFFFD\uFFFD", 0},
        {std::u16string{0xD83D, 0xD83D, 0xDE00}, u8"\uFFFD😀", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(text::utf16_to_utf8(c.in), u8(c.lossy));
        auto strict = text::utf16_to_utf8_strict(c.in);
        ASSERT_FALSE(strict.ok());
        EXPECT_EQ(strict.error().position, c.position);
    }
    EXPECT_EQ(text::Utf16Error{3}.describe(), "unpaired surrogate found at index 3");
    auto bad = text::utf8_to_utf16_strict("ok\xFF");
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error().valid_up_to, 2u);
    EXPECT_EQ(text::utf8_to_utf16("ok\xFF"), u"ok\uFFFD");
}
