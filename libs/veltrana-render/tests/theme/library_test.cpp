/*
 * Checks how theme texts become renderers and how a theme library is put together from the
 * built-in table and a user folder. Helpers write theme files into a scratch folder, a scan, a
 * folder load or a direct parse turns them into Renderer objects or errors, and the tests compare
 * ids, resolved values and captured log text. A refused user theme leaves its reason only in the
 * log, so the capture has to exist before the call whose warnings are checked. Several tests pick
 * built-in themes by position, so the table order (base first, slate at 4, sakura last) is shared
 * knowledge here.
 */
#include "veltrana-render/theme/library.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "veltrana-base/log/capture.hpp"
#include "veltrana-testing/scratch.hpp"

namespace theme = veltrana::render::theme;
namespace library = veltrana::render::theme::library;
namespace fs = std::filesystem;
using veltrana::render::Renderer;
using veltrana::testing::ScratchDir;
using ::testing::HasSubstr;

namespace {

// Creates the parent folders first, so one call can place a nested file such as a/theme.json;
// folders that already exist are no error. The folder-reading test writes one path twice and
// counts on the second text replacing the first.
void write(const fs::path& path, std::string_view text) {
    fs::create_directories(path.parent_path());
    veltrana::testing::write_text(path, text);
}

// The leading // line and the comma before the last brace are not strict JSON, so each accepted
// theme also shows that the reader takes both. The id and parent are pasted in unescaped and must
// not hold quotes or backslashes.
std::string user_theme(std::string_view id, std::string_view extends = "glass") {
    return "// mine\n{\"extends\": \"" + std::string(extends) + "\", \"meta\": {\"id\": \"" + std::string(id) +
           "\", \"name\": \"mine\"},}\n";
}

// Keeps the library's order, so comparing the result checks order and duplicates as well as
// membership.
std::vector<std::string> ids_of(const library::ThemeLibrary& lib) {
    std::vector<std::string> out;
    for (const auto& r : lib.themes) out.push_back(r.id());
    return out;
}

// Table order, not alphabetical. The size also serves as the index of the first user theme in a
// scanned library: six built-ins, so user themes start at 6.
const std::vector<std::string> builtin_ids = {"veltrana", "system-blue", "sujian", "glass", "slate", "sakura"};

}  // namespace

TEST(ThemeLibrary, EveryBuiltInThemeReadsInTableOrder) {
    const auto& list = library::builtin_renderers();
    // Has to stop the test on a mismatch: the loop runs to list.size() and indexes both
    // builtin_ids and names, which a longer list would overrun.
    ASSERT_EQ(list.size(), builtin_ids.size());
    // Parallel to builtin_ids, position by position; a theme added to or moved in the table needs
    // the same change in both.
    const char* names[] = {"岚栖绿", "系统蓝", "素笺", "玻璃", "墨岩", "樱花"};
    for (std::size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i].id(), builtin_ids[i]);
        EXPECT_EQ(list[i].theme().meta.name, names[i]);
        EXPECT_EQ(list[i].theme().schema, 1u);
    }
    EXPECT_EQ(Renderer::default_theme().id(), "veltrana");
    EXPECT_FALSE(Renderer::default_theme().dark());
    // Ids match by exact case: the upper-case spelling gives no text, while the lower-case one
    // below does.
    EXPECT_EQ(library::builtin_theme_text("GLASS"), std::nullopt);
    EXPECT_TRUE(library::builtin_theme_text("glass"));
}

TEST(ThemeLibrary, BuiltInThemesHaveNoDanglingReferencesAndLoadTheirPictures) {
    veltrana::base::log::ScopedCapture capture(veltrana::base::log::ScopedCapture::Others::Mute);
    // The texts are parsed here, inside the capture, so that warnings raised while reading end up
    // in the log checked at the end.
    for (const auto& row : theme::builtin_themes()) {
        auto r = Renderer::from_theme_text(row.text, false);
        ASSERT_TRUE(r) << row.id << ": " << r.error().display();
    }
    const Renderer& sakura = library::builtin_renderers().back();
    EXPECT_EQ(sakura.embedded().size(), 12u);
    const auto& assets = sakura.assets();
    // Pictures are sorted by format into two lists. Their sum has to equal the 12 embedded
    // entries, or a picture was lost on loading.
    EXPECT_EQ(assets.pngs.size() + assets.svgs.size(), 12u);
    EXPECT_TRUE(sakura.theme_font_files().empty());
    // A dangling reference is only a warning and does not fail the parse, so the asserts in the
    // loop cannot show it; the empty log does.
    EXPECT_EQ(capture.text(), "");
}

