/*
 * Tests the move of a user profile from its old flat layout into subfolders of the roaming and
 * local folders. At start, layout rules give old names a target, the items that hold the user's
 * own data are copied to a backup folder, and then the items are moved. A target that already
 * exists wins, and the old item stays where it was and is reported again at the next start. Links
 * are treated as links throughout, and a failed backup does not stop the moves. Most tests build a
 * profile in a scratch folder, run the migration and compare whole folder trees, so that
 * unexpected leftovers show up too.
 */
#include "veltrana-platform/user_dirs/migrate.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <map>

#include "veltrana-testing/scratch.hpp"
#include "veltrana-base/log/capture.hpp"

namespace fs = std::filesystem;
namespace migrate = veltrana::platform::user_dirs::migrate;
using ::testing::AllOf;
using ::testing::Contains;
using ::testing::HasSubstr;
using veltrana::base::log::ScopedCapture;
using veltrana::platform::UserDirs;
using veltrana::testing::read_text;
using veltrana::testing::ScratchDir;
using veltrana::testing::write_text;

namespace {

// Every path under `root` with its contents (files), "<dir>" or "-> target".
std::map<std::string, std::string> tree(const fs::path& root) {
    std::map<std::string, std::string> out;
    if (!fs::exists(root)) return out;
    // The iterator does not enter linked folders by default, so a link that points back up the
    // tree is listed once and does not loop.
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        std::string rel = it->path().lexically_relative(root).string();
        // Links are tested first because is_directory looks at what a link points to and would
        // report a linked folder as "<dir>".
        if (it->is_symlink()) {
            out[rel] = "-> " + fs::read_symlink(it->path()).string();
        } else if (it->is_directory()) {
            out[rel] = "<dir>";
        } else {
            out[rel] = read_text(it->path());
        }
    }
    return out;
}

// "scratch" has to stay declared before "dirs": members are initialised in order of declaration,
// and the paths of "dirs" are built from it.
struct Profile {
    ScratchDir scratch;
    UserDirs dirs{scratch / "roam", scratch / "local"};

    void file(const fs::path& rel, const std::string& text = "") { write_text(dirs.roaming / rel, text); }
};

}  // namespace

TEST(Migrate, LayoutTargets) {
    const UserDirs d{"/r", "/l"};
    struct Case {
        const char* name;
        bool folder;
        const char* target;  // nullptr: stays
    };
    // Both the name and the kind of item decide: "themes" moves as a folder and stays as a file,
    // and "usage.tsv" the other way round. Names are case-sensitive, so "User.tsv" stays.
    // "user-vocab.tsv" goes to records although it also starts with "user", so its own rule must
    // win over the one for learning files. "dicts" has no single target because its files are
    // sorted one by one. "learning" and "custom" belong to the new layout and must not be moved
    // again.
    const Case cases[] = {
        {"codes", true, "/r/custom/codes"},
        {"themes", true, "/r/custom/themes"},
        {"schemes", true, "/r/custom/schemes"},
        {"code_dicts", true, "/r/custom/code_dicts"},
        {"models", true, "/l/downloads/models"},
        {"glossaries", true, "/l/downloads/glossaries"},
        {"model-p2c", true, "/l/downloads/models/peltaris-serradel"},
        {"usage.tsv", false, "/r/records/usage.tsv"},
        {"user-vocab.tsv", false, "/r/records/user-vocab.tsv"},
        {"api-usage.lock", false, "/r/records/api-usage.lock"},
        {"input-log.jsonl", false, "/r/records/input-log.jsonl"},
        {"update.json", false, "/l/cache/update.json"},
        {"dict-index.json", false, "/l/cache/dict-index.json"},
        {"user.tsv", false, "/r/learning/user.tsv"},
        {"userdata.tsv.bak", false, "/r/learning/userdata.tsv.bak"},
        {"User.tsv", false, nullptr},
        {"user.txt", false, nullptr},
        {"themes", false, nullptr},
        {"usage.tsv", true, nullptr},
        {"user.tsv", true, nullptr},
        {"dicts", true, nullptr},
        {"config.toml", false, nullptr},
        {".env", false, nullptr},
        {"learning", true, nullptr},
        {"custom", true, nullptr},
    };
    for (const Case& c : cases) {
        auto t = migrate::layout_target(d, c.name, c.folder);
        EXPECT_EQ(t, c.target ? std::optional<fs::path>(c.target) : std::nullopt) << c.name << " " << c.folder;
    }
}

