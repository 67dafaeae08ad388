/*
 * Tests loading of the configuration file and what surrounds it: writing the default file, error
 * kinds and their text, hiding of keys in the log, and the message catalogue. Most tests write a
 * small config.toml into a scratch folder, load it and look at the value or the error. Loading
 * also acts beyond its result, since it sets the locale of the process and makes API keys known to
 * the log filter. Tests that depend on the locale therefore set it themselves first.
 */
#include "veltrana-platform/config/file.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "veltrana-testing/scratch.hpp"
#include "veltrana-base/log/capture.hpp"
#include "veltrana-base/log/log.hpp"
#include "veltrana-platform/config/template.hpp"

namespace config = veltrana::platform::config;
namespace catalog = veltrana::platform::catalog;
namespace fs = std::filesystem;
namespace vlog = veltrana::base::log;
using config::ConfigError;
using veltrana::testing::read_text;
using veltrana::testing::ScopedEnv;
using veltrana::testing::ScratchDir;
using veltrana::testing::write_text;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

TEST(WriteDefault, WritesOnlyWhereNothingLies) {
    ScratchDir dir;
    // Neither parent folder exists yet, so the call has to make both.
    fs::path path = dir / "roaming" / "Veltrana" / "config.toml";
    auto first = config::write_default_if_missing(path);
    ASSERT_TRUE(first.ok()) << first.error().to_string();
    // The value tells whether a file was written: true here, false further down where one already
    // lies there.
    EXPECT_TRUE(*first);
    EXPECT_EQ(read_text(path), config::default_template());

    write_text(path, "[general]\npage_size = 5\n");
    auto second = config::write_default_if_missing(path);
    ASSERT_TRUE(second.ok());
    EXPECT_FALSE(*second);
    EXPECT_EQ(read_text(path), "[general]\npage_size = 5\n");
}

TEST(WriteDefault, NeverOverwritesWhatCannotBeLookedAt) {
    ScratchDir dir;
    // A link to itself: the metadata cannot be had, but the path is not free.
    fs::path loop = dir / "config.toml";
    // The target is relative to the folder of the link, so the link leads back to itself and
    // following it ends in an error. That must not be mistaken for a missing file.
    fs::create_symlink("config.toml", loop);
    auto r = config::write_default_if_missing(loop);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind(), ConfigError::Kind::Read);
    // `symlink_status` looks at the link itself; `fs::status` would follow the loop and fail.
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(loop)));

    // A folder that cannot be made is a write failure.
    write_text(dir / "file", "x");
    // The parent is a plain file, so no folder can be made in its place. The lookup error above
    // counts as Read, this one as Write.
    auto blocked = config::write_default_if_missing(dir / "file" / "config.toml");
    ASSERT_FALSE(blocked.ok());
    EXPECT_EQ(blocked.error().kind(), ConfigError::Kind::Write);
    EXPECT_THAT(blocked.error().to_string(), HasSubstr("failed to write config " + (dir / "file").string()));
}

TEST(Load, MissingFileGivesTheDefaultsAndChangesNothing) {
    ScratchDir dir;
    // A locale other than the usual zh-Hans, so that a reset by the load would show.
    catalog::set_locale("de");
    auto loaded = config::load(dir / "config.toml");
    ASSERT_TRUE(loaded.ok());
    EXPECT_EQ(*loaded, config::Config::defaults());
    EXPECT_EQ(catalog::current_locale(), "de");
    // Loading only reads; creating the file is left to `write_default_if_missing`.
    EXPECT_FALSE(fs::exists(dir / "config.toml"));
}

TEST(Load, FileForms) {
    struct Case {
        const char* name;
        std::string text;
        std::uint64_t page_size;  // 0: the load fails as Invalid
    };
    // The default page size is 9, so a row expecting 9 shows that nothing in the file changed it,
    // while 3, 4 and 5 show that the file was read. A single bad phrase entry does not stop the
    // load, but a `custom_phrases` that is no array fails it, as does a page size given as text.
    const Case cases[] = {
        {"empty", "", 9},
        {"comments only", "# nothing\n\n# here\n", 9},
        {"byte-order mark", "\xEF\xBB\xBF[general]\npage_size = 5\n", 5},
        {"byte-order mark, CRLF", "\xEF\xBB\xBF[general]\r\npage_size = 4\r\n", 4},
        {"unknown sections", "[display]\ncolour = 1\n[general]\ncolour = 2\n", 9},
        {"bad phrase entry alone", "[general]\npage_size = 3\n[[custom_phrases]]\ncode = \"a\"\ntext = \"b\"\nweight = \"x\"\n", 3},
        {"syntax error", "[general]\npage_size = \n", 0},
        {"wrong kind", "[general]\npage_size = \"9\"\n", 0},
        {"phrases not an array", "custom_phrases = \"x\"\n", 0},
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path path = dir / "config.toml";
        write_text(path, c.text);
        auto loaded = config::load(path);
        if (c.page_size == 0) {
            ASSERT_FALSE(loaded.ok());
            EXPECT_EQ(loaded.error().kind(), ConfigError::Kind::Invalid);
            // The path stands in the text, so the user can tell which file is meant.
            EXPECT_THAT(loaded.error().to_string(), HasSubstr("invalid config " + path.string() + ": "));
        } else {
            ASSERT_TRUE(loaded.ok()) << loaded.error().to_string();
            EXPECT_EQ(loaded->general.page_size, c.page_size);
        }
    }
}

