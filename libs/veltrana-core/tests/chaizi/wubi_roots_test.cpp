/*
 * Reads a tab-separated table of key glyphs from a fixture file, parses it into a chart of three
 * keyboard rows, and checks keys, glyphs, regions and logged rows. The tests share one cached copy
 * of the text, but each parses its own chart and looks keys up in it by letter. The keyboard's
 * shape does not depend on the text: damaged input costs glyphs, never keys.
 */
#include "veltrana-core/wubi_roots/chart.hpp"

#include "veltrana-base/log/capture.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using namespace veltrana::core::wubi_roots;

// Read once, on first use. Binary mode keeps tabs and line ends byte for byte. A file that cannot
// be opened gives an empty string, so the tests that expect glyphs fail instead of stopping here.
const std::string& fixture_text() {
    static const std::string text = [] {
        std::ifstream in(std::filesystem::path(VELTRANA_TEST_DIR) / glyph_file, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }();
    return text;
}

// The result points into the chart, so the chart must be a named object that outlives it, not a
// temporary. A letter on no row gives a shared default key, which a test cannot tell from a key
// without glyphs.
const Key& key(const Chart& chart, char letter) {
    for (const auto& row : chart.rows) {
        for (const Key& k : row) {
            if (k.letter == static_cast<char32_t>(letter)) return k;
        }
    }
    static const Key none;
    return none;
}

TEST(WubiRoots, ChartFollowsTheKeyboard) {
    Chart chart = parse_glyph_table(fixture_text());
    ASSERT_EQ(chart.rows[0].size(), 10u);
    ASSERT_EQ(chart.rows[1].size(), 9u);
    ASSERT_EQ(chart.rows[2].size(), 7u);
    std::string order;
    for (const auto& row : chart.rows) {
        for (const Key& k : row) order.push_back(static_cast<char>(k.letter));
    }
    EXPECT_EQ(order, "QWERTYUIOPASDFGHJKLZXCVBNM");
    // The order check above has found Z on the chart, so this is its real, empty key and not the
    // fallback.
    const Key& z = key(chart, 'Z');
    EXPECT_TRUE(z.glyphs.empty());
    EXPECT_EQ(z.zone, std::nullopt);
}

TEST(WubiRoots, GlyphsAndRegions) {
    Chart chart = parse_glyph_table(fixture_text());
    const Key& q = key(chart, 'Q');
    ASSERT_EQ(q.glyphs.size(), 4u);
    EXPECT_EQ(q.zone, 35);
    EXPECT_EQ(q.glyphs[0].root, "金");
    EXPECT_EQ(q.glyphs[0].path, "M100 100L900 100L900 900Z");
    EXPECT_EQ(q.glyphs[0].region, std::nullopt);
    // The extra parentheses are needed: the macro would otherwise split its arguments at the
    // commas inside the braces.
    EXPECT_EQ(q.glyphs[1].region, (Region{0, 0, 1000, 880}));
    EXPECT_EQ(q.glyphs[2].region, std::nullopt);  // three numbers
    EXPECT_EQ(q.glyphs[3].region, std::nullopt);  // four words, one no number
}

TEST(WubiRoots, RowRules) {
    Chart chart = parse_glyph_table(fixture_text());
    // Rows of 8 and 6 columns and a row without key are skipped.
    ASSERT_EQ(key(chart, 'W').glyphs.size(), 1u);
    EXPECT_EQ(key(chart, 'W').zone, 34);
    // The first row of a key decides its zone, even when it is no number.
    EXPECT_EQ(key(chart, 'E').glyphs.size(), 2u);
    EXPECT_EQ(key(chart, 'E').zone, std::nullopt);
    EXPECT_EQ(key(chart, 'G').zone, 11);           // a leading + is accepted
    EXPECT_EQ(key(chart, 'A').zone, std::nullopt);  // above 255
    // The key is the first character of its column; lower-case keys are on no row.
    EXPECT_EQ(key(chart, 'X').zone, 55);
    EXPECT_EQ(key(chart, 'Q').glyphs.size(), 4u);
}

TEST(WubiRoots, EmptyTextGivesEmptyKeys) {
    Chart chart = parse_glyph_table("");
    for (const auto& row : chart.rows) {
        for (const Key& k : row) EXPECT_TRUE(k.glyphs.empty());
    }
}

TEST(WubiRoots, GarbledTextKeepsTheKeyboard) {
    veltrana::base::log::ScopedCapture capture(veltrana::base::log::ScopedCapture::Others::Mute);
    std::string garbled = fixture_text();
    // Damages bytes 5, 36, 67 and so on. A tab hit this way (0x09) turns into S (0x53) and a line
    // feed (0x0A) into P (0x50), so columns and rows can run together.
    for (std::size_t i = 5; i < garbled.size(); i += 31) garbled[i] = static_cast<char>(garbled[i] ^ 0x5A);
    // The length 14 is given because the string holds zero bytes; without it, construction would
    // stop at the first one.
    garbled += "\xff\t\t\t\t\t\t\t\n\t\t\t\t\t\t\n" + std::string("\0\t\0\t\0\t\0\t\0\t\0\t\0\n", 14);
    // Seven columns, so the column count does not rule the row out: the zone number overflows 64
    // bits and the region has a 20000-digit number and an exponent beyond double.
    garbled += "Q\t99999999999999999999\t金\t金\t" + std::string(20000, '9') + " -1 1e999 x\t\tM\n";
    const Chart chart = parse_glyph_table(garbled);
    ASSERT_EQ(chart.rows[0].size(), 10u);
    ASSERT_EQ(chart.rows[1].size(), 9u);
    ASSERT_EQ(chart.rows[2].size(), 7u);
}

TEST(WubiRoots, SkippedRowsAreReported) {
    // Must exist before the parse, since it can only collect what is logged during its lifetime.
    veltrana::base::log::ScopedCapture capture(veltrana::base::log::ScopedCapture::Others::Mute);
    parse_glyph_table(fixture_text());
    EXPECT_THAT(capture.lines(), testing::Contains(testing::HasSubstr("line=9")));
    EXPECT_THAT(capture.lines(), testing::Contains(testing::HasSubstr("line=11")));
}

}  // namespace