TEST(Migrate, OldProfileIsMovedAndBackedUpOnce) {
    Profile p;
    p.file("user.tsv", "learned");
    p.file("usage.tsv", "usage");
    p.file("config.toml", "[general]\n");
    p.file("themes/night/theme.json", "{}");
    p.file("dicts/a.vt", "downloaded");
    p.file("dicts/b.tsv", "imported");
    // Of all these entries just "a" is a usable id; the others lack an id, have a number for one,
    // or sit in a section that is not a list. They must be skipped without losing "a", which marks
    // a.vt as a download.
    p.file("dict-index.json", R"({"dicts": [{"id": "a"}, {"name": "no id"}, {"id": 5}], "bundled": "not a list"})");
    p.file("model-p2c/weights.bin", "w");

    ScopedCapture capture(ScopedCapture::Others::Mute);
    // Creating the folders also runs the migration, so an ordinary start is enough to move an old
    // profile.
    p.dirs.ensure_created();
    // The four items are user.tsv, usage.tsv, the themes folder and dicts/b.tsv. The model, the
    // index and a.vt can be fetched or made again and are left out.
    EXPECT_THAT(capture.lines(), Contains(AllOf(HasSubstr("INFO veltrana_platform::user_dirs::migrate: "
                                                          "user data backed up before moving dir="),
                                                HasSubstr("items=4"))));
    EXPECT_THAT(capture.lines(),
                Contains(HasSubstr("user data moved source=\"" + (p.dirs.roaming / "user.tsv").string())));

    const fs::path& r = p.dirs.roaming;
    const fs::path& l = p.dirs.local;
    EXPECT_EQ(read_text(r / "learning/user.tsv"), "learned");
    EXPECT_EQ(read_text(r / "records/usage.tsv"), "usage");
    EXPECT_EQ(read_text(r / "custom/themes/night/theme.json"), "{}");
    // The two dictionaries part ways: a.vt is in the index and goes to the local downloads, while
    // b.tsv is not and goes to the roaming custom folder as the user's own.
    EXPECT_EQ(read_text(l / "downloads/dicts/a.vt"), "downloaded");
    EXPECT_EQ(read_text(r / "custom/dicts/b.tsv"), "imported");
    EXPECT_EQ(read_text(l / "downloads/models/peltaris-serradel/weights.bin"), "w");
    EXPECT_TRUE(fs::exists(l / "cache/dict-index.json"));
    EXPECT_EQ(read_text(r / "config.toml"), "[general]\n");
    for (const char* gone : {"user.tsv", "usage.tsv", "themes", "dicts", "dict-index.json", "model-p2c"}) {
        EXPECT_FALSE(fs::exists(r / gone)) << gone;
    }

    // The backup keeps the old layout, not the new one. config.toml is missing from it because it
    // does not move.
    const std::map<std::string, std::string> backup = {
        {"user.tsv", "learned"},
        {"usage.tsv", "usage"},
        {"themes", "<dir>"},
        {"themes/night", "<dir>"},
        {"themes/night/theme.json", "{}"},
        {"dicts", "<dir>"},
        {"dicts/b.tsv", "imported"},
    };
    EXPECT_EQ(tree(r / migrate::backup_folder_name), backup);
    // An existing profile is no new one: no restore list.
    EXPECT_FALSE(fs::exists(l / "downloads/restore.txt"));

    // A second start changes nothing.
    auto roaming_before = tree(r);
    auto local_before = tree(l);
    capture.clear();
    p.dirs.ensure_created();
    // No log line at all means that no second backup was tried and no item was found to move.
    EXPECT_THAT(capture.lines(), ::testing::IsEmpty());
    EXPECT_EQ(tree(r), roaming_before);
    EXPECT_EQ(tree(l), local_before);
}

