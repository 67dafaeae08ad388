/*
 * Checks how clipboard settings are read from TOML text and how single keys are written back to a
 * config file. The load tests work on strings through loaded(), which turns a failed load into a
 * test failure. The write tests use a scratch folder and read the file back, both as raw text, to
 * see that nothing else changed, and through the loader, to see that the value survives the round
 * trip.
 */
#include "veltrana-clipboard/settings.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "veltrana-testing/scratch.hpp"

namespace {

using veltrana::clipboard::ClipboardError;
using veltrana::clipboard::ClipboardSettings;
using veltrana::clipboard::Hotkey;
using veltrana::clipboard::PanelEdge;
namespace settings = veltrana::clipboard::settings;

// A failed load is recorded as a non-fatal failure and replaced by the defaults, so value checks
// in the caller still run instead of reading an empty result.
ClipboardSettings loaded(const std::string& text) {
    auto s = settings::load(text);
    EXPECT_TRUE(s) << text;
    return s.value_or(ClipboardSettings::defaults());
}

TEST(ClipboardSettingsLoad, DefaultsForEmptyAndForeignFiles) {
    // A table without the keys looked for counts as absent: the last text has a [shortcut] table,
    // yet the hotkey stays at its default.
    for (std::string text : {"", "[general]\npage_size = 7\n[dictionaries]\nx = 1\n", "[shortcut]\npredict = 'ctrl+j'\n"}) {
        EXPECT_EQ(loaded(text), ClipboardSettings::defaults()) << text;
    }
    ClipboardSettings d = ClipboardSettings::defaults();
    // The flags are in the order ctrl, shift, alt, win, followed by the key in lower case.
    EXPECT_EQ(d.hotkey, (Hotkey{true, false, true, false, 'v'}));
    EXPECT_EQ(d.excluded_apps, (std::vector<std::string>{"KeePass", "KeePassXC", "1Password", "Bitwarden"}));
    EXPECT_TRUE(d.sync_neon);
    EXPECT_EQ(d.edge, PanelEdge::Bottom);
}

TEST(ClipboardSettingsLoad, UnreadableSectionsGiveNothing) {
    // Broken syntax and a section name that holds something other than a table both give an empty
    // result. A bad value inside a proper table costs just that key, as the next tests show.
    for (std::string text : {"clipboard = 3\n", "general = 'x'\n", "[shortcut\n", "shortcut = [1]\n"}) {
        EXPECT_FALSE(settings::load(text)) << text;
    }
}

TEST(ClipboardSettingsLoad, HistoryLimitRange) {
    // Values outside 1 to 100000 fall back to 1000 and are not clamped, so 100001 gives 1000 and
    // not 100000. Floats and quoted numbers are not converted, and a number too large for 64 bits
    // does not fail the rest of the file.
    const std::pair<std::string, std::uint64_t> cases[] = {
        {"100000", 100000}, {"1", 1}, {"500", 500}, {"100001", 1000}, {"0", 1000},
        {"-5", 1000},       {"500.0", 1000},        {"\"500\"", 1000}, {"99999999999999999999", 1000},
    };
    for (auto& [value, want] : cases) {
        EXPECT_EQ(loaded("[clipboard]\nhistory_limit = " + value + "\n").history_limit, want) << value;
    }
}

TEST(ClipboardSettingsLoad, LenientKeys) {
    // Edge names match in exact lower case only; 'Top' and the number 2 both end up as the
    // default, bottom.
    const std::pair<std::string, PanelEdge> edges[] = {
        {"'top'", PanelEdge::Top},       {"'left'", PanelEdge::Left}, {"'right'", PanelEdge::Right},
        {"'bottom'", PanelEdge::Bottom}, {"'Top'", PanelEdge::Bottom}, {"2", PanelEdge::Bottom},
    };
    for (auto& [value, want] : edges) EXPECT_EQ(loaded("[clipboard]\nedge = " + value).edge, want) << value;

    ClipboardSettings s = loaded(
        "[general]\nui_language = 'en'\n[clipboard]\nenabled = 'yes'\npaused = true\nsync_enabled = true\n"
        "excluded_apps = ['Foo.EXE', 3, 'bar']\ndevice_name = ' Desk '\n");
    // A string is no boolean, so 'yes' does not switch this on.
    EXPECT_FALSE(s.enabled);
    EXPECT_TRUE(s.paused);
    EXPECT_TRUE(s.sync_enabled);
    EXPECT_TRUE(s.sync_neon);
    // The number 3 is dropped without losing the strings around it, and these keep their case;
    // matching lowers it later.
    EXPECT_EQ(s.excluded_apps, (std::vector<std::string>{"Foo.EXE", "bar"}));
    EXPECT_EQ(s.device_name, " Desk ");
    EXPECT_EQ(s.ui_language, "en");
    EXPECT_TRUE(s.sync_to_clipboard);
    EXPECT_FALSE(loaded("[clipboard]\nsync_to_clipboard = false\n").sync_to_clipboard);
    // The number 0 does not count as false, so the setting stays on.
    EXPECT_TRUE(loaded("[clipboard]\nsync_to_clipboard = 0\n").sync_to_clipboard);

    // A value of the wrong type brings back the default list, while an empty array is a valid
    // choice that excludes nothing.
    EXPECT_EQ(loaded("[clipboard]\nexcluded_apps = 'KeePass'").excluded_apps, ClipboardSettings::defaults().excluded_apps);
    EXPECT_TRUE(loaded("[clipboard]\nexcluded_apps = []").excluded_apps.empty());
    EXPECT_EQ(loaded("clipboard = { paused = true }").paused, true);
}

TEST(ClipboardSettingsLoad, Hotkeys) {
    // Text is split at plus signs, spaces around the parts are ignored but tabs are not, and case
    // does not matter. There must be at least one modifier and a key of one character. The symbol
    // forms of win and shift also need plus signs between them, and a plus sign itself cannot be
    // the key.
    const std::pair<std::string, std::optional<Hotkey>> cases[] = {
        {"Ctrl + Alt + V", Hotkey{true, false, true, false, 'v'}},
        {"shift+1", Hotkey{false, true, false, false, '1'}},
        {"ctrl+shift+alt+win+k", Hotkey{true, true, true, true, 'k'}},
        {"\u2318+\u21e7+v", Hotkey{false, true, false, true, 'v'}},
        {"ctrl+.", Hotkey{true, false, false, false, '.'}},
        {"\u2318\u21e7v", std::nullopt},
        {"ctrl+", std::nullopt},
        {"v", std::nullopt},
        {"hyper+v", std::nullopt},
        {"ctrl\t+v", std::nullopt},
        {"ctrl+ab", std::nullopt},
        {"ctrl++", std::nullopt},
    };
    for (auto& [text, want] : cases) EXPECT_EQ(Hotkey::parse(text), want) << text;
    // A hotkey that does not parse, or is no string, costs only itself: the file still loads, with
    // the default hotkey.
    EXPECT_EQ(loaded("[shortcut]\nclipboard = 'hyper+v'").hotkey, ClipboardSettings::defaults().hotkey);
    EXPECT_EQ(loaded("[shortcut]\nclipboard = 5").hotkey, ClipboardSettings::defaults().hotkey);
    EXPECT_EQ(loaded("[shortcut]\nclipboard = 'alt+c'").hotkey, (Hotkey{false, false, true, false, 'c'}));
}

TEST(ClipboardSettings, UiLanguage) {
    // The value is trimmed first. A blank one becomes zh-Hans, while "system" becomes the empty
    // string, so an empty result does not mean that nothing was set.
    const std::pair<std::string, std::string> cases[] = {
        {"  system ", ""}, {"", "zh-Hans"}, {"  ", "zh-Hans"}, {"en", "en"}, {" ja ", "ja"},
    };
    for (auto& [value, want] : cases) {
        ClipboardSettings s;
        s.ui_language = value;
        EXPECT_EQ(settings::ui_language(s), want) << value;
    }
}

TEST(ClipboardSettings, ShouldRecordByProgramKey) {
    ClipboardSettings s;
    // Program and list entry are both reduced to a key before they are compared: the last part of
    // the path, in lower case, without its .exe or .app ending. Here both become "keepass".
    EXPECT_FALSE(s.should_record("C:\\Program Files\\KeePass\\KeePass.exe"));
    // Keys must be equal as a whole; starting with an excluded name is not enough.
    EXPECT_TRUE(s.should_record("C:\\x\\KeePassXCx.exe"));
    EXPECT_FALSE(s.should_record("/usr/bin/keepassxc"));
    EXPECT_TRUE(s.should_record(""));
    // Only one ending is taken off.
    EXPECT_EQ(settings::program_key("a.exe.exe"), "a.exe");
    EXPECT_EQ(settings::program_key(".exe"), "");
    EXPECT_EQ(settings::program_key("X.APP"), "x");
    s.excluded_apps = {"Foo.EXE", "bar"};
    EXPECT_FALSE(s.should_record("/opt/foo.exe"));
    EXPECT_TRUE(s.should_record(""));
    // This entry reduces to the empty key, which is also the key of an unknown program, so the two
    // now match.
    s.excluded_apps = {".exe"};
    EXPECT_FALSE(s.should_record(""));
    s.excluded_apps = {};
    // Pausing stops recording for every program, even with an empty exclusion list.
    s.paused = true;
    EXPECT_FALSE(s.should_record(""));
    EXPECT_FALSE(s.should_record("notepad.exe"));
}

TEST(ClipboardSettingsWrite, MissingFileGetsOnlyTheTable) {
    veltrana::testing::ScratchDir dir;
    auto path = dir / "Veltrana" / "config.toml";
    // Neither the file nor its folder exists yet, so the write has to make both.
    ASSERT_TRUE(settings::write_bool(path, "paused", true));
    EXPECT_EQ(veltrana::testing::read_text(path), "[clipboard]\npaused = true\n");
    EXPECT_TRUE(settings::load(veltrana::testing::read_text(path))->paused);
}

TEST(ClipboardSettingsWrite, OnlyTheWrittenLineChanges) {
    veltrana::testing::ScratchDir dir;
    auto path = dir / "config.toml";
    // The fixture has comments, blank lines and a second "enabled" key in another table, so
    // rewriting the whole file or hitting the wrong table would show.
    const std::string before =
        "# mine\n[general]\npage_size = 5 # five\n\n[clipboard]\n# keep me\nenabled = true\npaused = false  # note\n"
        "device_name = \"old\"\n\n[status_bar]\nenabled = true\n";
    veltrana::testing::write_text(path, before);
    ASSERT_TRUE(settings::write_bool(path, "paused", true));
    std::string want = before;
    // 14 is the length of "paused = false", so the two spaces and the note after it must survive.
    want.replace(want.find("paused = false"), 14, "paused = true");
    EXPECT_EQ(veltrana::testing::read_text(path), want);
    // The quotes inside the name have to be escaped in the file for the load below to succeed.
    ASSERT_TRUE(settings::write_device_name(path, "Desk \"2\""));
    auto s = settings::load(veltrana::testing::read_text(path));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->device_name, "Desk \"2\"");
    // This key is not in the file yet, so it is added and not replaced.
    ASSERT_TRUE(settings::set_value(path, "history_limit", veltrana::base::toml::Value(std::int64_t{300})));
    EXPECT_EQ(settings::load(veltrana::testing::read_text(path))->history_limit, 300u);
}