TEST(ThemeLibrary, TheBaseThemeNamesTheValuesOfItsListing) {
    const Renderer& base = library::builtin_renderers().front();
    const auto& t = base.theme();
    EXPECT_EQ(t.text.styles.at("candidate").size, 16);
    EXPECT_EQ(t.text.styles.at("index").line_height, 14);
    EXPECT_EQ(t.status.gear_size, 15);
    EXPECT_EQ(t.keyboard.key_width, 42);
    EXPECT_EQ(t.panel.cell, 46);
    EXPECT_EQ(base.resolve_color(theme::ColorRef::variable("accent")).value, 0x7f52be94u);
    // with_dark is called on a const reference and gives a renderer of its own, so the shared
    // built-in keeps its appearance for later tests.
    EXPECT_EQ(base.with_dark(true).resolve_color(theme::ColorRef::variable("surface")).value, 0xff1e1e1eu);
    EXPECT_EQ(t.components.size(), 7u);
    // slate merges its window deltas over the base trees.
    const auto& slate = library::builtin_renderers()[4].theme();
    // The cast gives a null pointer when the node is of another kind, hence the assert before the
    // pointer is used.
    const auto* vertical = slate.windows.vertical.kind.as<theme::NodeKind::Frame>();
    ASSERT_NE(vertical, nullptr);
    EXPECT_EQ(vertical->radius, 0);
    EXPECT_EQ(vertical->children.size(), 3u);
    EXPECT_EQ(slate.windows.vertical.box.min_width, 180);
}

TEST(ThemeLibrary, WithoutAFolderOnlyTheBuiltInThemes) {
    auto lib = library::scan_user_themes(std::nullopt);
    EXPECT_EQ(ids_of(lib), builtin_ids);
    // Zero stands for "no folder"; the scan of a real folder further down is expected to give a
    // nonzero value.
    EXPECT_EQ(lib.fingerprint, 0u);
    EXPECT_FALSE(lib.dir);
}

