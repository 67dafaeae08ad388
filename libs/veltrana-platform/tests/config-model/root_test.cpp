/*
 * Checks the step from a parsed TOML document to a whole `Config`: which defaults apply, which
 * section a value lands in, and how a failure is placed. The fixture parses text and hands the
 * document to `root::reader`, while its log capture shows what was reported without failing the
 * read. A wrong value in a known section fails the whole read, except that a bad entry in the
 * custom phrase list is skipped with a warning.
 */
#include "veltrana-platform/config/root.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "veltrana-base/log/capture.hpp"
#include "veltrana-base/log/log.hpp"
#include "veltrana-platform/config/template.hpp"

namespace config = veltrana::platform::config;
namespace root = veltrana::platform::config::root;
namespace toml = veltrana::base::toml;
namespace vlog = veltrana::base::log;
using config::Config;
using ::testing::HasSubstr;

namespace {

class DocumentReader : public ::testing::Test {
protected:
    void SetUp() override { vlog::set_filter("info"); }

    toml::de::Read<Config> read(const std::string& text) {
        auto doc = toml::parse(text);
        EXPECT_TRUE(doc.ok()) << text;
        return root::reader(*doc);
    }

    // For text that should read without error. A failure is recorded with the rendered error, and
    // a plain `Config{}` is returned so that the calling test can run on.
    Config good(const std::string& text) {
        auto r = read(text);
        EXPECT_TRUE(r.ok()) << text << "\n" << r.error().render(text);
        return r.ok() ? *r : Config{};
    }

    vlog::ScopedCapture capture{vlog::ScopedCapture::Others::Mute};
};

TEST_F(DocumentReader, NothingKnownGivesTheDefaults) {
    for (const char* text : {"", "# only a comment\n\n# and another\n", "[display]\ncolour = 'red'\n",
                             "[general]\ncolour = 1\n", "General = { page_size = 1 }\nShortcut = 3\n",
                             "other = [1, { a = [2, 'x'] }, 1979-05-27]\n"}) {
        Config c = good(text);
        Config expected = Config::defaults();
        // A `[general]` table that is present, even with unknown keys only, starts from
        // `table_defaults()`; a missing one takes the value from `Config::defaults()`. `General`
        // with a capital is an unknown key, so it counts as missing.
        if (std::string(text).starts_with("[general]")) expected.general = config::general::table_defaults();
        EXPECT_EQ(c, expected) << text;
    }
    EXPECT_TRUE(capture.lines().empty()) << capture.text();
}

TEST_F(DocumentReader, SectionsArriveInTheirFields) {
    Config c = good(R"(
[general]
page_size = 5

[update]
channel = "beta"

[code.wubi86]
top = false

[code.mine]
auto_commit = true
)");
    EXPECT_EQ(c.general.page_size, 5u);
    EXPECT_FALSE(c.general.appearance.has_value());
    EXPECT_EQ(c.update.channel, config::UpdateChannel::Beta);
    ASSERT_EQ(c.code.size(), 2u);
    // The map is ordered by key, so `mine` comes first although `wubi86` stands earlier in the
    // text.
    EXPECT_EQ(c.code.begin()->first, "mine");
    EXPECT_EQ(c.code.at("wubi86").top, false);
    EXPECT_EQ(c.shortcut, config::ShortcutConfig{});
    EXPECT_EQ(c.apps, config::AppsConfig{});
    EXPECT_EQ(c.apps.english_candidates_on.size(), 28u);

    // A section may also be an array, filled by position; the first place is `learning_language`.
    EXPECT_EQ(good("general = ['ja']").general.learning_language, "ja");
    EXPECT_EQ(good("general = {}").general, config::general::table_defaults());
}

TEST_F(DocumentReader, FailuresNameTheirPlace) {
    struct Case {
        const char* text;
        const char* path;
        const char* message;
    };
    // Paths are dotted from the root. Unknown keys are still checked for numbers that cannot be
    // held, so `colour = 1e400` fails the read. Keys inside a section also go in byte order:
    // `layout` is reported before `theme`. A null message means that the row is about the path
    // alone.
    const Case cases[] = {
        {"[general]\nlayout = 'vertical'\npage_size = \"9\"\n", "general.page_size",
         "invalid type: string \"9\", expected u64"},
        {"general = 'x'", "general", "invalid type: string \"x\", expected struct GeneralConfig"},
        {"general = 3", "general", "invalid type: integer `3`, expected struct GeneralConfig"},
        {"general = true", "general", "invalid type: boolean `true`, expected struct GeneralConfig"},
        {"general = 1979-05-27", "general", "invalid type: datetime, expected struct GeneralConfig"},
        {"[general]\nemoji = 99999999999999999999", "general.emoji", "integer number overflowed"},
        {"[general]\ntraditional = 1", "general.traditional",
         "data did not match any variant of untagged enum LegacyTraditional"},
        {"[status_bar]\nx = 3000000000", "status_bar.x", "invalid value: integer `3000000000`, expected i32"},
        {"custom_phrases = 'x'", "custom_phrases", "invalid type: string \"x\", expected a sequence"},
        {"code = 3", "code", "invalid type: integer `3`, expected a map"},
        {"colour = 1e400", "colour", "floating-point number overflowed"},
        // The section first in byte order wins, wherever it stands in the text.
        {"[general]\npage_size = 'x'\n[apps]\nenglish_candidates_on = 1\n", "apps.english_candidates_on", nullptr},
        {"[update]\ncheck = 1\n[apps]\nenglish_candidates_off = 1\n", "apps.english_candidates_off", nullptr},
        {"[general]\ntheme = 1\nlayout = 2\n", "general.layout", nullptr},
    };
    for (const auto& c : cases) {
        auto r = read(c.text);
        ASSERT_FALSE(r.ok()) << c.text;
        EXPECT_EQ(r.error().key_path(), c.path) << c.text;
        if (c.message) {
            EXPECT_EQ(r.error().message(), c.message) << c.text;
        }
        // Stops here without a span, because the next line reads through it.
        ASSERT_TRUE(r.error().span().has_value()) << c.text;
        EXPECT_FALSE(r.error().span()->empty()) << c.text;
    }
}

TEST_F(DocumentReader, AFailureShowsItsLineAndColumn) {
    const std::string text = "[general]\nlayout = 'vertical'\npage_size = \"9\"\n";
    auto r = read(text);
    ASSERT_FALSE(r.ok());
    // The span covers the quotes as well as the digit.
    EXPECT_EQ(text.substr(r.error().span()->start, r.error().span()->size()), "\"9\"");
    std::string shown = r.error().render(text);
    // Columns count from 1: `page_size = ` takes 12 characters, so the quote is at 13.
    EXPECT_THAT(shown, HasSubstr("line 3, column 13"));
    EXPECT_THAT(shown, HasSubstr("page_size = \"9\""));
    EXPECT_THAT(shown, HasSubstr("general.page_size"));
}

TEST_F(DocumentReader, ABadPhraseIsDroppedAlone) {
    Config c = good(R"(
custom_phrases = [
  { code = "yx", text = "邮箱" },
  5,
  { code = "dz", text = "地址" },
]
[general]
page_size = 4
)");
    ASSERT_EQ(c.custom_phrases.size(), 2u);
    EXPECT_EQ(c.custom_phrases[0].text, "邮箱");
    EXPECT_EQ(c.custom_phrases[1].text, "地址");
    EXPECT_EQ(c.general.page_size, 4u);
    auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 1u) << capture.text();
    EXPECT_THAT(lines[0], HasSubstr("WARN veltrana_platform::config::phrases: 自定义短语有一条写错，已跳过，其余设置照常生效"));
    // Entries are counted from 1 in the list as written, so the bare `5` between the two good
    // phrases is entry 2.
    EXPECT_THAT(lines[0], HasSubstr("entry=2"));

