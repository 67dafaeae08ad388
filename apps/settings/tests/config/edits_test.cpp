/*
 * Runs the settings' edit functions against a real config.toml and compares the bytes left on disk
 * with the configuration held in memory. Each case fills the file through Rig, which also loads
 * it, then calls an edit or puts text into a field and commits it. A successful edit changes the
 * file and the loaded configuration together, and leaves comments and unrelated keys alone. A
 * refused one leaves the old value in both places and explains itself through config_error or a
 * notice. The API key is the exception: it goes to a .env file next to the configuration.
 */
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <sys/stat.h>

#include "fixture.hpp"
#include "settings/handler.hpp"
#include "veltrana-platform/config/file.hpp"
#include "veltrana-platform/fs_util.hpp"
#include "veltrana-base/text/trim.hpp"

namespace veltrana::settings {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testing::Rig;
namespace toml = base::toml;

// The edit replaces the value inside the existing text instead of printing the whole document
// anew. That is why the comment behind the number, the blank line and the other table must come
// back byte for byte.
TEST(ConfigEdits, WriteKeepsCommentsAndRereads) {
    Rig rig;
    rig.write("# mine\n[general]\npage_size = 5 # five\n\n# cloud\n[predict]\nmodel = \"m\"\n");
    EXPECT_TRUE(config::write_value(rig.app, "general", "page_size", toml::Value(7)));
    EXPECT_EQ(rig.read(), "# mine\n[general]\npage_size = 7 # five\n\n# cloud\n[predict]\nmodel = \"m\"\n");
    // write_value brings app.config up to date as well, so a caller needs no reload of its own.
    EXPECT_EQ(rig.app.config.general.page_size, 7u);
    EXPECT_FALSE(rig.app.config_error);
}

TEST(ConfigEdits, UnparsableFileStaysByteIdentical) {
    Rig rig;
    rig.write("[general]\npage_size = 5\n");
    const std::string broken = "[general\npage_size = = 9\n# keep me\n";
    // This goes around rig.write on purpose: that would reload the broken text, while here the app
    // must still hold the 5 from the good file when the edit starts.
    veltrana::testing::write_text(rig.path(), broken);
    EXPECT_FALSE(config::write_value(rig.app, "general", "page_size", toml::Value(7)));
    EXPECT_EQ(rig.read(), broken);
    // The page keeps showing the last good configuration, and says why.
    EXPECT_EQ(rig.app.config.general.page_size, 5u);
    // The assertion has to stop the test here, because the next line dereferences the optional.
    ASSERT_TRUE(rig.app.config_error);
    EXPECT_THAT(*rig.app.config_error, HasSubstr("cannot edit config"));
}

// No file is written first, so the edit has to create one. The "#" shows that the new file has the
// template's comments and not just the one key that was set.
TEST(ConfigEdits, MissingFileStartsFromTheTemplate) {
    Rig rig;
    EXPECT_TRUE(config::write_value(rig.app, "general", "page_size", toml::Value(6)));
    EXPECT_THAT(rig.read(), HasSubstr("page_size = 6"));
    EXPECT_THAT(rig.read(), HasSubstr("#"));
    EXPECT_EQ(rig.app.config.general.page_size, 6u);
}

TEST(ConfigEdits, OnlyNotFoundCountsAsEmpty) {
    Rig rig;
    // A folder where the file should be: a read failure, never replaced.
    std::filesystem::create_directory(rig.path());
    // Treating this failure like a missing file would start from the template and lose whatever is
    // at that path. The edit must report the read error and stop.
    EXPECT_FALSE(config::write_value(rig.app, "general", "page_size", toml::Value(6)));
    EXPECT_TRUE(std::filesystem::is_directory(rig.path()));
    ASSERT_TRUE(rig.app.config_error);
    EXPECT_THAT(*rig.app.config_error, HasSubstr("failed to read config"));
}

// Covers the gap between finding no file and creating one: another program may have put a file
// there in between. The create call must then fail and keep the other file's content, rather than
// rename its own over it.
TEST(ConfigEdits, CreateNewNeverReplacesAFileThatAppeared) {
    veltrana::testing::ScratchDir dir;
    veltrana::testing::write_text(dir / "config.toml", "page_size = 1\n");
    auto w = platform::fs_util::write_new_atomically(dir / "config.toml", "template");
    ASSERT_FALSE(w);
    EXPECT_EQ(veltrana::testing::read_text(dir / "config.toml"), "page_size = 1\n");
    EXPECT_TRUE(platform::fs_util::write_new_atomically(dir / "new.toml", "x"));
    EXPECT_EQ(veltrana::testing::read_text(dir / "new.toml"), "x");
    // The default is not written over a file that is there.
    auto wrote = platform::config::write_default_if_missing(dir / "config.toml");
    // The result has two layers. The outer one says that nothing went wrong, the inner bool
    // whether a file was written, so an existing file is a success with false.
    ASSERT_TRUE(wrote);
    EXPECT_FALSE(*wrote);
}

TEST(ConfigEdits, FontSizeAndWeightSteps) {
    struct Case {
        std::string_view file;
        std::int32_t step;
        std::string_view expect;
    };
    // Sizes move by one per step and stay within 6 and 72: 7 - 5 = 2 is raised to 6, 70 + 5 = 75
    // is cut to 72, and 20 + 1 = 21 passes unchanged.
    const Case sizes[] = {
        {"[general]\ncandidate_font_size = 7.0\n", -5, "candidate_font_size = 6.0"},
        {"[general]\ncandidate_font_size = 70.0\n", 5, "candidate_font_size = 72.0"},
        {"[general]\ncandidate_font_size = 20.0\n", 1, "candidate_font_size = 21.0"},
    };
    for (const Case& c : sizes) {
        Rig rig;
        rig.write(c.file);
        config::step_font_size(rig.app, c.step, 0);
        EXPECT_THAT(rig.read(), HasSubstr(c.expect)) << c.file;
    }
    // A weight step is worth 100 and the result stays within 100 and 900. From 400, ten steps down
    // give -600 and end at 100, and seven steps up give 1100 and end at 900. The sum can go below
    // zero before it is limited, so it needs a signed type.
    const Case weights[] = {
        {"[general]\ncandidate_font_weight = 400\n", -10, "candidate_font_weight = 100"},
        {"[general]\ncandidate_font_weight = 400\n", 10, "candidate_font_weight = 900"},
        {"[general]\ncandidate_font_weight = 400\n", -5, "candidate_font_weight = 100"},
        {"[general]\ncandidate_font_weight = 400\n", 7, "candidate_font_weight = 900"},
        {"[general]\ncandidate_font_weight = 400\n", 1, "candidate_font_weight = 500"},
    };
    for (const Case& c : weights) {
        Rig rig;
        rig.write(c.file);
        config::step_font_weight(rig.app, c.step);
        EXPECT_THAT(rig.read(), HasSubstr(c.expect)) << c.step;
    }
}

// Zero and negative sizes both mean "not set". The theme's size isn't written into the test: the
// value found for 0.0 only has to be positive, and -3.0 must then give the same one.
TEST(ConfigEdits, UnsetSizeFallsBackToTheTheme) {
    Rig rig;
    rig.write("[general]\ncandidate_font_size = 0.0\n");
    const float size = config::effective_font_size(rig.app, 0);
    EXPECT_GT(size, 0.0f);
    rig.write("[general]\ncandidate_font_size = -3.0\n");
    EXPECT_EQ(config::effective_font_size(rig.app, 0), size);
}

// Despite its name the function resets the weight too. It stores zeros and keeps the keys, and for
// the candidate size zero is the value that hands the choice back to the theme.
TEST(ConfigEdits, ResetFontSizesWritesThreeZeros) {
    Rig rig;
    rig.write("[general]\ncandidate_font_size = 20.0\nannotation_font_size = 11.0\ncandidate_font_weight = 700\n");
    config::reset_font_sizes(rig.app);
    EXPECT_EQ(rig.read(),
              "[general]\ncandidate_font_size = 0.0\nannotation_font_size = 0.0\ncandidate_font_weight = 0\n");
}

// The expected text fixes the order as well as the values. page_keys goes into [general], the
// other sixteen keys into [shortcut]. The two page-key settings differ in type: page_keys is the
// text "[]", extra_page_keys an empty list, and mixing them up produces a file that the reader
// refuses.
TEST(ConfigEdits, RestoreShortcutsWritesSeventeenKeysInOrder) {
    Rig rig;
    rig.write("[general]\n[shortcut]\n");
    // A slot is waiting for a key press when the defaults come back. The restore must end that
    // wait, or the next key pressed could overwrite a default just written.
    rig.app.capture_slot = ShortcutSlot::Predict;
    config::restore_default_shortcuts(rig.app);
    EXPECT_EQ(rig.read(),
              "[general]\n"
              "page_keys = \"[]\"\n"
              "[shortcut]\n"
              "expression = \"v\"\n"
              "question = \"u\"\n"
              "question_mark = false\n"
              "translation = \"control\"\n"
              "translation_second = \"control+shift\"\n"
              "translate_selection = \"control+option+t\"\n"
              "predict = \"control+option+j\"\n"
              "translate_panel = \"control+option+y\"\n"
              "highlight_keys = \"updown\"\n"
              "extra_page_keys = []\n"
              "toggle_punctuation = \"\"\n"
              "toggle_traditional = \"\"\n"
              "single_chars = \"control+d\"\n"
              "next_word = \"control+v\"\n"
              "commit_candidate = \"space\"\n"
              "commit_raw = \"enter\"\n");
    EXPECT_FALSE(rig.app.capture_slot);
    EXPECT_FALSE(rig.app.config_error);
    // The page-key pairs are a list: the reader refuses them as a text.
    EXPECT_FALSE(platform::config::load_text("c", "[shortcut]\nextra_page_keys = \"[]\"\n"));
}

TEST(ConfigEdits, TriggerLettersSwapInsteadOfClashing) {
    struct Case {
        std::string_view key;
        char32_t letter;
        std::string_view expression, question;
    };
    // The file starts with expression = v and question = u. Giving u to expression would leave
    // both on the same letter, so question receives the v that expression gives up. The last row
    // does the same from the other side, and i is held by neither, so there the other key keeps
    // its letter.
    const Case cases[] = {
        {"expression", U'u', "u", "v"},  // takes the question letter: the two swap
        {"question", U'i', "v", "i"},    // a free letter: only one write
        {"question", U'v', "u", "v"},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.write("[shortcut]\nexpression = \"v\"\nquestion = \"u\"\n");
        config::set_trigger_char(rig.app, c.key, c.letter);
        EXPECT_THAT(rig.read(), HasSubstr("expression = \"" + std::string(c.expression) + "\"")) << c.key;
        EXPECT_THAT(rig.read(), HasSubstr("question = \"" + std::string(c.question) + "\"")) << c.key;
    }
}

TEST(ConfigEdits, ModelChoice) {
    Rig rig;
    rig.write("[model]\nname = \"tavun\"\nenabled = true\n");
    // Choosing no model only turns enabled off. The name stays in the file, so the earlier choice
    // is still on record.
    config::select_model(rig.app, std::nullopt);
    EXPECT_EQ(rig.read(), "[model]\nname = \"tavun\"\nenabled = false\n");
    config::select_model(rig.app, LocalModelKind::Serradel);
    EXPECT_EQ(rig.read(), "[model]\nname = \"serradel\"\nenabled = true\n");
}

// A code rule is stored in a table named after the current scheme. With code = "off" there is no
// such table to write to, so the message must leave the file unchanged. With wubi86 the table
// [code.wubi86] is created when it is missing.
TEST(ConfigEdits, CodeRuleWithoutSchemeWritesNothing) {
    Rig rig;
    rig.write("[general]\ncode = \"off\"\n");
    app::update(rig.app, msg::SetCodeRule{"top", true});
    EXPECT_EQ(rig.read(), "[general]\ncode = \"off\"\n");
    rig.write("[general]\ncode = \"wubi86\"\n");
    app::update(rig.app, msg::SetCodeRule{"top", true});
    EXPECT_THAT(rig.read(), HasSubstr("[code.wubi86]\ntop = true"));
}

// ---- text fields ----------------------------------------------------------------

void type_into(App& app, TextFieldId id, std::string text) { app.text_fields[id] = config::single_line_state(std::move(text)); }

// The commit filters what was typed: full-width marks, the blank and the letters go, and repeats
// shrink to one, so "，。`` ab!!?" becomes "`!?". The cleaned text is also put back into the field,
// so the page shows what was stored.
TEST(TextFields, HalfWidthSymbolsKeepTheListedOnesOnce) {
    Rig rig;
    rig.write("[general]\nhalf_width_symbols = \"\"\n");
    type_into(rig.app, TextFieldId::HalfWidthSymbols, "，。`` ab!!?");
    config::commit_text(rig.app, TextFieldId::HalfWidthSymbols);
    EXPECT_EQ(rig.app.config.general.half_width_symbols, "`!?");
    EXPECT_EQ(rig.app.field_text(TextFieldId::HalfWidthSymbols), "`!?");
    // The direct call shows which ASCII symbols are on the list: the ten from # to | in front of
    // the "a", like letters and digits, are dropped, and the rest keep the order in which they
    // were typed.
    EXPECT_EQ(config::filter_half_width_symbols("#%&*+-/=@|a1!\"$'(),.:;<>?[\\]^_`{}~"),
              "!\"$'(),.:;<>?[\\]^_`{}~");
}

TEST(TextFields, BaseUrlIsTrimmedAndPlainHttpOnlyToThisMachine) {
    struct Case {
        std::string_view typed;
        bool stored;
    };
    const Case cases[] = {
        {"  https://api.example.com/v1  ", true},
        {"HTTPS://API.EXAMPLE.COM", true},
        {"http://127.0.0.1:8080/v1", true},
        {"http://localhost/v1", true},
        {"http://[::1]:11434", true},
        {"http://api.example.com/v1", false},
        {"http://127.0.0.1.example.com/", false},
        {"http://user@evil.example/", false},
        {"ftp://127.0.0.1/", false},
        {"", false},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.write("[predict]\nbase_url = \"https://old.example/v1\"\n");
        type_into(rig.app, TextFieldId::CloudBaseUrl, std::string(c.typed));
        config::commit_text(rig.app, TextFieldId::CloudBaseUrl);
        // A refused address puts the old one back into both the configuration and the field.
        const std::string expect =
            c.stored ? std::string(base::text::trim(c.typed)) : std::string("https://old.example/v1");
        EXPECT_EQ(rig.app.config.predict.base_url, expect) << c.typed;
        EXPECT_EQ(rig.app.field_text(TextFieldId::CloudBaseUrl), expect) << c.typed;
        // Committing an empty field is no mistake to complain about: the old address returns
        // without a notice.
        EXPECT_EQ(rig.app.notice.shown_at("cloud"), !c.stored && !c.typed.empty()) << c.typed;
    }
}

TEST(TextFields, ApiKeyGoesToAPrivateEnvFileNeverIntoTheConfiguration) {
    Rig rig;
    rig.write("[predict]\napi_key_env = \"VT_SETTINGS_TEST_KEY\"\n");
    // The file starts with a comment, a foreign variable and an older key, and it is readable by
    // everyone. The commit must replace just the key's line and also tighten the mode of a file
    // that already exists, not only of one it creates.
    veltrana::testing::write_text(rig.dir / ".env", "# mine\nVELTRANA_LOG=debug\nVT_SETTINGS_TEST_KEY=old\n");
    ::chmod((rig.dir / ".env").c_str(), 0644);
    type_into(rig.app, TextFieldId::CloudApiKey, "  sk-new-key-123  ");
    config::commit_text(rig.app, TextFieldId::CloudApiKey);
    EXPECT_EQ(veltrana::testing::read_text(rig.dir / ".env"),
              "# mine\nVELTRANA_LOG=debug\nVT_SETTINGS_TEST_KEY=\"sk-new-key-123\"\n");
    struct stat st {};
    ASSERT_EQ(::stat((rig.dir / ".env").c_str(), &st), 0);
    // The mask keeps the nine permission bits, since st_mode also holds the file type. 0600 leaves
    // reading and writing to the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_THAT(rig.read(), Not(HasSubstr("sk-new")));
    // The field is emptied after saving, so the key doesn't stay on the page.
    EXPECT_EQ(rig.app.field_text(TextFieldId::CloudApiKey), "");
    ASSERT_TRUE(rig.app.notice.shown_at("cloud"));
    EXPECT_EQ(*rig.app.notice.text, "密钥已保存");
    // The new key takes effect in the running process without a restart. The variable is removed
    // afterwards so that it can't reach other tests.
    EXPECT_EQ(rig.app.config.predict.resolve_api_key(), "sk-new-key-123");
    ::unsetenv("VT_SETTINGS_TEST_KEY");
}

// A key in the configuration is used as long as it is there. Saving a new one therefore has to
// delete the api_key line, together with the comment above it, or the old key could go on hiding
// the new one from .env.
TEST(TextFields, AnOlderKeyInTheConfigurationMakesWayForTheNewOne) {
    Rig rig;
    rig.write("[predict]\n# my key\napi_key = \"sk-old\"\napi_key_env = \"VT_SETTINGS_TEST_KEY2\"\nmodel = \"m\"\n");
    // Reading a key that an older file holds still works.
    EXPECT_EQ(rig.app.config.predict.resolve_api_key(), "sk-old");
    type_into(rig.app, TextFieldId::CloudApiKey, "sk-brand-new");
    config::commit_text(rig.app, TextFieldId::CloudApiKey);
    EXPECT_EQ(rig.read(), "[predict]\napi_key_env = \"VT_SETTINGS_TEST_KEY2\"\nmodel = \"m\"\n");
    EXPECT_EQ(rig.app.config.predict.resolve_api_key(), "sk-brand-new");
    ::unsetenv("VT_SETTINGS_TEST_KEY2");
}

// Blanks around a key are trimmed, as the earlier case shows, but a blank, a tab or a non-ASCII
// character inside it refuses the key. Nothing is written then, not even an empty .env, and the
// field is cleared all the same.
TEST(TextFields, ApiKeyWithBlankOrNonAsciiIsRejected) {
    for (std::string_view typed : {"sk abc", "sk-密钥", "sk\tx"}) {
        Rig rig;
        rig.write("[predict]\napi_key_env = \"VT_SETTINGS_TEST_KEY3\"\n");
        type_into(rig.app, TextFieldId::CloudApiKey, std::string(typed));
        config::commit_text(rig.app, TextFieldId::CloudApiKey);
        EXPECT_FALSE(std::filesystem::exists(rig.dir / ".env")) << typed;
        ASSERT_TRUE(rig.app.notice.shown_at("cloud"));
        EXPECT_THAT(*rig.app.notice.text, HasSubstr("密钥没有保存")) << typed;
        EXPECT_EQ(rig.app.field_text(TextFieldId::CloudApiKey), "");
    }
}

TEST(TextFields, UnreadableEnvFileIsNotReplaced) {
    Rig rig;
    rig.write("[predict]\napi_key_env = \"VT_SETTINGS_TEST_KEY4\"\n");
    // A folder in the file's place makes reading fail in a way that isn't "not found". The other
    // lines of .env couldn't be carried over, so the save must give up instead of starting a new
    // file.
    std::filesystem::create_directory(rig.dir / ".env");
    type_into(rig.app, TextFieldId::CloudApiKey, "sk-x");
    config::commit_text(rig.app, TextFieldId::CloudApiKey);
    EXPECT_TRUE(std::filesystem::is_directory(rig.dir / ".env"));
    ASSERT_TRUE(rig.app.notice.text);
    EXPECT_THAT(*rig.app.notice.text, HasSubstr("密钥没有保存"));
}

TEST(TextFields, FuzzyRules) {
    {
        Rig rig;
        const std::string text = "[fuzzy]\ncustom = [\"zh=z\", \"an=ang\"]\n";
        rig.write(text);
        // Full-width commas and equals signs count like the ASCII ones, and blanks around "=" are
        // ignored. The two good rules equal those already stored, so the file must not change by a
        // byte; the unknown word is named in the notice and leaves the field.
        type_into(rig.app, TextFieldId::CustomFuzzyRules, "zh = z，an＝ang  qq");
        config::commit_text(rig.app, TextFieldId::CustomFuzzyRules);
        EXPECT_EQ(rig.read(), text);
        ASSERT_TRUE(rig.app.notice.shown_at("fuzzy-custom"));
        EXPECT_EQ(*rig.app.notice.text, "认不出这些，没加：qq");
        EXPECT_EQ(rig.app.field_text(TextFieldId::CustomFuzzyRules), "zh=z an=ang");
    }
    {
        Rig rig;
        // an=ang is switched off but is missing from the new list. Its entry in custom_off must go
        // with it, or the file would keep a switch for a rule that no longer exists. The repeated
        // zh=z is stored once.
        rig.write("[fuzzy]\ncustom = [\"zh=z\", \"an=ang\"]\ncustom_off = [\"an=ang\"]\n");
        type_into(rig.app, TextFieldId::CustomFuzzyRules, "zh=z ch=c zh=z");
        config::commit_text(rig.app, TextFieldId::CustomFuzzyRules);
        EXPECT_EQ(rig.read(), "[fuzzy]\ncustom = [\"zh=z\", \"ch=c\"]\ncustom_off = []\n");
        EXPECT_FALSE(rig.app.notice.text);
    }
    // Capitals are lowered, the separators may be ; 、 or a comma, and empty pieces between commas
    // are skipped without being reported. A rule that maps q to itself is rejected.
    auto list = config::parse_fuzzy_rule_list("  ZH = Z ; hua=fa、q=q,,");
    EXPECT_EQ(list.accepted, (std::vector<std::string>{"zh=z", "hua=fa"}));
    EXPECT_EQ(list.rejected, (std::vector<std::string>{"q=q"}));
}

// The input and language pages' worked examples.
TEST(TextFields, WorkedExamplesOfTheInputSidePages) {
    EXPECT_EQ(config::filter_half_width_symbols("《$$;a!"), "$;!");
    // Order is that of first appearance, so the second zh=j adds nothing. The form alone doesn't
    // make a rule: xx=yy has its equals sign and is still rejected, next to a word without one.
    const struct {
        const char* typed;
        std::vector<std::string> accepted;
        std::vector<std::string> rejected;
    } cases[] = {
        {"ian = iang；fa＝hua", {"ian=iang", "fa=hua"}, {}},
        {"zh = j，an=ang; zh=j", {"zh=j", "an=ang"}, {}},
        {"ian=iang nothing xx=yy", {"ian=iang"}, {"nothing", "xx=yy"}},
        {"", {}, {}},
    };
    for (const auto& c : cases) {
        const auto list = config::parse_fuzzy_rule_list(c.typed);
        EXPECT_EQ(list.accepted, c.accepted) << c.typed;
        EXPECT_EQ(list.rejected, c.rejected) << c.typed;
    }
    // An empty commit replaces the configured rules by none.
    Rig rig;
    rig.write("[fuzzy]\ncustom = [\"zh=z\"]\n");
    type_into(rig.app, TextFieldId::CustomFuzzyRules, "");
    config::commit_text(rig.app, TextFieldId::CustomFuzzyRules);
    EXPECT_TRUE(rig.app.config.fuzzy.custom.empty());
}

TEST(TextFields, MultilineState) {
    // CR LF becomes one line feed and a lone CR becomes one too, so the seven characters typed...
    // shrink to "a\nb\nc". Caret and anchor both stand at its end, 5, which means nothing is
    // selected.
    auto state = config::multiline_state("a\r\nb\rc");
    EXPECT_EQ(state.text, "a\nb\nc");
    EXPECT_EQ(state.caret, 5u);
    EXPECT_EQ(state.anchor, 5u);
    EXPECT_TRUE(state.multiline);
}

}  // namespace
}  // namespace veltrana::settings