// Each folder breaks at most one rule, so the log line it causes can be traced to that rule. Two
// of them are accepted, a-theme and b-theme; the others are refused with a warning or passed over
// in silence.
TEST(ThemeLibrary, UserThemesAreListedOrRefusedWithAReason) {
    ScratchDir dir;
    // Written before a-theme but expected after it, so the listed order must not follow the order
    // of creation.
    write(dir / "b-theme/theme.json", user_theme("b-theme"));
    write(dir / "a-theme/theme.json", user_theme("a-theme", "sakura"));
    write(dir / "wrong/theme.json", user_theme("other"));
    // Folder name and id agree here; the theme is refused because the id itself is a word for an
    // appearance.
    write(dir / "dark/theme.json", user_theme("dark"));
    write(dir / "glass/theme.json", user_theme("glass"));
    // Without an id of its own the theme inherits its parent's, so the log reports id=glass for
    // the folder no-id. The reason given is the folder mismatch and not the clash with a built-in,
    // so the folder check comes first.
    write(dir / "no-id/theme.json", R"({"extends": "glass"})");
    write(dir / "broken/theme.json", "{");
    // The parent is neither a built-in theme nor one of the folders written here.
    write(dir / "upward/theme.json", user_theme("upward", "my-theme"));
    // A folder without theme.json and a file lying directly in the themes folder are not themes at
    // all, so neither appears in the list.
    fs::create_directories(dir / "empty");
    write(dir / "loose.json", user_theme("loose"));

    veltrana::base::log::ScopedCapture capture(veltrana::base::log::ScopedCapture::Others::Mute);
    auto lib = library::scan_user_themes(dir.path());
    std::vector<std::string> expected = builtin_ids;
    expected.push_back("a-theme");
    expected.push_back("b-theme");
    EXPECT_EQ(ids_of(lib), expected);
    EXPECT_EQ(lib.dir, dir.path());
    EXPECT_NE(lib.fingerprint, 0u);

    std::string log = capture.text();
    EXPECT_THAT(log, HasSubstr("用户主题meta.id 与目录名不一致，跳过 path=" + (dir / "wrong/theme.json").string() + " id=other"));
    EXPECT_THAT(log, HasSubstr("用户主题meta.id 与目录名不一致，跳过 path=" + (dir / "no-id/theme.json").string() +
                               " id=glass"));
    EXPECT_THAT(log, HasSubstr("用户主题外观词不能当主题 id，跳过"));
    EXPECT_THAT(log, HasSubstr("用户主题与内置主题重名，跳过 path=" + (dir / "glass/theme.json").string() + " id=glass"));
    EXPECT_THAT(log, HasSubstr("用户主题读不进来，跳过 path=" + (dir / "broken/theme.json").string() +
                               " error=invalid theme file: EOF while parsing an object at line 1 column 1"));
    EXPECT_THAT(log, HasSubstr("error=unknown base theme my-theme"));
    // Passing over a folder without theme.json must be silent. The search covers the whole log,
    // paths included, so no refused folder in this test may have "empty" in its name.
    EXPECT_THAT(log, ::testing::Not(HasSubstr("empty")));

    // A theme that extends an image theme draws with its parent's pictures.
    const Renderer& a = lib.themes[builtin_ids.size()];
    EXPECT_EQ(a.assets().svgs.size() + a.assets().pngs.size(), 12u);
    // embedded() covers what the theme's own text carries, which is nothing here, although
    // assets() above yields the parent's 12 pictures.
    EXPECT_TRUE(a.embedded().empty());
}

TEST(ThemeLibrary, ResolvingFallsBackToTheBaseThemeWithAWarning) {
    auto lib = library::scan_user_themes(std::nullopt);
    EXPECT_EQ(library::resolve_theme(lib, "glass", false).id(), "glass");
    EXPECT_TRUE(library::resolve_theme(lib, "glass", true).dark());
    veltrana::base::log::ScopedCapture capture(veltrana::base::log::ScopedCapture::Others::Mute);
    for (std::string_view id : {"GLASS", ""}) {
        // Cleared for each id, so that a warning is looked for only in the output of its own call.
        capture.clear();
        Renderer r = library::resolve_theme(lib, id, true);
        EXPECT_EQ(r.id(), "veltrana");
        // The fallback changes the theme but still honours the requested appearance.
        EXPECT_TRUE(r.dark());
        EXPECT_THAT(capture.text(), HasSubstr("没有这个主题，用缺省主题 id=" + std::string(id)));
    }
    // sakura locks the light appearance.
    EXPECT_FALSE(library::resolve_theme(lib, "sakura", true).dark());
}

TEST(ThemeLibrary, TheFingerprintNoticesThemeFilesAndFoldersOnly) {
    ScratchDir dir;
    write(dir / "a/theme.json", user_theme("a"));
    std::uint64_t first = library::themes_fingerprint(dir.path());
    EXPECT_EQ(library::themes_fingerprint(dir.path()), first);
    // Neither a picture inside a theme folder nor a loose file beside the folders may change the
    // fingerprint.
    write(dir / "a/images/new.png", "x");
    write(dir / "loose.txt", "x");
    EXPECT_EQ(library::themes_fingerprint(dir.path()), first);

    auto file = dir / "a/theme.json";
    // Moves the time explicitly, because rewriting the file at once could leave the same timestamp
    // on a coarse file system clock. The content stays the same, so the modification time alone
    // has to change the fingerprint.
    fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(5));
    std::uint64_t touched = library::themes_fingerprint(dir.path());
    EXPECT_NE(touched, first);
    fs::create_directories(dir / "b");
    std::uint64_t added = library::themes_fingerprint(dir.path());
    EXPECT_NE(added, touched);
    // The number of folders is unchanged, so only the name can make the difference; a fingerprint
    // that merely counted folders would miss this.
    fs::rename(dir / "b", dir / "c");
    EXPECT_NE(library::themes_fingerprint(dir.path()), added);
}