TEST(Migrate, DownloadedDictionaryIds) {
    Profile p;
    // Ids are collected from this old index and from the one in the cache folder, and from both
    // sections of each. An id that is not a string, an entry that is not an object and a section
    // that is not a list are passed over, which leaves a and b here and c below.
    p.file("dict-index.json", R"({"dicts": [{"id": "a"}, {"id": ["x"]}, 7], "bundled": [{"id": "b"}]})");
    write_text(p.dirs.cache_dir() / "dict-index.json", R"({"bundled": [{"id": "c"}], "dicts": {"id": "no list"}})");
    EXPECT_EQ(migrate::downloaded_dictionary_ids(p.dirs), (std::set<std::string, std::less<>>{"a", "b", "c"}));
    write_text(p.dirs.cache_dir() / "dict-index.json", "{\"dicts\": [{\"id\": \"d\"}]");  // cut short
    // The leading byte order mark makes this index unreadable, so "e" is not found either. With
    // both files unusable the result is empty and not an error.
    p.file("dict-index.json", "\xEF\xBB\xBF{\"dicts\": [{\"id\": \"e\"}]}");
    EXPECT_TRUE(migrate::downloaded_dictionary_ids(p.dirs).empty());
}

TEST(Migrate, BackupItems) {
    Profile p;
    p.file("user.tsv");
    p.file("models/m/x.bin");
    p.file("update.json");
    p.file("codes/wubi.txt");
    p.file("dicts/a.vt");
    p.file("dicts/c.vt");
    fs::create_directories(p.dirs.roaming / "dicts/a");  // a folder is no downloaded file
    const std::vector<std::string> names = {"codes", "dicts", "models", "update.json", "user.tsv"};
    // The ids say which dictionaries were downloaded: a.vt matches "a" and is left out, c.vt is
    // unknown and is kept. models and update.json go to the local folder and are left out as well.
    auto items = migrate::backup_items(p.dirs, names, {"a"});
    std::sort(items.begin() + 2, items.end());  // the dictionaries come in listing order
    // The folder dicts/a is kept although its name equals a listed id, since it might hold
    // something of the user's.
    EXPECT_EQ(items, (std::vector<fs::path>{"codes", "user.tsv", "dicts/a", "dicts/c.vt"}));
}

// The themes cover the three cases of a merge: "a" exists just in the old place, "b" in both and
// "c" just in the new one.
TEST(Migrate, TakenTargetsStayAndFoldersMerge) {
    Profile p;
    p.file("user.tsv", "old");
    write_text(p.dirs.learning_dir() / "user.tsv", "new");
    p.file("themes/a/t.json", "a");
    p.file("themes/b/t.json", "b-old");
    write_text(p.dirs.custom_dir() / "themes/b/t.json", "b-new");
    write_text(p.dirs.custom_dir() / "themes/c/t.json", "c");
    p.file("codes/x.txt", "x");
    write_text(p.dirs.custom_dir() / "codes/y.txt", "y");

    ScopedCapture capture(ScopedCapture::Others::Mute);
    p.dirs.migrate_layout();
    // The whole line is compared, with both paths, because the user needs them to sort out the
    // conflict by hand.
    const std::string taken =
        "WARN veltrana_platform::user_dirs::migrate: user data not moved: target already exists "
        "source=\"" +
        (p.dirs.roaming / "user.tsv").string() + "\" target=\"" + (p.dirs.learning_dir() / "user.tsv").string() + "\"";
    EXPECT_THAT(capture.lines(), Contains(HasSubstr(taken)));
    // What stayed is reported again at the next start.
    capture.clear();
    p.dirs.migrate_layout();
    EXPECT_THAT(capture.lines(), Contains(HasSubstr(taken)));

    EXPECT_EQ(read_text(p.dirs.roaming / "user.tsv"), "old");
    EXPECT_EQ(read_text(p.dirs.learning_dir() / "user.tsv"), "new");
    const fs::path themes = p.dirs.custom_dir() / "themes";
    // Merging goes down to single files: "a" moves over, "c" is untouched, and in "b" the new text
    // stands. The old text of "b" is not lost, as the check below shows.
    EXPECT_EQ(tree(themes), (std::map<std::string, std::string>{{"a", "<dir>"},
                                                                {"a/t.json", "a"},
                                                                {"b", "<dir>"},
                                                                {"b/t.json", "b-new"},
                                                                {"c", "<dir>"},
                                                                {"c/t.json", "c"}}));
    // What could not move stays where it was, and so does its folder.
    EXPECT_EQ(tree(p.dirs.roaming / "themes"),
              (std::map<std::string, std::string>{{"b", "<dir>"}, {"b/t.json", "b-old"}}));
    // A folder emptied by the merge goes.
    EXPECT_FALSE(fs::exists(p.dirs.roaming / "codes"));
    EXPECT_EQ(read_text(p.dirs.custom_dir() / "codes/x.txt"), "x");
    EXPECT_EQ(read_text(p.dirs.custom_dir() / "codes/y.txt"), "y");
}