TEST(Load, InvalidNamesLineColumnAndKeys) {
    ScratchDir dir;
    fs::path path = dir / "config.toml";
    write_text(path, "\xEF\xBB\xBF# x\n[general]\npage_size = \"9\"\n");
    auto loaded = config::load(path);
    ASSERT_FALSE(loaded.ok());
    const auto& cause = loaded.error().invalid_error();
    // Checked before the dereference below, since not each error kind need carry a parse error.
    ASSERT_TRUE(cause.has_value());
    // The keys lead from the outer table inwards.
    EXPECT_EQ(cause->keys(), (std::vector<std::string>{"general", "page_size"}));
    EXPECT_THAT(loaded.error().to_string(), HasSubstr("at line 3, column 13"));
    EXPECT_THAT(loaded.error().to_string(), HasSubstr("3 | page_size = \"9\""));
}

TEST(Load, UnreadableFiles) {
    ScratchDir dir;
    // The byte FF never occurs in UTF-8. This counts as a failed read and not as invalid TOML,
    // because there is no text to parse.
    write_text(dir / "bad.toml", "[general]\nfont = \"\xFF\"\n");
    auto bad = config::load(dir / "bad.toml");
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error().kind(), ConfigError::Kind::Read);
    EXPECT_THAT(bad.error().to_string(), HasSubstr("failed to read config " + (dir / "bad.toml").string() + ": "));
    EXPECT_THAT(bad.error().cause(), HasSubstr("UTF-8"));

    // Something does lie at this path, so the defaults given for a missing file would be wrong
    // here.
    fs::create_directories(dir / "folder.toml");
    auto folder = config::load(dir / "folder.toml");
    ASSERT_FALSE(folder.ok());
    EXPECT_EQ(folder.error().kind(), ConfigError::Kind::Read);
}

TEST(Load, UiLanguageSetsTheLocale) {
    struct Case {
        const char* value;
        const char* locale;
    };
    // The value is trimmed before it is looked at. "system" gives an empty locale name, a blank
    // value gives zh-Hans, and other words are passed on as they are.
    const Case cases[] = {{"  system  ", ""}, {"   ", "zh-Hans"}, {"", "zh-Hans"}, {"en", "en"}, {" ja ", "ja"}};
    ScratchDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        write_text(dir / "config.toml", std::string("[general]\nui_language = \"") + c.value + "\"\n");
        // Starting from "de", which no row expects, shows that the load itself set the locale.
        catalog::set_locale("de");
        ASSERT_TRUE(config::load(dir / "config.toml").ok());
        EXPECT_EQ(catalog::current_locale(), c.locale);
    }
    // The locale outlives the test, so the usual one is put back.
    catalog::set_locale("zh-Hans");
}

// Logs a line holding `text` and gives back what was written.
std::string logged(const std::string& text) {
    // The capture must be open before the line is logged, and its text read before it goes out of
    // scope.
    vlog::ScopedCapture capture(vlog::ScopedCapture::Others::Mute);
    VLOG_WARN("veltrana_platform::config", "request failed", vlog::field("body", text));
    return capture.text();
}

TEST(Secrets, ApiKeysNeverReachTheLog) {
    ScratchDir dir;
    ScopedEnv env;
    // The file names this variable in `api_key_env`, which is how the load finds the second key.
    env.set("CFGC_TEST_ENV_KEY", "env-key-from-dotenv-77");
    write_text(dir / "config.toml",
               "[predict]\napi_key = \"  file-key-0042  \"\napi_key_env = \"CFGC_TEST_ENV_KEY\"\n");
    // Before the load the key passes through in the clear. Without this check, the masking below
    // could come from something other than the load.
    EXPECT_THAT(logged("file-key-0042"), HasSubstr("file-key-0042"));
    // The key stands between spaces in the file, and the trimmed form is the one that must be
    // hidden.
    ASSERT_TRUE(config::load(dir / "config.toml").ok());
    // The file's key is in use; the one from .env is still a secret.
    EXPECT_THAT(logged("Bearer file-key-0042 and env-key-from-dotenv-77"), HasSubstr("Bearer *** and ***"));

    // However short the key.
    write_text(dir / "config.toml", "[predict]\napi_key = \"k7short\"\n");
    ASSERT_TRUE(config::load(dir / "config.toml").ok());
    EXPECT_THAT(logged("key=k7short"), HasSubstr("key=***"));
    EXPECT_THAT(logged("key=k7short"), Not(HasSubstr("k7short")));
}