TEST(ThemeLibrary, ANewerSchemaReadsWithOneWarning) {
    veltrana::base::log::ScopedCapture capture(veltrana::base::log::ScopedCapture::Others::Mute);
    for (auto [schema, warned] : {std::pair{2, true}, {1, false}, {0, false}}) {
        capture.clear();
        auto r = Renderer::from_theme_text(
            R"({"schema": )" + std::to_string(schema) + R"(, "meta": {"id": "x"}, "future_key": {"a": 1}})", false);
        ASSERT_TRUE(r) << r.error().display();
        // One comparison covers both directions: schema 2 must give the message, while 1 and 0
        // must not. The unknown key future_key is present in all three texts and must not stop
        // them from reading.
        EXPECT_EQ(capture.text().find("主题格式比当前版本新，只按认得的部分画 id=x schema=2 supported=1") != std::string::npos,
                  warned);
    }
}

// Unlike a component cycle, a reference to nothing is not fatal: each one gives a warning that
// names the place (components.pager, status) and the missing name.
TEST(ThemeLibrary, DanglingReferencesWarnAndTheThemeStillReads) {
    veltrana::base::log::ScopedCapture capture(veltrana::base::log::ScopedCapture::Others::Mute);
    auto r = Renderer::from_theme_text(
        R"({"meta": {"id": "x"}, "components": {"pager": {"type": "use", "component": "gone"}},
            "status": {"background": "@nothing"}})",
        false);
    ASSERT_TRUE(r) << r.error().display();
    std::string log = capture.text();
    EXPECT_THAT(log, HasSubstr("主题引用有误：components.pager: 组件 gone 不存在 id=x"));
    EXPECT_THAT(log, HasSubstr("主题引用有误：status: 颜色变量 @nothing 不存在 id=x"));
}

// The cycle runs through a frame's child: row holds a use of word, and word uses row. The check
// therefore has to follow children as well as direct uses, and the message spells out the path
// until the first name comes round again.
TEST(ThemeLibrary, AComponentThatUsesItselfRefusesTheTheme) {
    auto r = Renderer::from_theme_text(
        R"({"meta": {"id": "x"}, "components": {"row": {"type": "frame", "children": [{"type": "use", "component": "word"}]},
            "word": {"type": "use", "component": "row"}}})",
        false);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().display(), "invalid components: 组件 word 用到了自己：word → row → word");
}

TEST(ThemeLibrary, AThemeFolderThatCannotBeReadIsAReadError) {
    ScratchDir dir;
    auto missing = theme::load_theme_dir(dir.path(), false);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, theme::ThemeError::Kind::Read);
    EXPECT_EQ(missing.error().display(), "cannot read theme file: No such file or directory");
    // The byte 0xff never occurs in UTF-8. The backslash after it ends the hex escape; a hex digit
    // in that place would be read as part of it.
    write(dir / "theme.json", "{\"meta\": {\"id\": \"\xff\"}}");
    auto not_utf8 = theme::load_theme_dir(dir.path(), false);
    ASSERT_FALSE(not_utf8);
    EXPECT_EQ(not_utf8.error().display(), "cannot read theme file: stream did not contain valid UTF-8");
    // A folder theme that only names an id and a built-in parent is that theme.
    write(dir / "theme.json", user_theme("mine", "slate"));
    auto mine = theme::load_theme_dir(dir.path(), true);
    ASSERT_TRUE(mine) << mine.error().display();
    EXPECT_EQ(mine->id(), "mine");
    // Compares the whole window trees, so the parent's windows must arrive unchanged when the
    // child sets only its id and name.
    EXPECT_EQ(mine->theme().windows, library::builtin_renderers()[4].theme().windows);
    EXPECT_TRUE(mine->dark());
}
