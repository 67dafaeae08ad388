/*
 * Checks how raw fields of `GeneralConfig` turn into the settings in effect, such as paging keys,
 * clamped numbers, theme, output variant and input schemes. The table tests fill a fresh config
 * from a row, call a `general::` function on it and compare the result. Bad input is expected to
 * give a usable fallback, and for the variant and pinyin scheme the captured log is checked too.
 * The shuangpin name lookup at the end returns an error value instead.
 */
#include "veltrana-platform/config/model.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "veltrana-base/log/capture.hpp"
#include "veltrana-base/log/log.hpp"

namespace config = veltrana::platform::config;
namespace general = veltrana::platform::config::general;
namespace vlog = veltrana::base::log;
using config::GeneralConfig;
using config::SchemeChoice;
using config::TraditionalVariant;
using ::testing::HasSubstr;

namespace {

class DerivedSettings : public ::testing::Test {
protected:
    // The filter must let INFO through, because `PinyinScheme` expects INFO hints as well as
    // warnings.
    void SetUp() override { vlog::set_filter("info"); }
    vlog::ScopedCapture capture{vlog::ScopedCapture::Others::Mute};
};

TEST_F(DerivedSettings, PageKeysAndAuxCodeKey) {
    struct PageCase {
        const char* keys;
        char32_t back, forward;
    };
    // A pair counts when it is two different ASCII punctuation characters, back first and then
    // forward. Each later row breaks part of that (repeat, letter, digit, space, wrong length,
    // full-width marks) and gets `[` and `]`.
    const PageCase pages[] = {
        {",.", U',', U'.'}, {"-=", U'-', U'='}, {"'\"", U'\'', U'"'}, {"[]", U'[', U']'},
        {"..", U'[', U']'}, {"a.", U'[', U']'}, {",1", U'[', U']'},   {",", U'[', U']'},
        {",./", U'[', U']'}, {" .", U'[', U']'}, {"", U'[', U']'},    {"，。", U'[', U']'},
    };
    for (const auto& c : pages) {
        GeneralConfig g;
        g.page_keys = c.keys;
        EXPECT_EQ(general::page_key_pair(g), std::make_pair(c.back, c.forward)) << c.keys;
    }

    struct AuxCase {
        const char* page_keys;
        const char* key;
        char32_t trigger;
    };
    // The key must be one ASCII punctuation character that is not a page key, else `;` is used; a
    // quote is refused as well. The last row shows that the fallback is not checked against the
    // page keys: with `;/` it is still `;`.
    const AuxCase aux[] = {
        {"[]", "'", U';'},  {"[]", "[", U';'}, {",.", ".", U';'}, {"[]", "/", U'/'}, {"[]", "//", U';'},
        {"[]", "；", U';'}, {"[]", "", U';'},  {"[]", "a", U';'}, {"[]", "5", U';'}, {";/", ";", U';'},
    };
    for (const auto& c : aux) {
        GeneralConfig g;
        g.page_keys = c.page_keys;
        g.aux_code_key = c.key;
        EXPECT_EQ(general::aux_code_key(g), c.trigger) << c.key;
    }
}

TEST_F(DerivedSettings, Clamps) {
    struct Case {
        std::uint64_t stored, page_size, max_english, min_position;
    };
    // Page size and position are held to 1 to 9, the English count to 1 to 4, so 12 gives 9, 4 and
    // 9. The largest 64-bit value guards against a signed conversion, which would turn it into -1
    // and then 1.
    const Case cases[] = {{0, 1, 1, 1}, {3, 3, 3, 3}, {7, 7, 4, 7}, {12, 9, 4, 9}, {UINT64_MAX, 9, 4, 9}};
    for (const auto& c : cases) {
        GeneralConfig g;
        g.page_size = g.english_max_in_chinese = g.english_min_position = c.stored;
        EXPECT_EQ(general::page_size(g), c.page_size) << c.stored;
        EXPECT_EQ(general::english_max_in_chinese(g), c.max_english) << c.stored;
        EXPECT_EQ(general::english_min_position(g), c.min_position) << c.stored;
    }

    struct Weight {
        std::uint16_t stored;
        std::optional<std::uint16_t> used;
    };
    // Weights round to the nearest hundred, halves upwards: 449 gives 400, 450 gives 500. The
    // range is tested before rounding, so 99 and 901 give no weight although they would round to
    // 100 and 900.
    const Weight weights[] = {{0, std::nullopt}, {99, std::nullopt}, {100, 100}, {149, 100}, {150, 200},
                              {449, 400},        {450, 500},         {899, 900}, {900, 900}, {901, std::nullopt}};
    for (const auto& w : weights) {
        GeneralConfig g;
        g.candidate_font_weight = w.stored;
        EXPECT_EQ(general::candidate_font_weight(g), w.used) << w.stored;
    }
}

TEST_F(DerivedSettings, AppearanceThemeAndLearningLanguage) {
    GeneralConfig g;
    // Without a stored `appearance`, the theme `dark` selects the dark appearance and the theme id
    // becomes `veltrana`. A stored `appearance` wins, as the `Light` step shows with the theme
    // unchanged.
    g.appearance.reset();
    g.theme = "dark";
    EXPECT_EQ(general::appearance(g), config::Appearance::Dark);
    EXPECT_EQ(general::theme_id(g), "veltrana");
    g.appearance = config::Appearance::Light;
    EXPECT_EQ(general::appearance(g), config::Appearance::Light);
    g.appearance.reset();
    g.theme = "sakura";
    EXPECT_EQ(general::appearance(g), config::Appearance::System);
    EXPECT_EQ(general::theme_id(g), "sakura");
    g.theme = "";
    EXPECT_EQ(general::theme_id(g), "veltrana");

    for (const char* off : {"off", "OFF", "Off"}) {
        g.learning_language = off;
        EXPECT_TRUE(general::learning_language_off(g)) << off;
    }
    // Case is ignored, but the whole word must match, and empty does not mean off.
    for (const char* on : {"of", "en", "offf", ""}) {
        g.learning_language = on;
        EXPECT_FALSE(general::learning_language_off(g)) << on;
    }
}

TEST_F(DerivedSettings, TraditionalVariants) {
    using LT = config::LegacyTraditional;
    struct Case {
        const char* variant;
        std::optional<LT> legacy;
        TraditionalVariant expected;
        bool warns;
    };
    // A non-empty `traditional_variant` wins, so `off` beats a legacy `true`. When it is empty the
    // legacy value decides, with `true` meaning Taiwan. Names are case-sensitive: `Taiwan` is
    // unknown and gives `Off` with one warning.
    const Case cases[] = {
        {"", std::nullopt, TraditionalVariant::Off, false},
        {"", LT{true}, TraditionalVariant::Taiwan, false},
        {"", LT{false}, TraditionalVariant::Off, false},
        {"", LT{std::string("hongkong")}, TraditionalVariant::Hongkong, false},
        {"off", LT{true}, TraditionalVariant::Off, false},
        {"standard", std::nullopt, TraditionalVariant::Standard, false},
        {"Taiwan", std::nullopt, TraditionalVariant::Off, true},
    };
    for (const auto& c : cases) {
        capture.clear();
        GeneralConfig g;
        g.traditional_variant = c.variant;
        g.traditional = c.legacy;
        EXPECT_EQ(general::traditional_variant(g), c.expected) << c.variant;
        EXPECT_EQ(capture.lines().size(), c.warns ? 1u : 0u) << c.variant;
    }
    // Reads what the last row logged, since `capture.clear()` runs at the start of each pass. The
    // row that warns must therefore stay last.
    EXPECT_THAT(capture.text(), HasSubstr("WARN veltrana_platform::config::general: 不认识的繁体输出写法，按简体"));

    struct Last {
        const char* text;
        TraditionalVariant expected;
    };
    // Unlike above, `off`, empty and unknown text give Taiwan here, not `Off`.
    for (const Last& c : {Last{"", TraditionalVariant::Taiwan}, Last{"off", TraditionalVariant::Taiwan},
                          Last{"taiwan", TraditionalVariant::Taiwan}, Last{"hongkong", TraditionalVariant::Hongkong},
                          Last{"standard", TraditionalVariant::Standard}, Last{"x", TraditionalVariant::Taiwan}}) {
        GeneralConfig g;
        g.last_traditional = c.text;
        EXPECT_EQ(general::last_traditional_variant(g), c.expected) << c.text;
    }
}

TEST_F(DerivedSettings, PinyinScheme) {
    struct Case {
        const char* scheme;
        std::optional<bool> zhuyin;
        std::optional<std::string> shuangpin;
        SchemeChoice expected;
        const char* log;  // a part of the one line logged, or "" for none
    };
    // A non-empty `scheme` decides alone, and the `abc` row logs nothing about the older keys.
    // Otherwise `zhuyin = true` comes before `shuangpin`, while `false` lets `shuangpin` decide.
    // An unknown `scheme` like `my_scheme-2` counts as a user scheme, but one with a space falls
    // back to full pinyin with a warning.
    const Case cases[] = {
        {"", std::nullopt, std::nullopt, SchemeChoice::FullPinyin, ""},
        {"pinyin", std::nullopt, std::nullopt, SchemeChoice::FullPinyin, ""},
        {"XiaoHe", std::nullopt, std::nullopt, SchemeChoice::Xiaohe, ""},
        {"ziguang", std::nullopt, std::nullopt, SchemeChoice::Ziguang, ""},
        {"my_scheme-2", std::nullopt, std::nullopt, SchemeChoice::UserShuangpin, ""},
        {"My scheme", std::nullopt, std::nullopt, SchemeChoice::FullPinyin, "WARN veltrana_platform::config::general: 不认识的拼音方案，按全拼"},
        {"none", std::nullopt, std::nullopt, SchemeChoice::Off, ""},
        {"wubi", std::nullopt, std::nullopt, SchemeChoice::Off, ""},
        {"zhuyin", std::nullopt, std::nullopt, SchemeChoice::Zhuyin, ""},
        {"", true, std::string("sogou"), SchemeChoice::Zhuyin, "INFO veltrana_platform::config::general: [general] zhuyin 已并入 scheme，可改成 scheme = \"zhuyin\""},
        {"", false, std::string("SoGou"), SchemeChoice::Sogou, "[general] shuangpin 已并入 scheme，可改成它 key=sogou"},
        {"", std::nullopt, std::string("qwerty"), SchemeChoice::FullPinyin, "WARN veltrana_platform::config::general: 不认识的双拼方案，按全拼"},
        {"abc", true, std::string("sogou"), SchemeChoice::Abc, ""},
    };
    for (const auto& c : cases) {
        capture.clear();
        GeneralConfig g;
        g.scheme = c.scheme;
        g.zhuyin = c.zhuyin;
        g.shuangpin = c.shuangpin;
        EXPECT_EQ(general::pinyin_scheme(g), c.expected) << c.scheme;
        // Taken before `uses_zhuyin` runs, so its logging cannot change the count.
        auto lines = capture.lines();
        if (*c.log) {
            ASSERT_EQ(lines.size(), 1u) << c.scheme;
            EXPECT_THAT(lines[0], HasSubstr(c.log));
        } else {
            EXPECT_TRUE(lines.empty()) << c.scheme << ": " << capture.text();
        }
        EXPECT_EQ(general::uses_zhuyin(g), c.expected == SchemeChoice::Zhuyin);
    }
}

TEST_F(DerivedSettings, CodeScheme) {
    struct Case {
        const char* code;
        std::optional<std::string> wubi;
        const char* scheme;
        std::optional<std::string> expected;
    };
    // The order is `code`, then `wubi`, then `scheme`, where `wubi` stands for `wubi86`. `off` in
    // `code` or `none` in `wubi` ends the search with no scheme. The match on `off` is
    // case-sensitive, so `OFF` passes through as a name.
    const Case cases[] = {
        {"", std::nullopt, "", std::nullopt},
        {"", std::nullopt, "wubi", "wubi86"},
        {"", std::nullopt, "wubi86", "wubi86"},
        {"", std::string(""), "pinyin", std::nullopt},
        {"", std::string("cangjie"), "wubi", "cangjie"},
        {"off", std::string("cangjie"), "wubi", std::nullopt},
        {"OFF", std::nullopt, "", "OFF"},
        {"", std::string("none"), "wubi", std::nullopt},
        {"my-code", std::nullopt, "", "my-code"},
    };
    for (const auto& c : cases) {
        GeneralConfig g;
        g.code = c.code;
        g.wubi = c.wubi;
        g.scheme = c.scheme;
        EXPECT_EQ(general::code_scheme(g), c.expected) << c.code << "/" << c.scheme;
    }
}

TEST(ShuangpinNames, FromName) {
    // Outer spaces and tabs are trimmed and case is ignored; the result is a number, not a name.
    EXPECT_EQ(*config::shuangpin_names::from_name(" Microsoft\t"), 2u);
    EXPECT_EQ(*config::shuangpin_names::from_name("JIAJIA"), 7u);
    auto bad = config::shuangpin_names::from_name("qwerty");
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error(), "unknown shuangpin scheme: \"qwerty\"");
}

}  // namespace
