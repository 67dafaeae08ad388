/*
 * Checks how a phrase's code is built from the codes of its characters, and when none is given.
 * The first two tests go through code_of, which looks characters up in a small map; the last
 * passes a parsed code table to phrase_code instead.
 */
#include "veltrana-core/auto_phrase/phrase_code.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using veltrana::core::auto_phrase::phrase_code;

// Characters 一 to 十一 stand for consecutive code points with made-up codes.
const std::map<char32_t, std::string> codes = {
    {U'甲', "abcd"}, {U'乙', "efgh"}, {U'丙', "ijkl"}, {U'丁', "dxxx"}, {U'戊', "exxx"},
    {U'己', "f"}, {U'庚', "gxxx"}, {U'辛', "hxxx"}, {U'壬', "ixxx"}, {U'癸', "jxxx"}, {U'子', "kxxx"},
    {U'一', "a"}, {U'二', "b"}, {U'三', "c"}, {U'四', "d"}, {U'五', "e"},
};

std::optional<std::string> code_of(std::string_view word, bool allowed = true) {
    return phrase_code(allowed, [](char32_t c) -> std::optional<std::string_view> {
        auto found = codes.find(c);
        if (found == codes.end()) return std::nullopt;
        // The view points into the constant map, so it outlives the lookup.
        return std::string_view(found->second);
    }, word);
}

TEST(PhraseCode, ByCharacterCount) {
    // Two characters give two letters each, ab + ef; three give a + e + ij; from four up, the
    // first three and the last give one each.
    EXPECT_EQ(code_of("甲乙"), "abef");
    EXPECT_EQ(code_of("甲乙丙"), "aeij");
    EXPECT_EQ(code_of("一二三四五"), "abce");
    EXPECT_EQ(code_of("甲乙丙丁戊庚辛壬癸子"), "aeik");
}

TEST(PhraseCode, None) {
    EXPECT_FALSE(code_of(""));
    EXPECT_FALSE(code_of("甲"));
    EXPECT_FALSE(code_of("甲乙丙丁戊庚辛壬癸子甲"));
    EXPECT_FALSE(code_of("甲X"));
    // 己 has a one-letter code, too short for the two letters a two-character word takes from it.
    EXPECT_FALSE(code_of("己甲"));
    EXPECT_FALSE(code_of("甲乙", false));
    EXPECT_FALSE(code_of("甲乙丙", false));
}

TEST(PhraseCode, FromACodeTable) {
    auto table = veltrana::dictionary::code_table::CodeTable::parse_text("甲\tabcd\n乙\tefgh\n");
    ASSERT_TRUE(table.ok());
    EXPECT_EQ(phrase_code(true, *table, "甲乙"), "abef");
    EXPECT_FALSE(phrase_code(true, *table, "甲丙"));
}

}  // namespace