TEST(ClipboardSettingsWrite, BrokenFilesAreLeftAlone) {
    veltrana::testing::ScratchDir dir;
    auto path = dir / "config.toml";
    // The second text is valid TOML, but its clipboard key is no table, so there is nowhere to put
    // the value; both cases give the same error.
    for (std::string text : {"[clipboard\n", "clipboard = 3\n"}) {
        veltrana::testing::write_text(path, text);
        auto r = settings::write_bool(path, "paused", true);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().kind(), ClipboardError::Kind::BadConfig);
        EXPECT_EQ(r.error().to_string(), "config file is not valid TOML: " + path.string());
        EXPECT_EQ(veltrana::testing::read_text(path), text);
    }
}

TEST(ClipboardSettingsWrite, IoFailuresNameTheirStep) {
    veltrana::testing::ScratchDir dir;
    veltrana::testing::write_text(dir / "file", "x");
    // A regular file stands where a parent folder is needed, so creating the folder fails.
    auto create = settings::write_bool(dir / "file" / "sub" / "config.toml", "paused", true);
    ASSERT_FALSE(create);
    EXPECT_TRUE(create.error().to_string().starts_with("cannot create clipboard data directory: "))
        << create.error().to_string();

    // A folder at the config path exists but cannot be read as a file.
    std::filesystem::create_directories(dir / "folder.toml");
    auto read = settings::write_bool(dir / "folder.toml", "paused", true);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().step(), ClipboardError::Step::Read);
    EXPECT_TRUE(read.error().to_string().starts_with("cannot read ")) << read.error().to_string();

    // Root is not bound by permission bits, so the write would not fail for it.
    if (::geteuid() != 0) {
        auto locked = dir / "locked";
        std::filesystem::create_directories(locked);
        veltrana::testing::write_text(locked / "config.toml", "[clipboard]\n");
        ::chmod(locked.c_str(), 0500);
        // Mode 0500 allows reading but no new entry in the folder. The mode is put back before the
        // assertions, since a failing ASSERT returns at once and files in a read-only folder
        // cannot be deleted.
        auto write = settings::write_bool(locked / "config.toml", "paused", true);
        ::chmod(locked.c_str(), 0700);
        ASSERT_FALSE(write);
        EXPECT_EQ(write.error().step(), ClipboardError::Step::Write);
        EXPECT_TRUE(write.error().to_string().starts_with("cannot write ")) << write.error().to_string();
        EXPECT_EQ(veltrana::testing::read_text(locked / "config.toml"), "[clipboard]\n");
    }
}

}  // namespace