    // The earlier warning has to go, or the count below would be 2.
    capture.clear();
    // One field of the wrong type, here a `weight` given as text, drops its whole phrase and
    // leaves the next one.
    Config weight = good("[[custom_phrases]]\ncode = 'a'\ntext = 'b'\nweight = '3'\n[[custom_phrases]]\ncode = 'c'\ntext = 'd'\n");
    ASSERT_EQ(weight.custom_phrases.size(), 1u);
    EXPECT_EQ(weight.custom_phrases[0].code, "c");
    EXPECT_EQ(capture.lines().size(), 1u);
}

TEST_F(DocumentReader, TheDefaultTemplateReadsBackAsTheDefaults) {
    const std::string text(config::default_template());
    Config c = good(text);
    // Compared on its own first, so that a mismatch in this section shows up separately. If the
    // template has a `[general]` table, it must write out each value in which `table_defaults()`
    // differs from `defaults()`.
    EXPECT_EQ(c.general, config::GeneralConfig::defaults());
    EXPECT_EQ(c, Config::defaults());
}

TEST(RootFields, NamesMatchExactly) {
    // `field_of` gives the position in `section_names`. Case, a trailing space or a hyphen for an
    // underscore makes a name unknown, which yields `other_section`.
    for (std::size_t i = 0; i < root::section_count; ++i) EXPECT_EQ(root::field_of(root::section_names[i]), i);
    for (const char* other : {"General", "shortcut ", "custom-phrases", "", "display"}) {
        EXPECT_EQ(root::field_of(other), root::other_section) << other;
    }
}

}  // namespace