TEST(Migrate, LinksAreNotFollowed) {
    ScopedCapture quiet(ScopedCapture::Others::Mute);
    Profile p;
    ScratchDir outside;
    write_text(outside / "secret.txt", "outside");
    p.file("codes/own.txt", "own");
    fs::create_directory_symlink(outside.path(), p.dirs.roaming / "codes" / "elsewhere");
    // The link points at the folder above its own, so a copy that followed it would go round
    // without end.
    fs::create_directory_symlink("..", p.dirs.roaming / "codes" / "loop");
    fs::create_directory_symlink(outside.path(), p.dirs.roaming / "themes");
    fs::create_symlink(outside / "secret.txt", p.dirs.roaming / "user.tsv");

    // Calling migrate_layout by itself runs the backup and the moves without the other steps of a
    // start.
    p.dirs.migrate_layout();

    // The links moved as links; what they point at is where it was.
    const fs::path codes = p.dirs.custom_dir() / "codes";
    EXPECT_EQ(read_text(codes / "own.txt"), "own");
    EXPECT_TRUE(fs::is_symlink(codes / "elsewhere"));
    EXPECT_TRUE(fs::is_symlink(codes / "loop"));
    // The link's target is an absolute path, so it still points at the same file from its new
    // folder.
    EXPECT_TRUE(fs::is_symlink(p.dirs.learning_dir() / "user.tsv"));
    EXPECT_EQ(tree(outside.path()), (std::map<std::string, std::string>{{"secret.txt", "outside"}}));
    // A link named like a folder of the old layout is no folder and stays.
    EXPECT_TRUE(fs::is_symlink(p.dirs.roaming / "themes"));
    // The backup holds the links themselves, not copies of what they reach.
    const fs::path backup = p.dirs.roaming / migrate::backup_folder_name;
    // "themes" is absent because a link by that name does not move, and just what moves is backed
    // up. Link targets are compared as text, so ".." must be copied as it was written.
    EXPECT_EQ(tree(backup), (std::map<std::string, std::string>{
                                {"codes", "<dir>"},
                                {"codes/elsewhere", "-> " + outside.path().string()},
                                {"codes/loop", "-> .."},
                                {"codes/own.txt", "own"},
                                {"user.tsv", "-> " + (outside / "secret.txt").string()},
                            }));
}

TEST(Migrate, CopyRecursiveIsBounded) {
    ScratchDir scratch;
    fs::path deep = scratch / "src";
    // Two levels more than the limit, so the test keeps working if max_depth changes.
    for (int i = 0; i < migrate::max_depth + 2; ++i) deep /= "d";
    fs::create_directories(deep);
    auto r = migrate::copy_recursive(scratch / "src", scratch / "dst");
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().to_string().find("nested too deep"), std::string::npos);

    write_text(scratch / "one/two.txt", "2");
    ASSERT_TRUE(migrate::copy_recursive(scratch / "one", scratch / "copy"));
    EXPECT_EQ(read_text(scratch / "copy/two.txt"), "2");
    // A missing source is an error, not an empty copy, so a backup cannot seem complete when it is
    // not.
    EXPECT_FALSE(migrate::copy_recursive(scratch / "missing", scratch / "copy2"));
}

