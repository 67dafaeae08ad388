/*
 * Checks what opening a store does with the file it finds: none at all, an older schema, a newer
 * one, or something that is no database. Old files are built over a raw connection that is closed
 * before the store opens them, and the result is inspected over another one. Version 3 is the
 * current schema: version 2 is upgraded in place, version 1 is backed up and started afresh, and
 * whatever cannot be handled is refused without changing a byte.
 */
#include "veltrana-clipboard/digest.hpp"
#include "veltrana-clipboard/store.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "../support/raw_db.hpp"
#include "veltrana-testing/scratch.hpp"

namespace {

namespace fs = std::filesystem;
using clipboard_test::RawDb;
using veltrana::clipboard::ClipboardError;
using veltrana::clipboard::ClipContent;
using veltrana::clipboard::store::content_digest;
using veltrana::clipboard::store::DigestKind;
using veltrana::clipboard::store::KindFilter;
using veltrana::clipboard::store::Store;

// The tables as the previous version of the program wrote them.
constexpr const char* version_2_schema =
    "CREATE TABLE meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);"
    "CREATE TABLE items (id TEXT PRIMARY KEY, device_id TEXT NOT NULL, kind TEXT NOT NULL, text TEXT NOT NULL,"
    " source TEXT NOT NULL, fingerprint TEXT NOT NULL, created_at INTEGER NOT NULL, updated_at INTEGER NOT NULL,"
    " deleted INTEGER NOT NULL DEFAULT 0);"
    "CREATE TABLE formats (item_id TEXT NOT NULL, name TEXT NOT NULL, data BLOB NOT NULL,"
    " PRIMARY KEY (item_id, name));"
    "CREATE INDEX items_recent ON items (deleted, updated_at DESC);"
    "CREATE INDEX items_fingerprint ON items (fingerprint);"
    "INSERT INTO meta VALUES ('device_id', '00000000000000aa');"
    "INSERT INTO meta VALUES ('sequence', '7');"
    "INSERT INTO items VALUES ('d-1', 'd', 'text', 'plain', '', 'f1', 1, 1, 0);"
    "INSERT INTO items VALUES ('d-2', 'd', 'rich', 'rich one', '', 'f2', 2, 2, 0);"
    "INSERT INTO items VALUES ('d-3', 'd', 'code', 'a;\nb;c;', '', 'f3', 3, 3, 0);"
    "INSERT INTO items VALUES ('d-4', 'd', 'image', '', '', 'f4', 4, 4, 0);"
    "INSERT INTO formats VALUES ('d-4', 'png', X'89504e47');"
    "INSERT INTO items VALUES ('d-5', 'd', 'image', '', '', 'f5', 5, 5, 0);"
    "INSERT INTO items VALUES ('d-6', 'd', 'files', '/a', '', 'f6', 6, 6, 0);"
    "INSERT INTO items VALUES ('d-7', 'd', 'text', '', '', '', 7, 7, 1);"
    "PRAGMA user_version = 2;";

// Reads the sync id of one row; an item without one comes back as the text "NULL".
std::string sync_id(RawDb& db, const char* id) {
    return db.scalar("SELECT sync_id FROM items WHERE id = ?1", {std::string(id)});
}

TEST(StoreOpen, NewFileHasTheSchemaAndADeviceId) {
    veltrana::testing::ScratchDir dir;
    fs::path path = dir / "clipboard" / "deep" / "history.db";
    // The missing folders are created on the way, and the limit of 0 is raised to 1.
    auto store = Store::open(path, 0);
    ASSERT_TRUE(store) << store.error().to_string();
    EXPECT_EQ(store->history_limit(), 1u);
    // This is 512 * 1024 * 1024.
    EXPECT_EQ(store->size_budget(), 536870912u);
    ASSERT_EQ(store->device_id().size(), 16u);
    EXPECT_EQ(store->device_id().find_first_not_of("0123456789abcdef"), std::string::npos);
    RawDb raw(path);
    EXPECT_EQ(raw.scalar("PRAGMA user_version"), "3");
    EXPECT_EQ(raw.scalar("PRAGMA journal_mode"), "wal");
    // Copied out because the store it belongs to is replaced on the next line. The id is kept in
    // the file, so opening it again must not draw a new one.
    std::string device = store->device_id();
    store = Store::open(path, 10);
    ASSERT_TRUE(store);
    EXPECT_EQ(store->device_id(), device);
}

TEST(StoreOpen, ItemIdsCountInHexadecimal) {
    veltrana::testing::ScratchDir dir;
    auto store = Store::open(dir / "history.db", 100);
    ASSERT_TRUE(store);
    for (int i = 1; i <= 16; ++i) {
        ASSERT_TRUE(store->record(ClipContent::from_text("item " + std::to_string(i), "", {}), i));
    }
    auto items = store->search("", KindFilter::All, -1);
    ASSERT_TRUE(items);
    ASSERT_EQ(items->size(), 16u);
    // The newest comes first, so the last entry is item 1, index 6 is item 16 - 6 = 10, written
    // "a", and the first is item 16, written "10".
    EXPECT_EQ(items->back().id, store->device_id() + "-1");
    EXPECT_EQ((*items)[6].id, store->device_id() + "-a");
    EXPECT_EQ(items->front().id, store->device_id() + "-10");
}

TEST(StoreOpen, VersionTwoIsUpgradedKeepingEveryRow) {
    veltrana::testing::ScratchDir dir;
    fs::path path = dir / "history.db";
    { RawDb(path).exec(version_2_schema); }
    auto store = Store::open(path, 100);
    ASSERT_TRUE(store) << store.error().to_string();
    EXPECT_EQ(store->device_id(), "00000000000000aa");
    RawDb raw(path);
    EXPECT_EQ(raw.scalar("PRAGMA user_version"), "3");
    // The count includes the deleted row d-7, since the upgrade keeps tombstones as well.
    EXPECT_EQ(raw.scalar("SELECT count(*) FROM items"), "7");
    EXPECT_EQ(raw.scalar("SELECT count(*) FROM items WHERE forgotten = 0"), "7");
    // Plain, rich and code items are all digested as text, so the kind of a text item does not
    // affect its sync id.
    EXPECT_EQ(sync_id(raw, "d-1"), content_digest(DigestKind::Text, "plain"));
    EXPECT_EQ(sync_id(raw, "d-2"), content_digest(DigestKind::Text, "rich one"));
    EXPECT_EQ(sync_id(raw, "d-3"), content_digest(DigestKind::Text, "a;\nb;c;"));
    // An image is digested from its stored png data, here the four bytes the old file holds for
    // d-4.
    EXPECT_EQ(sync_id(raw, "d-4"), content_digest(DigestKind::Image, "\x89PNG"));
    // These three get no sync id: d-5 is an image without png data, d-6 is a file list, and d-7 is
    // a deleted row whose text is gone.
    EXPECT_EQ(sync_id(raw, "d-5"), "NULL");
    EXPECT_EQ(sync_id(raw, "d-6"), "NULL");
    EXPECT_EQ(sync_id(raw, "d-7"), "NULL");
    // The sequence goes on where the old file left it.
    ASSERT_TRUE(store->record(ClipContent::from_text("new", "", {}), 10));
    EXPECT_EQ(raw.scalar("SELECT id FROM items WHERE text = 'new'"), "00000000000000aa-8");
}

TEST(StoreOpen, AHalfDoneUpgradeFinishesOnTheNextOpen) {
    veltrana::testing::ScratchDir dir;
    fs::path path = dir / "history.db";
    {
        RawDb raw(path);
        raw.exec(version_2_schema);
        // The column is there but the version still says 2, as after an upgrade that stopped
        // midway. SQLite refuses to add a column twice, so the upgrade has to look before adding
        // it, and then still fill in the sync ids.
        raw.exec("ALTER TABLE items ADD COLUMN forgotten INTEGER NOT NULL DEFAULT 0;");
    }
    auto store = Store::open(path, 100);
    ASSERT_TRUE(store) << store.error().to_string();
    RawDb raw(path);
    EXPECT_EQ(raw.scalar("PRAGMA user_version"), "3");
    EXPECT_EQ(sync_id(raw, "d-1"), content_digest(DigestKind::Text, "plain"));
}

TEST(StoreOpen, VersionOneIsCopiedAsideBeforeItIsRecreated) {
    veltrana::testing::ScratchDir dir;
    fs::path path = dir / "history.db";
    {
        RawDb raw(path);
        raw.exec("CREATE TABLE items (id TEXT, text TEXT); INSERT INTO items VALUES ('x', 'precious');"
                 "PRAGMA user_version = 1;");
    }
    auto store = Store::open(path, 100);
    ASSERT_TRUE(store) << store.error().to_string();
    auto items = store->search("", KindFilter::All, -1);
    ASSERT_TRUE(items);
    // Nothing is carried over from version 1; the old rows live on only in the copy.
    EXPECT_TRUE(items->empty());
    ASSERT_TRUE(fs::exists(dir / "history.db.v1.bak"));
    RawDb backup(dir / "history.db.v1.bak");
    EXPECT_EQ(backup.scalar("SELECT text FROM items"), "precious");
    // The copy still says version 1, so it was taken before the schema was replaced.
    EXPECT_EQ(backup.scalar("PRAGMA user_version"), "1");
}

TEST(StoreOpen, ASecondOldFileGetsANumberedBackup) {
    veltrana::testing::ScratchDir dir;
    fs::path path = dir / "history.db";
    for (int round = 0; round < 2; ++round) {
        {
            RawDb raw(path);
            // Each round turns the file back into a version 1 database, including the one the
            // first round has just upgraded, so the second open needs a backup again.
            raw.exec("DROP TABLE IF EXISTS items; DROP TABLE IF EXISTS meta; DROP TABLE IF EXISTS formats;"
                     "CREATE TABLE items (id TEXT); PRAGMA user_version = 1;");
        }
        ASSERT_TRUE(Store::open(path, 100));
    }
    EXPECT_TRUE(fs::exists(dir / "history.db.v1.bak"));
    // The first backup is not overwritten; the next one gets a number before its ending.
    EXPECT_TRUE(fs::exists(dir / "history.db.v1-2.bak"));
}

TEST(StoreOpen, NewerVersionIsRefusedAndLeftAlone) {
    veltrana::testing::ScratchDir dir;
    fs::path path = dir / "history.db";
    {
        RawDb raw(path);
        raw.exec("CREATE TABLE items (id TEXT); INSERT INTO items VALUES ('keep'); PRAGMA user_version = 4;");
    }
    auto before = fs::file_size(path);
    auto store = Store::open(path, 100);
    ASSERT_FALSE(store);
    EXPECT_EQ(store.error().kind(), ClipboardError::Kind::Database);
    // The message names the version found, so a user can tell a newer file from a damaged one.
    EXPECT_NE(store.error().to_string().find("schema version 4"), std::string::npos) << store.error().to_string();
    EXPECT_EQ(fs::file_size(path), before);
    RawDb raw(path);
    EXPECT_EQ(raw.scalar("SELECT id FROM items"), "keep");
    EXPECT_EQ(raw.scalar("PRAGMA user_version"), "4");
    // Switching to write-ahead logging is stored in the file itself. The mode is still SQLite's
    // default, so the version has to be checked before the journal mode is set.
    EXPECT_EQ(raw.scalar("PRAGMA journal_mode"), "delete");
}

TEST(StoreOpen, AFileThatIsNoDatabaseIsRefusedAndLeftAlone) {
    veltrana::testing::ScratchDir dir;
    fs::path path = dir / "history.db";
    std::string junk(8192, 'x');
    veltrana::testing::write_text(path, junk);
    // SQLite does not read the header until the first access, so opening the connection can
    // succeed on junk. The error then comes from a later statement and must still be reported as a
    // database error.
    auto store = Store::open(path, 100);
    ASSERT_FALSE(store);
    EXPECT_EQ(store.error().kind(), ClipboardError::Kind::Database);
    // A refused file is neither replaced nor emptied, as it may be something the user needs.
    EXPECT_EQ(veltrana::testing::read_text(path), junk);
}

TEST(StoreOpen, FolderThatCannotBeMadeSaysCreate) {
    veltrana::testing::ScratchDir dir;
    veltrana::testing::write_text(dir / "file", "x");
    // A regular file stands where a parent folder is needed, so this fails before any database is
    // involved, and the error is of kind Directory and not Database.
    auto store = Store::open(dir / "file" / "sub" / "history.db", 100);
    ASSERT_FALSE(store);
    EXPECT_EQ(store.error().kind(), ClipboardError::Kind::Directory);
    EXPECT_TRUE(store.error().to_string().starts_with("cannot create clipboard data directory: "))
        << store.error().to_string();
}

}  // namespace
