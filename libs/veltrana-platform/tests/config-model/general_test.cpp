/*
 * Checks how the general section of a config is turned from a TOML node into a GeneralConfig. Read
 * parses a text and runs the reader on it, and table does so for a body of keys that must succeed.
 * The tests cover defaults, accepted and refused values, other shapes of the section, and the
 * lookup of field and variant names.
 */
#include "veltrana-platform/config/general.hpp"

#include <gtest/gtest.h>

#include "veltrana-base/toml/document.hpp"

namespace config = veltrana::platform::config;
namespace general = veltrana::platform::config::general;
namespace toml = veltrana::base::toml;
using config::GeneralConfig;

namespace {

// Reads the value of `general` in `text`; the document stays alive for the
// error's span.
struct Read {
    // Members are built in the order of their declaration, so doc must stay above result, which is
    // read from it. The text must parse and hold general.
    explicit Read(const std::string& text) : doc(*toml::parse(text)), result(general::reader(*doc.root().find("general"))) {}
    toml::Document doc;
    toml::de::Read<GeneralConfig> result;
};

GeneralConfig table(const std::string& body) {
    Read r("[general]\n" + body);
    EXPECT_TRUE(r.result.ok()) << body << ": " << r.result.error().to_string();
    // After a failed read, a plain GeneralConfig lets the caller go on; the failure is already
    // recorded.
    return r.result.ok() ? *r.result : GeneralConfig{};
}

TEST(GeneralReader, EmptyTableHoldsTheTableDefaults) {
    GeneralConfig g = table("");
    EXPECT_FALSE(g.appearance.has_value());
    EXPECT_EQ(g.traditional_variant, "");
    // An empty table differs from the full defaults in two fields: appearance is unset instead of
    // System, and traditional_variant is empty instead of off.
    GeneralConfig expected = GeneralConfig::defaults();
    expected.appearance.reset();
    expected.traditional_variant.clear();
    EXPECT_EQ(g, expected);
    EXPECT_EQ(g, general::table_defaults());

    EXPECT_EQ(GeneralConfig::defaults().appearance, config::Appearance::System);
    EXPECT_EQ(GeneralConfig::defaults().traditional_variant, "off");
}

TEST(GeneralReader, ReadsEachKindOfValue) {
    // 65535 is the largest 16-bit value, and 18446744073709551615 is UINT64_MAX, too large for a
    // signed integer. The whole number 14 is taken for a float, and key_hint names its variant as
    // a table key. Page_Size and pagesize match no field, so their odd values are ignored.
    GeneralConfig g = table(R"(
learning_language = "ja"
page_size = 0
appearance = "dark"
layout = "horizontal"
candidate_font_size = 14
annotation_font_size = 12.5
candidate_font_weight = 65535
key_hint_size = 0
key_hint = { always = {} }
wubi = "wubi86"
zhuyin = false
traditional = "hongkong"
english_max_in_chinese = 18446744073709551615
Page_Size = "x"
pagesize = [1, { a = 2 }]
)");
    EXPECT_EQ(g.learning_language, "ja");
    // Zero is read as it stands, without being raised to a minimum.
    EXPECT_EQ(g.page_size, 0u);
    EXPECT_EQ(g.appearance, config::Appearance::Dark);
    EXPECT_EQ(g.layout, config::LayoutMode::Horizontal);
    EXPECT_EQ(g.candidate_font_size, 14.0f);
    EXPECT_EQ(g.annotation_font_size, 12.5f);
    EXPECT_EQ(g.candidate_font_weight, 65535);
    EXPECT_EQ(g.key_hint_size, 0);
    EXPECT_EQ(g.key_hint, config::KeyHintMode::Always);
    EXPECT_EQ(g.wubi, "wubi86");
    EXPECT_EQ(g.zhuyin, false);
    EXPECT_EQ(g.traditional, (config::LegacyTraditional{std::string("hongkong")}));
    EXPECT_EQ(g.english_max_in_chinese, UINT64_MAX);
    EXPECT_EQ(g.shuangpin, std::nullopt);
}

TEST(GeneralReader, ExtraCountsAreLenient) {
    struct Case {
        const char* value;
        int count;
    };
    // Counts are forced into 0 to 3: 7 becomes 3 and -2 becomes 0. false gives 0, while true and
    // values of other types give 3. 9223372036854775808 is one above the signed 64-bit maximum and
    // still gives 3.
    const Case cases[] = {
        {"true", 3}, {"false", 0}, {"7", 3}, {"-2", 0}, {"0", 0}, {"2", 2}, {"\"two\"", 3}, {"2.5", 3},
        {"[]", 3}, {"{}", 3}, {"1979-05-27", 3}, {"9223372036854775808", 3}, {"-9223372036854775808", 0},
    };
    for (const auto& c : cases) {
        for (const char* key : {"emoji", "kaomoji", "symbols"}) {
            GeneralConfig g = table(std::string(key) + " = " + c.value);
            int got = std::string(key) == "emoji" ? g.emoji : std::string(key) == "kaomoji" ? g.kaomoji : g.symbols;
            EXPECT_EQ(got, c.count) << key << " = " << c.value;
        }
    }
}

TEST(GeneralReader, LegacyTraditionalForms) {
    EXPECT_EQ(table("traditional = true").traditional, config::LegacyTraditional{true});
    EXPECT_EQ(table("traditional = false").traditional, config::LegacyTraditional{false});
    EXPECT_EQ(table("traditional = 'taiwan'").traditional, (config::LegacyTraditional{std::string("taiwan")}));
}

TEST(GeneralReader, BadValuesFailWithTheirKey) {
    struct Case {
        const char* body;
        const char* key;
        const char* message;
    };
    // A quoted 9 has the wrong type, while -1 and 256 are integers outside u64 and u8, so the
    // messages differ. 99999999999999999999 is above UINT64_MAX: it gets through parsing and fails
    // in the reader, even under an unknown key or for the otherwise lenient emoji.
    const Case cases[] = {
        {"page_size = \"9\"", "page_size", "invalid type: string \"9\", expected u64"},
        {"page_size = -1", "page_size", "invalid value: integer `-1`, expected u64"},
        {"page_size = 2.5", "page_size", "invalid type: floating point `2.5`, expected u64"},
        {"key_hint_size = 256", "key_hint_size", "invalid value: integer `256`, expected u8"},
        {"key_hint_opacity = 300", "key_hint_opacity", "invalid value: integer `300`, expected u8"},
        {"candidate_font_size = '14'", "candidate_font_size", "invalid type: string \"14\", expected f32"},
        {"layout = 'Vertical'", "layout", "unknown variant `Vertical`, expected `vertical` or `horizontal`"},
        {"renderer = 'System'", "renderer", "unknown variant `System`, expected `veltrana` or `system`"},
        {"preedit = 'all'", "preedit", "unknown variant `all`, expected one of `both`, `inline`, `window`"},
        {"appearance = true", "appearance", "wanted string or table"},
        {"zhuyin = 'yes'", "zhuyin", "invalid type: string \"yes\", expected a boolean"},
        {"wubi = true", "wubi", "invalid type: boolean `true`, expected a string"},
        {"traditional = 1", "traditional", "data did not match any variant of untagged enum LegacyTraditional"},
        {"emoji = 99999999999999999999", "emoji", "integer number overflowed"},
        {"unknown = 99999999999999999999", "unknown", "integer number overflowed"},
        // Of two bad keys the one first in byte order is reported.
        {"theme = 1\nlayout = 2", "layout", "wanted string or table"},
    };
    for (const auto& c : cases) {
        Read r(std::string("[general]\n") + c.body);
        ASSERT_FALSE(r.result.ok()) << c.body;
        // The path is the key alone, without the section name.
        EXPECT_EQ(r.result.error().key_path(), c.key) << c.body;
        EXPECT_EQ(r.result.error().message(), c.message) << c.body;
        ASSERT_TRUE(r.result.error().span().has_value()) << c.body;
    }
}

TEST(GeneralReader, OtherFormsOfTheSection) {
    // An array holds the keys by position; the rest keep the table defaults.
    Read positional("general = ['ja', false, true]");
    // The three items fill the first three fields in order; page_size lies past the end of the
    // array and keeps 9.
    ASSERT_TRUE(positional.result.ok());
    EXPECT_EQ(positional.result->learning_language, "ja");
    EXPECT_FALSE(positional.result->translation_pos);
    EXPECT_TRUE(positional.result->show_tones);
    EXPECT_EQ(positional.result->page_size, 9u);
    EXPECT_FALSE(positional.result->appearance.has_value());

    Read inline_table("general = { page_size = 5 }");
    ASSERT_TRUE(inline_table.result.ok());
    EXPECT_EQ(inline_table.result->page_size, 5u);

    for (const char* text : {"general = 'x'", "general = 3", "general = true", "general = 1979-05-27"}) {
        Read r(text);
        ASSERT_FALSE(r.result.ok()) << text;
        EXPECT_NE(r.result.error().message().find("expected struct GeneralConfig"), std::string::npos) << text;
    }
}

TEST(GeneralFields, NamesMatchExactly) {
    // Fixed numbers catch a name inserted before one of these fields. The loop below checks that
    // each name finds its own index, which also rules out duplicates.
    EXPECT_EQ(general::field_of("learning_language"), 0u);
    EXPECT_EQ(general::field_of("emoji"), 25u);
    EXPECT_EQ(general::field_of("system_text_replacements"), 63u);
    EXPECT_EQ(general::field_of("ibus_candidates"), 64u);
    for (const char* other : {"Page_Size", "page_size ", "pagesize", "", "general"}) {
        EXPECT_EQ(general::field_of(other), general::other_field) << other;
    }
    for (std::size_t i = 0; i < general::field_count; ++i) EXPECT_EQ(general::field_of(general::field_names[i]), i);

    EXPECT_EQ(*general::variant_of<config::LogLevel>("debug"), config::LogLevel::Debug);
    EXPECT_FALSE(general::variant_of<config::LogLevel>("Debug").ok());
    EXPECT_EQ(*general::variant_of<config::IbusCandidates>("panel"), config::IbusCandidates::Panel);
    EXPECT_EQ(*general::variant_of<config::IbusCandidates>("engine"), config::IbusCandidates::Engine);
    EXPECT_FALSE(general::variant_of<config::IbusCandidates>("window").ok());

    auto doc = *toml::parse("v = 'inline'");
    auto spanned = general::spanned_value_of<config::PreeditMode>(*doc.root().find("v"));
    ASSERT_TRUE(spanned.ok());
    EXPECT_EQ(spanned->value, config::PreeditMode::Inline);
    // The span starts at the opening quote: v, a space, = and a space take bytes 0 to 3.
    EXPECT_EQ(spanned->span.start, 4u);
}

}  // namespace