TEST(Secrets, AFileThatDoesNotReadStillHidesItsKey) {
    // Each file fails in its own way: a string that is not closed, a number where text belongs,
    // and a sound key followed by a broken line. The key must be found although no configuration
    // comes out of the load. Entry i belongs to entry i of `keys`.
    const char* files[] = {
        "[predict]\napi_key = \"sk-unclosed-4242\n",
        "[predict]\napi_key = 98765432   # a number is no text\n",
        "predict.api_key = 'dotted-key-31' \nx = = 1\n",
    };
    const char* keys[] = {"sk-unclosed-4242", "98765432", "dotted-key-31"};
    ScratchDir dir;
    for (std::size_t i = 0; i < std::size(files); ++i) {
        SCOPED_TRACE(files[i]);
        write_text(dir / "config.toml", files[i]);
        auto loaded = config::load(dir / "config.toml");
        ASSERT_FALSE(loaded.ok());
        // An error text can quote the line it complains about, and with it the key, so logging the
        // error is checked as well as logging the key itself.
        EXPECT_THAT(logged(loaded.error().to_string()), Not(HasSubstr(keys[i])));
        EXPECT_THAT(logged(std::string("sent ") + keys[i]), HasSubstr("sent ***"));
    }
}

TEST(Secrets, Registry) {
    // A blank secret must be ignored; otherwise each run of three spaces in a message would turn
    // into stars.
    config::register_redacted_secret("   ");
    EXPECT_EQ(config::redact_secrets("   x   "), "   x   ");
    // The secret is trimmed when registered, so this call and the next one name the same one. The
    // check below also shows that each occurrence is replaced, not just the first.
    config::register_redacted_secret(" reg-secret-xyz \n");
    config::register_redacted_secret("reg-secret-xyz");
    EXPECT_EQ(config::redact_secrets("a reg-secret-xyz b reg-secret-xyz"), "a *** b ***");
    EXPECT_EQ(config::redact_secrets("nothing here"), "nothing here");
}

// Builds the errors directly, so the path need not exist. Each kind has its own lead, and Edit
// alone puts "in place" between the path and the cause.
TEST(ConfigErrorText, LeadAndSeparatorPerKind) {
    fs::path path = "/u/Veltrana/config.toml";
    EXPECT_EQ(ConfigError::read(path, veltrana::platform::IoError::other("boom")).to_string(),
              "failed to read config /u/Veltrana/config.toml: boom");
    EXPECT_EQ(ConfigError::write(path, veltrana::platform::IoError::other("full")).to_string(),
              "failed to write config /u/Veltrana/config.toml: full");
    EXPECT_EQ(ConfigError::edit(path, "line 1").to_string(), "cannot edit config /u/Veltrana/config.toml in place: line 1");
    // With an empty last argument the text ends after the message, without the line and column
    // that a real load reports.
    EXPECT_EQ(ConfigError::invalid(path, veltrana::base::toml::de::Error("bad"), "").to_string(),
              "invalid config /u/Veltrana/config.toml: bad");
}

TEST(Catalog, ArgumentsAreFilledOnce) {
    catalog::set_locale("zh-Hans");
    // The first value looks like a placeholder itself. Filling runs once over the pattern, so the
    // inserted {code} stays; a second pass would turn it into ww and show the wrong word.
    EXPECT_EQ(catalog::text_with_args("candidate_menu.pinned", {{"text", "{code}"}, {"code", "ww"}}),
              "「{code}」已置顶，输入 ww 时排第一");
    // Spaces around the name are dropped, so this selects "en".
    catalog::set_locale(" en ");
    EXPECT_EQ(catalog::current_locale(), "en");
    EXPECT_EQ(catalog::lookup_catalog_text("candidate_menu.pin"), "Pin to top");
    // An unknown key comes back as itself, which keeps a missing entry visible instead of blank.
    EXPECT_EQ(catalog::lookup_catalog_text("no.such.key"), "no.such.key");
    catalog::set_locale("zh-Hans");
    EXPECT_EQ(catalog::lookup_catalog_text("candidate_menu.pin"), "置顶");
}

}  // namespace
