/*
 * Tests changing a single key of a configuration file while the rest of the text stays as the user
 * wrote it. Most tests hand a text to `patched`, which writes it, makes one change and returns the
 * file for an exact comparison. Longer tests make several changes to one file or load it again, to
 * show that the meaning survived along with the text. The remaining ones cover the move of the old
 * theme words to `appearance`, files that must not be overwritten, and a file reached through a
 * link.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "veltrana-testing/scratch.hpp"
#include "veltrana-platform/config/file.hpp"
#include "veltrana-platform/config/template.hpp"

namespace config = veltrana::platform::config;
namespace fs = std::filesystem;
using config::ConfigError;
using config::PatchValue;
using veltrana::testing::read_text;
using veltrana::testing::ScratchDir;
using veltrana::testing::write_text;
using ::testing::HasSubstr;

namespace {

// `VELTRANA_TEST_DIR` has to be defined by the build as the folder that holds `golden`.
std::string golden(const std::string& name) { return read_text(std::string(VELTRANA_TEST_DIR) + "/golden/" + name); }

// Patches a file holding `text` and returns what the file holds afterwards.
std::string patched(const std::string& text, std::string_view table, std::string_view key, const PatchValue& value) {
    // Each call has its own folder, so no patch sees the result of another.
    ScratchDir dir;
    write_text(dir / "config.toml", text);
    auto r = config::set_value(dir / "config.toml", table, key, value);
    // An ASSERT macro returns without a value and cannot be used in a function that returns a
    // string. The error text is only asked for when the check fails.
    EXPECT_TRUE(r.ok()) << r.error().to_string();
    return read_text(dir / "config.toml");
}

// Changes the first occurrence only, so `from` should be unique in the text. If it is not found,
// the test fails and the text comes back unchanged, since `replace` would throw at that position.
std::string replaced(std::string text, std::string_view from, std::string_view to) {
    std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

TEST(Patch, GoldenFile) {
    ScratchDir dir;
    fs::path path = dir / "config.toml";
    write_text(path, golden("patch-input.toml"));
    struct Step {
        std::string_view table;
        std::string_view key;
        PatchValue value;
    };
    // The steps run in order on the same file, each on the output of the one before, and the
    // expected file holds the result of all seven. A new step needs the golden file changed with
    // it.
    const Step steps[] = {
        {"general", "page_size", std::int64_t{5}},
        {"status_bar", "x", std::int64_t{120}},
        {"status_bar", "y", std::int64_t{-40}},
        {"status_bar", "enabled", false},
        {"general", "traditional_variant", std::string("hongkong")},
        {"update", "channel", std::string("beta")},
        {"code.wubi86", "top", false},
    };
    for (const Step& s : steps) {
        auto r = config::set_value(path, s.table, s.key, s.value);
        ASSERT_TRUE(r.ok()) << r.error().to_string();
    }
    EXPECT_EQ(read_text(path), golden("patch-expected.toml"));
    // Matching text is not enough: the file must also still load, with the patched numbers and
    // switches in their places.
    auto loaded = config::load(path);
    ASSERT_TRUE(loaded.ok()) << loaded.error().to_string();
    EXPECT_EQ(loaded->general.page_size, 5u);
    EXPECT_EQ(loaded->status_bar.x, 120);
    EXPECT_EQ(loaded->status_bar.y, -40);
    EXPECT_EQ(loaded->code.at("wubi86").top, false);
}

TEST(Patch, TemplateFile) {
    std::string tpl(config::default_template());
    // After `size`; the commented-out `# x = 0` stays as it was.
    EXPECT_EQ(patched(tpl, "status_bar", "x", std::int64_t{120}), replaced(tpl, "size = 100\n", "size = 100\nx = 120\n"));

    // No file: the template with the one key changed.
    ScratchDir dir;
    // Neither the folder nor the file exists. The change is made to a copy of the template, so the
    // user gets a full file and not one with a single key.
    ASSERT_TRUE(config::set_value(dir / "sub" / "config.toml", "general", "full_width_punctuation", false).ok());
    EXPECT_EQ(read_text(dir / "sub" / "config.toml"),
              replaced(tpl, "full_width_punctuation = true\n", "full_width_punctuation = false\n"));
}

TEST(Patch, TableShapes) {
    struct Case {
        const char* name;
        std::string before;
        std::string_view table;
        std::string_view key;
        PatchValue value;
        std::string after;
    };
    // A top-level value that has to become a section moves behind the other tables: `general = 3`
    // before `[other]` comes out as `[general]` after it. Values in positional form get their
    // names by position, so `[true, 100]` becomes enabled = true and x = 100 before y = 7 is
    // added, and the comment above moves along. Dotted keys and a byte-order mark are kept as they
    // are.
    const Case cases[] = {
        {"comments around the key stay", "[general]\n# above\npage_size = 9   # nine\nx = 1\n", "general", "page_size",
         std::int64_t{5}, "[general]\n# above\npage_size = 5   # nine\nx = 1\n"},
        {"two missing tables get a header each", "[general]\na = 1\n", "code.wubi86", "top", false,
         "[general]\na = 1\n\n[code]\n\n[code.wubi86]\ntop = false\n"},
        {"inline table becomes a section", "general = { page_size = 3, theme = \"x\" }\n[other]\na = 1\n", "general",
         "font", std::string("Sans"), "[other]\na = 1\n\n[general]\npage_size = 3\ntheme = \"x\"\nfont = \"Sans\"\n"},
        {"a plain value is replaced", "general = 3\n[other]\na = 1\n", "general", "page_size", std::int64_t{5},
         "[other]\na = 1\n\n[general]\npage_size = 5\n"},
        {"a date is replaced", "status_bar = 1979-05-27\n", "status_bar", "x", std::int64_t{1},
         "[status_bar]\nx = 1\n"},
        {"positional section keeps its values", "# bar\nstatus_bar = [true, 100]\n[general]\n", "status_bar", "y",
         std::int64_t{7}, "[general]\n\n# bar\n[status_bar]\nenabled = true\nx = 100\ny = 7\n"},
        {"a sub-table under the key is replaced", "[status_bar]\nsize = 90\n[status_bar.x]\nq = 1\n", "status_bar",
         "x", std::int64_t{3}, "[status_bar]\nsize = 90\nx = 3\n"},
        {"dotted keys stay dotted", "status_bar.size = 90\n", "status_bar", "x", std::int64_t{3},
         "status_bar.size = 90\nstatus_bar.x = 3\n"},
        {"byte-order mark kept", "\xEF\xBB\xBF[general]\npage_size = 9\n", "general", "page_size", std::int64_t{4},
         "\xEF\xBB\xBF[general]\npage_size = 4\n"},
        {"strings get basic quotes", "[general]\nlast_traditional = 'taiwan'\n", "general", "last_traditional",
         std::string("hong\"kong"), "[general]\nlast_traditional = \"hong\\\"kong\"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The whole file is compared, so a lost comment or an extra blank line fails the row.
        EXPECT_EQ(patched(c.before, c.table, c.key, c.value), c.after);
    }
}

// A section in its positional form turns into named keys without losing or
// changing any value: the loaded configuration is the same before and after
// a patch of a key that no reader knows.
TEST(Patch, PositionalSectionsKeepEveryValue) {
    // Each row gives one section as an array whose values belong to its keys by position alone. A
    // row has to follow the order in which the loader reads that section.
    const char* sections[] = {
        "general = [\"ja\", false, true, 5, \",.\"]",
        "auto_phrase = [false, 6]",
        "fuzzy = [true, false, true, false, true, false, true, false, true, true, [\"zh=j\"], [\"an=ang\"]]",
        "dictionaries = [[\"idioms\", \"law\"], false, [\"a\"], [\"b\"]]",
        "aux_code = [true, \"stroke\", [\"d\"]]",
        "apps = [[\"a.exe\"], [\"b.exe\"]]",
        "predict = [true, false, \"http://localhost:1\", \"m\", \"pos-key-123456\", \"ENV_X\", 1, 2, 3, 4, 5, 6, false, "
        "false, \"low\"]",
        "status_bar = [true, 100, -5, 90]",
        "model = [true, \"tavun\", \"saver\", 5]",
        "clipboard = [true, \"top\", 5, true, [\"x\"], true, false, \"dev\"]",
        "update = [false, \"beta\"]",
    };
    ScratchDir dir;
    fs::path path = dir / "config.toml";
    for (const char* line : sections) {
        SCOPED_TRACE(line);
        write_text(path, std::string("# mine\n") + line + "\n");
        auto before = config::load(path);
        ASSERT_TRUE(before.ok()) << before.error().to_string();
        // A row equal to the defaults would prove nothing, because losing the whole section would
        // then give the same configuration.
        ASSERT_NE(*before, config::Config::defaults());
        // Takes the characters before the first space, so "fuzzy = [true" gives "fuzzy". Each row
        // must therefore start with the bare name and a space.
        std::string name(line, std::string_view(line).find(' '));
        ASSERT_TRUE(config::set_value(path, name, "patched_by_test", true).ok());
        std::string text = read_text(path);
        // The array has become a section with a header, the form in which a named key can be
        // added.
        EXPECT_THAT(text, HasSubstr("[" + name + "]\n"));
        EXPECT_THAT(text, HasSubstr("patched_by_test = true\n"));
        auto after = config::load(path);
        ASSERT_TRUE(after.ok()) << after.error().to_string() << "\n" << text;
        EXPECT_EQ(*after, *before) << text;
    }
}

// Holds "dark" in `theme`, a word that now belongs to `appearance`, under an old comment of two
// lines with a blank one between them.
const std::string older_file =
    "[general]\n# 主题：system / light / dark\n\n# 旧说明第二行\ntheme = \"dark\"\npage_size = 9\n";

TEST(Patch, AppearanceMovesOutOfTheme) {
    std::string theme_line = std::string(config::theme_comment_line) + "\n";
    std::string appearance_line = std::string(config::appearance_comment_line) + "\n";

    // Setting a theme would overwrite "dark" and lose the user's choice, so the word moves to a
    // new `appearance` key at the end of the section. The old comment gives way to the current
    // line.
    EXPECT_EQ(patched(older_file, "general", "theme", std::string("sakura")),
              "[general]\n" + theme_line + "theme = \"sakura\"\npage_size = 9\n" + appearance_line +
                  "appearance = \"dark\"\n");
    // The other way round, the new value "light" wins over the old "dark", and `theme` gets
    // "veltrana" in place of the word that moved out.
    EXPECT_EQ(patched(older_file, "general", "appearance", std::string("light")),
              "[general]\n" + theme_line + "theme = \"veltrana\"\npage_size = 9\n" + appearance_line +
                  "appearance = \"light\"\n");
    // Spaces around the word do not hide it.
    EXPECT_THAT(patched("[general]\ntheme = \" light \"\n", "general", "theme", std::string("glass")),
                HasSubstr("appearance = \"light\"\n"));

    // Any other key or table leaves theme and appearance alone.
    EXPECT_EQ(patched(older_file, "general", "page_size", std::int64_t{5}),
              replaced(older_file, "page_size = 9", "page_size = 5"));
    // The new section goes to the end after a blank line, and `theme` still says "dark".
    EXPECT_EQ(patched(older_file, "status_bar", "enabled", true), older_file + "\n[status_bar]\nenabled = true\n");
    // A theme that is a theme id needs nothing moved.
    EXPECT_EQ(patched("[general]\n# mine\ntheme = \"glass\"\n", "general", "theme", std::string("slate")),
              "[general]\n# mine\ntheme = \"slate\"\n");
}

TEST(Patch, ThemeValueKind) {
    struct Case {
        const char* text;
        config::ThemeValueKind kind;
    };
    // An ideographic space, U+3000, is trimmed like an ordinary one, so the second row is Dark.
    // The words are matched with their case, so "Light" is Other. A number, a `general` that is no
    // table and a missing key are Other too, not errors.
    const Case cases[] = {
        {"[general]\ntheme = \"system\"\n", config::ThemeValueKind::System},
        {"[general]\ntheme = \"\\u3000dark \"\n", config::ThemeValueKind::Dark},
        {"[general]\ntheme = \"Light\"\n", config::ThemeValueKind::Other},
        {"[general]\ntheme = 1\n", config::ThemeValueKind::Other},
        {"general = 1\n", config::ThemeValueKind::Other},
        {"", config::ThemeValueKind::Other},
    };
    for (const Case& c : cases) {
        // `doc` is what the check works on, so no file is needed here.
        auto doc = veltrana::base::toml::parse(c.text);
        ASSERT_TRUE(doc.ok()) << c.text;
        EXPECT_EQ(config::theme_value_kind(*doc), c.kind) << c.text;
    }
}

TEST(Patch, NeverWritesOverWhatItCannotRead) {
    struct Case {
        const char* name;
        std::string text;
        ConfigError::Kind kind;
    };
    // The first row is readable text that does not parse, which is an Edit error. In the second,
    // C3 opens a two-byte character but a quote follows, so the text cannot be decoded and the
    // error is Read.
    const Case cases[] = {
        {"syntax error", "[general]\npage_size = = 3\n", ConfigError::Kind::Edit},
        {"not UTF-8", "[general]\nfont = \"\xC3\"\n", ConfigError::Kind::Read},
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_text(dir / "config.toml", c.text);
        auto r = config::set_value(dir / "config.toml", "general", "page_size", std::int64_t{5});
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().kind(), c.kind);
        // The refusal must leave the bytes alone; starting again from the template would wipe what
        // the user has.
        EXPECT_EQ(read_text(dir / "config.toml"), c.text);
    }
    fs::create_directories(dir / "folder.toml");
    auto folder = config::set_value(dir / "folder.toml", "general", "page_size", std::int64_t{5});
    ASSERT_FALSE(folder.ok());
    EXPECT_EQ(folder.error().kind(), ConfigError::Kind::Read);
    // A folder in the file's place must not be removed to make room.
    EXPECT_TRUE(fs::is_directory(dir / "folder.toml"));

    write_text(dir / "file", "x");
    // The parent is a plain file, so there is nothing to read and no folder can be made. The
    // failure belongs to the write.
    auto blocked = config::set_value(dir / "file" / "config.toml", "general", "page_size", std::int64_t{5});
    ASSERT_FALSE(blocked.ok());
    EXPECT_EQ(blocked.error().kind(), ConfigError::Kind::Write);
}

}  // namespace

TEST(Patch, WritesThroughALinkedFile) {
    // Users who keep their configuration with their other dotfiles link it
    // into the profile; a toggle in the engine must not cut that link.
    ScratchDir dir;
    write_text(dir / "dotfiles" / "veltrana.toml", "[general]\npage_size = 5\n");
    fs::create_directories(dir / "roaming");
    // The target is relative to the folder of the link, so it leads from `roaming` over to
    // `dotfiles`.
    fs::create_symlink("../dotfiles/veltrana.toml", dir / "roaming" / "config.toml");

    auto r = config::set_value(dir / "roaming" / "config.toml", "status_bar", "enabled", PatchValue(true));
    ASSERT_TRUE(r.ok()) << r.error().to_string();
    // Putting a new file at the linked path would replace the link and leave the dotfile at its
    // old content, so both the link and its target are checked.
    EXPECT_TRUE(fs::is_symlink(dir / "roaming" / "config.toml"));
    // Read at the target and not through the link, to show that the change arrived there beside
    // the old key.
    const std::string text = read_text(dir / "dotfiles" / "veltrana.toml");
    EXPECT_THAT(text, HasSubstr("page_size = 5"));
    EXPECT_THAT(text, HasSubstr("enabled = true"));
}