TEST(Migrate, FailedBackupLeavesNoStagingAndMovesGoOn) {
    Profile p;
    p.file("user.tsv", "learned");
    p.file("codes/wubi.txt", "w");
    // A FIFO has no content to copy, so it makes the backup fail. Moving the folder that holds it
    // is still possible, because a rename does not read what is inside.
    ASSERT_EQ(::mkfifo((p.dirs.roaming / "codes" / "fifo").c_str(), 0600), 0);

    ScopedCapture capture(ScopedCapture::Others::Mute);
    p.dirs.migrate_layout();
    EXPECT_THAT(capture.lines(), Contains(AllOf(HasSubstr("WARN veltrana_platform::user_dirs::migrate: user data not "
                                                          "backed up error="),
                                                HasSubstr("is not a file, link or folder"))));

    // A backup with a part missing would look complete, so neither the final folder nor the
    // staging folder, whose name contains ".partial", may remain.
    EXPECT_FALSE(fs::exists(p.dirs.roaming / migrate::backup_folder_name));
    for (const auto& entry : fs::directory_iterator(p.dirs.roaming)) {
        EXPECT_EQ(entry.path().filename().string().find(".partial"), std::string::npos) << entry.path();
    }
    EXPECT_EQ(read_text(p.dirs.learning_dir() / "user.tsv"), "learned");
    EXPECT_EQ(read_text(p.dirs.custom_dir() / "codes/wubi.txt"), "w");
}

TEST(Migrate, SharedLocalFolderIsNotBackedUp) {
    ScopedCapture quiet(ScopedCapture::Others::Mute);
    ScratchDir scratch;
    // Both roles share one folder here, so the model's new place lies under the roaming folder as
    // well. What needs a backup therefore cannot be decided by asking whether the target is below
    // roaming.
    UserDirs dirs{scratch / "roam", scratch / "roam"};
    write_text(dirs.roaming / "models/m/x.bin", "x");
    dirs.ensure_created();
    EXPECT_EQ(read_text(dirs.roaming / "downloads/models/m/x.bin"), "x");
    EXPECT_FALSE(fs::exists(dirs.roaming / migrate::backup_folder_name));
    EXPECT_FALSE(fs::exists(dirs.roaming / "models"));
}

TEST(Migrate, MovesAcrossFileSystems) {
    ScopedCapture quiet(ScopedCapture::Others::Mute);
    // /dev/shm is usually a file system in memory on Linux, separate from the one that holds the
    // temporary folder.
    if (!fs::is_directory("/dev/shm")) GTEST_SKIP() << "no /dev/shm to stand for a second file system";
    ScratchDir here;
    ScratchDir there("/dev/shm");
    struct stat a {
    }, b{};
    ::stat(here.path().c_str(), &a);
    ::stat(there.path().c_str(), &b);
    // Within one file system a plain rename would do, and the path under test would not run.
    if (a.st_dev == b.st_dev) GTEST_SKIP() << "/dev/shm is on the same file system as the temporary folder";

    write_text(here / "models/m/x.bin", "x");
    fs::create_directory_symlink("..", here / "models" / "up");
    // A rename cannot cross file systems, so the item has to be copied to the new place and then
    // removed from the old one.
    migrate::move_item(here / "models", there / "downloads" / "models");
    EXPECT_FALSE(fs::exists(here / "models"));
    EXPECT_EQ(read_text(there / "downloads/models/m/x.bin"), "x");
    EXPECT_TRUE(fs::is_symlink(there / "downloads/models/up"));
    // A hidden name beside the target serves while the copy is under way. It must be gone
    // afterwards, so that a half-copied folder does not stand under the real name and nothing is
    // left behind.
    EXPECT_FALSE(fs::exists(there / "downloads" / ".models.moving"));
}
