/*
 * Checks the text the settings window shows for numbers, document anchors, licences and menu
 * labels, and that the view catalog loads for its locales. Most results depend on the catalog's
 * current locale, which is global state: tests set it before formatting and put zh-Hans back
 * afterwards. Expected strings are compared exactly, so separators, spaces and unit names all
 * count.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tessaline-i18n/catalog.hpp"
#include "view/parts/numbers.hpp"

namespace numbers = veltrana::settings::numbers;
namespace catalog = tessaline::i18n::catalog;

namespace {

struct Case {
    const char* locale;
    std::uint64_t value;
    const char* expected;
};

// Resets the locale after each test, because the tables below leave it at whatever their last case
// used.
class Numbers : public ::testing::Test {
protected:
    void TearDown() override { catalog::set_locale("zh-Hans"); }
};

TEST_F(Numbers, ThousandsSeparator) {
    // The last value is the largest 64-bit number, which takes six separators.
    const Case cases[] = {
        {"en", 0, "0"},          {"zh-Hans", 999, "999"},         {"zh-Hans", 1000, "1,000"},
        {"en", 1234567, "1,234,567"}, {"de", 1234567, "1.234.567"}, {"en", 18446744073709551615ull, "18,446,744,073,709,551,615"},
    };
    for (const Case& c : cases) {
        catalog::set_locale(c.locale);
        EXPECT_EQ(numbers::with_thousands_separator(c.value), c.expected) << c.locale << " " << c.value;
    }
}

TEST_F(Numbers, OneDecimal) {
    struct D {
        const char* locale;
        double value;
        // Rounding comes first and a trailing zero decimal is then dropped: 9.96 becomes 10.0 and
        // shows as "10". 1.25 is an exact tie in binary and goes to the even digit, 1.2.
        const char* expected;
    } const cases[] = {
        {"en", 12.345, "12.3"}, {"en", 3.0, "3"}, {"en", 1.25, "1.2"}, {"de", 1.5, "1,5"}, {"en", 9.96, "10"},
    };
    for (const D& c : cases) {
        catalog::set_locale(c.locale);
        EXPECT_EQ(numbers::one_decimal(c.value), c.expected) << c.locale << " " << c.value;
    }
}

TEST_F(Numbers, Compact) {
    // Below 10,000 the number is written out; from there a unit is chosen by the locale's
    // grouping, and 12345 is 1.2 万 or 12.3K. The unit is picked before rounding, so 999,999 /
    // 1,000 = 999.999 shows as "1000K" and does not move up to millions. Figures in front of a
    // unit get no thousands separator, as "10000 亿" shows.
    const Case cases[] = {
        {"zh-Hans", 9999, "9,999"},    {"zh-Hans", 10000, "1 万"},   {"zh-Hans", 12345, "1.2 万"},
        {"en", 12345, "12.3K"},        {"es", 12345, "12,3 mil"},    {"en", 999999, "1000K"},
        {"en", 10000, "10K"},          {"en", 9999, "9,999"},        {"zh-Hans", 1'000'000'000'000ull, "10000 亿"},
        {"zh-Hant", 123'456'789, "1.2 億"}, {"ja", 12345, "1.2万"},   {"en", 2'500'000'000ull, "2.5B"},
        {"de", 1'500'000, "1,5 Mio."},
    };
    for (const Case& c : cases) {
        catalog::set_locale(c.locale);
        EXPECT_EQ(numbers::compact(c.value), c.expected) << c.locale << " " << c.value;
    }
}

TEST_F(Numbers, HanziCount) {
    // A space separates a plain number from 字, but 万 joins it directly: 16000 / 10,000 gives "1.6
    // 万字".
    const Case cases[] = {
        {"zh-Hans", 0, "0 字"},          {"zh-Hans", 9999, "9,999 字"},       {"zh-Hans", 16000, "1.6 万字"},
        {"en", 16000, "16K characters"}, {"zh-Hans", 1000000, "100 万字"},
    };
    for (const Case& c : cases) {
        catalog::set_locale(c.locale);
        EXPECT_EQ(numbers::hanzi_count(c.value), c.expected) << c.locale << " " << c.value;
    }
}

TEST_F(Numbers, BookScale) {
    // Larger totals are measured against longer books, and zero has its own sentence. 1,234,567 /
    // 1,000,000 gives 1.2 copies, while 100 / 5,000 = 0.02 rounds to 0.0 and shows as "0".
    const Case cases[] = {
        {"zh-Hans", 1234567, "累计 123.5 万字，约等于 1.2 本《平凡的世界》（约 100 万字）"},
        {"zh-Hans", 0, "还没有输入记录，打几个字再来看"},
        {"zh-Hans", 100, "累计 100 字，约等于 0 本《道德经》（约 5,000 字）"},
        // A ratio of exactly 10 takes the whole-number path.
        {"zh-Hans", 10'000'000, "累计 1000 万字，约等于 10 本《平凡的世界》（约 100 万字）"},
        {"en", 16000, "16K characters in total, about 1 copies of 《论语》 (about 16K characters)"},
    };
    for (const Case& c : cases) {
        catalog::set_locale(c.locale);
        EXPECT_EQ(numbers::book_scale(c.value), c.expected) << c.locale << " " << c.value;
    }
}

// A megabyte is 1,000,000 bytes here. Exactly 12 drops the decimal, yet 9,999,999 bytes rounds up
// to "10.0" and keeps it, so the short form does not follow from the rounded text alone.
TEST_F(Numbers, Megabytes) {
    EXPECT_EQ(numbers::megabytes(9'999'999), "10.0 MB");
    EXPECT_EQ(numbers::megabytes(1'234'567), "1.2 MB");
    EXPECT_EQ(numbers::megabytes(12'500'000), "12.5 MB");
    EXPECT_EQ(numbers::megabytes(12'000'000), "12 MB");
    EXPECT_EQ(numbers::megabytes(0), "0.0 MB");
}

TEST_F(Numbers, MissingMyriadKeyMeansWestern) {
    // A locale the catalog lacks falls back to English, whose grouping is western.
    catalog::set_locale("fr");
    // Grouping by ten thousand would give a leading figure of 1.2; 12.3 shows that thousands were
    // used.
    EXPECT_EQ(numbers::compact(12345), "12.3K");
}

}  // namespace

#include "settings/docs.hpp"

namespace {

TEST(DocsSlug, Headings) {
    // Each run of spaces and ASCII punctuation turns into one hyphen, even at the ends, while
    // hyphen, underscore, dot and tilde are kept. The ideographic space counts as a space, but
    // full-width brackets are percent-encoded byte by byte as UTF-8, in upper-case hex.
    const std::pair<const char*, const char*> cases[] = {
        {"AI 候选词", "AI-%E5%80%99%E9%80%89%E8%AF%8D"},
        {"a  b", "a-b"},
        {" lead/trail? ", "-lead-trail-"},
        {"x-y_z.~", "x-y_z.~"},
        {"上屏键（Windows、Linux）", "%E4%B8%8A%E5%B1%8F%E9%94%AE%EF%BC%88Windows%E3%80%81Linux%EF%BC%89"},
        {"a\xE3\x80\x80+b", "a-b"},
    };
    for (const auto& [heading, expected] : cases) EXPECT_EQ(veltrana::settings::docs::slug(heading), expected) << heading;
}

}  // namespace

#include "view/menus.hpp"

namespace {

TEST(Labels, Licences) {
    // The hyphens after "CC" and before the version become spaces, but the one inside BY-SA stays.
    // "AND" becomes a slash.
    const std::pair<const char*, const char*> cases[] = {
        {"CC-BY-4.0", "CC BY 4.0"}, {"CC-BY-SA-4.0", "CC BY-SA 4.0"}, {"CC-BY", "CC BY"},
        {"MIT", "MIT"},             {"CC-BY-4.0 AND MIT", "CC BY 4.0 / MIT"},
        {"CC-BY-SA-4.0 AND MIT", "CC BY-SA 4.0 / MIT"},
    };
    for (const auto& [licence, shown] : cases) EXPECT_EQ(veltrana::settings::view::licence_text(licence), shown);
}

TEST(Labels, PhraseLengthsAndSchemes) {
    namespace menus = veltrana::settings::view::menus;
    tessaline::i18n::catalog::set_locale("zh-Hans");
    auto labels = menus::phrase_length_labels();
    ASSERT_EQ(labels.size(), 9u);
    EXPECT_EQ(labels.front(), "2 字");
    EXPECT_EQ(labels.back(), "10 字");
    tessaline::i18n::catalog::set_locale("en");
    // Labels are built from the locale at the time of the call, so they must be fetched again
    // after a change.
    EXPECT_EQ(menus::phrase_length_labels().back(), "10 characters");
    EXPECT_EQ(menus::phrase_length_index(0), 0u);
    EXPECT_EQ(menus::phrase_length_index(1), 0u);
    // The index is the length minus 2, clamped to the nine labels: 12 would give 10 and is held at
    // 8, and lengths below 2 give 0.
    EXPECT_EQ(menus::phrase_length_index(12), 8u);
    EXPECT_TRUE(menus::scheme_entries({}).empty());
    const veltrana::platform::config::SchemeChoice pinyin[] = {veltrana::platform::config::SchemeChoice::FullPinyin};
    auto entries = menus::scheme_entries(pinyin);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].second, "pinyin");
    const std::uint8_t thirds[] = {0, 1, 7};
    // Code 7 gets the same label as 0 instead of being dropped, so labels stay in step with the
    // codes.
    EXPECT_EQ(menus::third_input_labels(thirds), (std::vector<std::string>{"Disabled", "Vietnamese", "Disabled"}));
    tessaline::i18n::catalog::set_locale("zh-Hans");
}

}  // namespace

#include "view/texts.hpp"

namespace {

// Every locale's text parses: a broken one would silently fall back to English.
TEST(ViewCatalog, EveryLocaleReads) {
    const auto maps = veltrana::settings::view::view_catalog().init();
    // One map per locale; adding a locale means raising this count.
    ASSERT_EQ(maps.size(), 7u);
    for (const auto& map : maps) EXPECT_TRUE(map.contains("numbers.unit_1"));
    tessaline::i18n::catalog::set_locale("zh-Hant");
    EXPECT_EQ(veltrana::settings::view::text("about.section_sources"), "資料來源");
    tessaline::i18n::catalog::set_locale("zh-Hans");
}

}  // namespace
