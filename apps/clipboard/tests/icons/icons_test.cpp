/*
 * Checks how a program's path leads to its icon. desktop::scan reads the desktop entries, an Index
 * finds the entry for a program, a ThemeLookup turns the entry's icon name into a file, and
 * AppIcons does all of it and keeps the loaded result. The first tests feed text straight to the
 * parsers. The others run on a scratch desktop whose environment variables must be set before any
 * of the lookups is built, because data_dirs, search_path and from_environment take their folders
 * from there.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "clipboard_app/system/app_icons.hpp"
#include "clipboard_app/system/desktop_entry.hpp"
#include "clipboard_app/system/icon_theme.hpp"
#include "tessaline/image/png.hpp"
#include "veltrana-testing/scratch.hpp"

namespace veltrana::clipboard_app::system {
namespace {

namespace fs = std::filesystem;
using veltrana::testing::write_text;

// Only the program word counts, so arguments and codes such as %U fall away. Quotes keep a path
// with spaces together, and an escaped quote inside them is restored. A leading env, by name or by
// path, is skipped along with its NAME=value words, so "env" on its own leaves nothing.
TEST(DesktopEntry, ExecProgram) {
    const struct {
        std::string exec, program;
    } cases[] = {
        {"gedit %U", "gedit"},
        {"  /usr/bin/gimp-2.10 %U", "/usr/bin/gimp-2.10"},
        {"\"/opt/My App/app\" --new %f", "/opt/My App/app"},
        {"\"/opt/say \\\"hi\\\"/run\"", "/opt/say \"hi\"/run"},
        {"env GDK_BACKEND=x11 LANG=C /opt/tool/bin/tool -x", "/opt/tool/bin/tool"},
        {"/usr/bin/env FOO=1 tool", "tool"},
        {"env", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(desktop::exec_program(c.exec), c.program) << c.exec;
}

TEST(DesktopEntry, OnlyApplicationsWithAnIconCount) {
    // Two traps: the translated Icon[de] must not replace Icon, and the keys of the action group
    // further down must not overwrite those of the main one. The id is not in the text but passed
    // in by the caller.
    const auto entry = desktop::parse("# made by hand\n[Desktop Entry]\nType=Application\nName=Editor\n"
                                      "Icon[de]=other\nIcon=text-editor\nExec=editor %F\nStartupWMClass=Ed\n"
                                      "[Desktop Action new]\nExec=other\nIcon=wrong\n",
                                      "org.example.Editor");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->icon, "text-editor");
    EXPECT_EQ(entry->program, "editor");
    EXPECT_EQ(entry->wm_class, "Ed");
    EXPECT_EQ(entry->id, "org.example.Editor");
    // In order: not an application, hidden, without an icon, and without the [Desktop Entry]
    // group.
    const char* refused[] = {
        "[Desktop Entry]\nType=Link\nIcon=x\nURL=https://example.org\n",
        "[Desktop Entry]\nType=Application\nIcon=x\nExec=x\nHidden=true\n",
        "[Desktop Entry]\nType=Application\nExec=x\n",
        "[Other]\nType=Application\nIcon=x\n",
    };
    for (const char* text : refused) EXPECT_FALSE(desktop::parse(text, "x")) << text;
}

TEST(IconTheme, FoldersNearestTheSize) {
    const icons::Theme theme = icons::parse_index(
        "[Icon Theme]\nName=Test\nInherits=Base, hicolor\nDirectories=16x16/apps,32x32/apps,48x48/apps,scalable/apps,missing\n"
        "[16x16/apps]\nSize=16\nType=Fixed\n[32x32/apps]\nSize=32\n[48x48/apps]\nSize=48\nType=Threshold\nThreshold=4\n"
        "[scalable/apps]\nSize=128\nMinSize=8\nMaxSize=512\nType=Scalable\n");
    // Five folders are listed but "missing" has no group to describe it, so four remain. The space
    // after the comma in Inherits is trimmed.
    ASSERT_EQ(theme.dirs.size(), 4u);
    EXPECT_EQ(theme.inherits, (std::vector<std::string>{"Base", "hicolor"}));
    // A distance of 0 means that the folder fits. The second folder names no type and so gets the
    // theme format's default, Threshold with 2: size 34 still fits, while 35 is off by 3, counted
    // from 32 and not from the edge at 34. The scalable one fits from 8 to 512, so 4 is off by 4
    // and 600 by 88.
    const struct {
        std::size_t dir;
        int size, distance;
    } cases[] = {
        {0, 32, 16}, {0, 16, 0}, {1, 32, 0}, {1, 34, 0}, {1, 35, 3}, {2, 32, 16}, {2, 44, 0},
        {3, 32, 0},  {3, 4, 4},  {3, 600, 88},
    };
    for (const auto& c : cases)
        EXPECT_EQ(icons::size_distance(theme.dirs[c.dir], c.size), c.distance) << theme.dirs[c.dir].path << " " << c.size;
}

// A scratch desktop: data dirs with applications and an icon theme, a
// program folder, and the environment pointing at them.
class Desktop : public ::testing::Test {
protected:
    // Runs before each test. HOME, the XDG folders and PATH all point into the scratch folder, so
    // icons and programs installed on the machine can't change the results.
    void SetUp() override {
        env_.set("HOME", (dir_ / "home").string());
        env_.set("XDG_DATA_HOME", (dir_ / "home/share").string());
        env_.set("XDG_CONFIG_HOME", (dir_ / "home/config").string());
        // Two folders joined by a colon, in order of preference.
        env_.set("XDG_DATA_DIRS", (dir_ / "system").string() + ":" + (dir_ / "other").string());
        env_.set("PATH", (dir_ / "bin").string());
        write_text(dir_ / "system/icons/hicolor/index.theme",
                   "[Icon Theme]\nName=Hicolor\nDirectories=16x16/apps,32x32/apps,scalable/apps\n"
                   "[16x16/apps]\nSize=16\nType=Fixed\n[32x32/apps]\nSize=32\nType=Fixed\n"
                   "[scalable/apps]\nSize=128\nMinSize=8\nMaxSize=512\nType=Scalable\n");
        png(dir_ / "system/icons/hicolor/16x16/apps/editor.png", 16);
        png(dir_ / "system/icons/hicolor/32x32/apps/editor.png", 32);
        write_text(dir_ / "system/icons/hicolor/scalable/apps/viewer.svg", svg);
        // Lies outside any theme, so it can be found only through the pixmaps fallback.
        png(dir_ / "other/pixmaps/loner.png", 24);
        // The editor is started through a link on the PATH; the process
        // image is the file the link points to.
        write_text(dir_ / "opt/editor-2/editor-bin", "#!/bin/sh\n");
        // The folder must exist before the link can be made in it.
        fs::create_directories(dir_ / "bin");
        fs::create_symlink(dir_ / "opt/editor-2/editor-bin", dir_ / "bin/editor");
        // The subfolder becomes part of the id: vendor/editor.desktop is "vendor-editor".
        write_text(dir_ / "system/applications/vendor/editor.desktop",
                   "[Desktop Entry]\nType=Application\nName=Editor\nExec=editor %U\nIcon=editor\n");
        // The Exec line names the launcher, flatpak, and not the program, so this entry has to be
        // found by its id.
        write_text(dir_ / "system/applications/org.example.Viewer.desktop",
                   "[Desktop Entry]\nType=Application\nName=Viewer\nExec=flatpak run viewer\nIcon=viewer\n");
        // Here the icon is an absolute path instead of a name, and the window class differs from
        // the program in Exec.
        write_text(dir_ / "system/applications/shell.desktop",
                   "[Desktop Entry]\nType=Application\nExec=/usr/bin/shellish\nStartupWMClass=Term\nIcon=" +
                       (dir_ / "system/icons/hicolor/scalable/apps/viewer.svg").string() + "\n");
        // The user's own entry hides the system's of the same id.
        write_text(dir_ / "home/share/applications/gone.desktop",
                   "[Desktop Entry]\nType=Application\nExec=gone\nIcon=editor\nHidden=true\n");
        write_text(dir_ / "system/applications/gone.desktop",
                   "[Desktop Entry]\nType=Application\nExec=gone\nIcon=editor\n");
    }
    // Writes a square picture of one colour. The side is what tells the files apart once they are
    // loaded. ASSERT_TRUE returns from the function it is in, so the function has to return void.
    static void png(const fs::path& path, std::uint32_t side) {
        auto pixmap = tessaline::Pixmap::create(side, side);
        ASSERT_TRUE(pixmap);
        for (std::uint32_t y = 0; y < side; ++y)
            for (std::uint32_t x = 0; x < side; ++x) pixmap->set_pixel(x, y, tessaline::Color::rgba(200, 30, 30).premultiplied());
        write_text(path, tessaline::image::encode_png(*pixmap));
    }
    static constexpr const char* svg =
        "<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16'><rect width='16' height='16' fill='#1e90ff'/></svg>";

    veltrana::testing::ScratchDir dir_;
    veltrana::testing::ScopedEnv env_;
};

TEST_F(Desktop, EntriesAreFoundByProgramWindowClassOrId) {
    const auto entries = desktop::scan(desktop::data_dirs());
    // vendor/editor, org.example.Viewer, shell; gone is hidden by the user's.
    ASSERT_EQ(entries.size(), 3u);
    // The search path is needed to resolve a bare "editor" to the link in bin, and from there to
    // the file it points to.
    const desktop::Index index(entries, desktop::search_path());
    const struct {
        fs::path program;
        std::string id;
    } cases[] = {
        {dir_ / "opt/editor-2/editor-bin", "vendor-editor"},  // Exec through the link
        {"/usr/lib/viewer/viewer", "org.example.Viewer"},      // the id's last part
        {"/opt/x/term", "shell"},                              // StartupWMClass, case aside
        {"/usr/bin/gone", ""},
        {"/usr/bin/unknown", ""},
    };
    for (const auto& c : cases) {
        // find gives null when no entry matches, which the next line compares as an empty id.
        const desktop::Entry* e = index.find(c.program);
        EXPECT_EQ(e ? e->id : "", c.id) << c.program;
    }
}

TEST_F(Desktop, IconsComeFromTheThemeNearestTheSizeOrThePixmaps) {
    icons::ThemeLookup theme = icons::ThemeLookup::from_environment();
    // The editor has 16 and 32 pixel files, and the folder at distance 0 wins for each size.
    EXPECT_EQ(theme.find("editor", 32), dir_ / "system/icons/hicolor/32x32/apps/editor.png");
    EXPECT_EQ(theme.find("editor", 16), dir_ / "system/icons/hicolor/16x16/apps/editor.png");
    // The viewer exists just as an SVG, whose folder covers the sizes from 8 to 512.
    EXPECT_EQ(theme.find("viewer", 32), dir_ / "system/icons/hicolor/scalable/apps/viewer.svg");
    EXPECT_EQ(theme.find("loner", 32), dir_ / "other/pixmaps/loner.png");
    EXPECT_FALSE(theme.find("nothing", 32));
    // A name that climbs out of the folder is not followed, although hicolor does have an index
    // file.
    EXPECT_FALSE(theme.find("../hicolor/index", 32));

    // A user theme that inherits hicolor is asked first.
    write_text(dir_ / "home/config/gtk-3.0/settings.ini", "[Settings]\ngtk-icon-theme-name = Mine\n");
    write_text(dir_ / "home/.icons/Mine/index.theme",
               "[Icon Theme]\nInherits=hicolor\nDirectories=apps/24\n[apps/24]\nSize=24\nType=Fixed\n");
    png(dir_ / "home/.icons/Mine/apps/24/editor.png", 24);
    // The spaces around the equals sign are not part of the name.
    EXPECT_EQ(icons::gtk_icon_theme(), "Mine");
    // A new lookup is built after the settings and the theme have been written, so that it starts
    // from the user's theme.
    icons::ThemeLookup mine = icons::ThemeLookup::from_environment();
    // The theme's order goes before the size: the user's 24 pixel icon beats the exact 32 pixel
    // one of the parent.
    EXPECT_EQ(mine.find("editor", 32), dir_ / "home/.icons/Mine/apps/24/editor.png");
    // The user's theme has no viewer, so the search goes on to the inherited one.
    EXPECT_EQ(mine.find("viewer", 32), dir_ / "system/icons/hicolor/scalable/apps/viewer.svg");
}

TEST_F(Desktop, AProgramsIconIsLoadedOnceAndKept) {
    AppIcons icons;
    const std::string editor = (dir_ / "opt/editor-2/editor-bin").string();
    const tessaline::Fill* fill = icons.icon(editor);
    ASSERT_TRUE(fill);
    const auto* image = std::get_if<tessaline::Fill::Image>(&fill->value);
    ASSERT_TRUE(image);
    // A width of 32 shows which of the editor's two files was loaded.
    EXPECT_EQ(image->bitmap->width(), 32u);
    // The same pointer comes back, so the second request did not load the picture again.
    EXPECT_EQ(icons.cached(editor), fill);
    // An absolute icon path, and a name through the theme, as SVG.
    EXPECT_TRUE(std::holds_alternative<tessaline::Fill::Svg>(icons.icon("/opt/x/term")->value));
    EXPECT_TRUE(std::holds_alternative<tessaline::Fill::Svg>(icons.icon("/usr/lib/viewer/viewer")->value));
    // No entry: the program's own name in the pixmaps.
    EXPECT_TRUE(icons.icon("/usr/games/loner"));
    EXPECT_FALSE(icons.icon("/usr/bin/unknown"));
    EXPECT_FALSE(icons.icon(""));
    // cached only looks at what was asked for before and does not start a search of its own.
    EXPECT_FALSE(icons.cached("/usr/bin/never-asked"));

    // Broken or oversized files give no icon.
    write_text(dir_ / "other/pixmaps/broken.png", "not a png");
    // 2 MiB of blanks, refused for its size. Like broken.png it lies in the pixmaps under the
    // program's name, so the path without a desktop entry leads to it. Neither name was asked for
    // earlier, so no kept answer can hide the new files.
    write_text(dir_ / "other/pixmaps/huge.svg", std::string(2 * 1024 * 1024, ' '));
    EXPECT_FALSE(icons.icon("/usr/bin/broken"));
    EXPECT_FALSE(icons.icon("/usr/bin/huge"));
    EXPECT_FALSE(load_icon_file(dir_ / "other/pixmaps/loner.xpm"));
}

}  // namespace
}  // namespace veltrana::clipboard_app::system
