// The application's and the sync service's connections on one file.

#include "veltrana-clipboard/digest.hpp"
#include "veltrana-clipboard/store.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "../support/raw_db.hpp"
#include "veltrana-testing/scratch.hpp"

namespace {

using veltrana::clipboard::ClipContent;
using veltrana::clipboard::SyncRecord;
using veltrana::clipboard::store::content_digest;
using veltrana::clipboard::store::DigestKind;
using veltrana::clipboard::store::KindFilter;
using veltrana::clipboard::store::Store;

// Returns the texts in the order search gives them, newest first. It uses EXPECT because a gtest
// ASSERT cannot stand in a function that returns a value; a failed search yields an empty list.
std::vector<std::string> texts(Store& store) {
    std::vector<std::string> out;
    auto items = store.search("", KindFilter::All, -1);
    EXPECT_TRUE(items);
    if (items) {
        for (auto& item : *items) out.push_back(item.text);
    }
    return out;
}

TEST(TwoConnections, EachSeesTheOthersWrites) {
    veltrana::testing::ScratchDir dir;
    auto app = Store::open(dir / "history.db", 100);
    auto sync = Store::open_for_sync(dir / "history.db", 100, nullptr);
    ASSERT_TRUE(app && sync);
    // The second connection must take over the device id already in the file, not make one of its
    // own.
    EXPECT_EQ(app->device_id(), sync->device_id());

    ASSERT_TRUE(app->record(ClipContent::from_text("from the app", "", {}), 1));
    auto stamps = sync->stamps();
    ASSERT_TRUE(stamps);
    ASSERT_EQ(stamps->size(), 1u);
    EXPECT_EQ((*stamps)[0].id, content_digest(DigestKind::Text, "from the app"));

    // The times are small fixed numbers, far below the limit in apply_remote, so they are stored
    // as given and decide the order.
    ASSERT_TRUE(sync->apply_remote(SyncRecord::text_record("from a peer", 2)));
    EXPECT_EQ(texts(*app), (std::vector<std::string>{"from a peer", "from the app"}));

    // Both record the same content: one item, whoever came second moved it.
    ASSERT_TRUE(app->record(ClipContent::from_text("both", "", {}), 3));
    // apply_live finds the live row by its sync id and only moves its time from 3 to 4.
    ASSERT_TRUE(sync->apply_remote(SyncRecord::text_record("both", 4)));
    auto items = app->search("both", KindFilter::All, -1);
    ASSERT_TRUE(items);
    ASSERT_EQ(items->size(), 1u);
    EXPECT_EQ(items->front().updated_at, 4);

    ASSERT_TRUE(app->remove(items->front().id, 5));
    auto gone = sync->record_by_sync_id(content_digest(DigestKind::Text, "both"));
    // The first check is for an error, the second for an empty answer: a removed item must still
    // be found, as a tombstone.
    ASSERT_TRUE(gone && *gone);
    EXPECT_TRUE((*gone)->deleted);
}

TEST(TwoConnections, AWriterWaitsForTheOtherToCommit) {
    veltrana::testing::ScratchDir dir;
    auto app = Store::open(dir / "history.db", 100);
    ASSERT_TRUE(app);
    clipboard_test::RawDb other(dir / "history.db");
    // IMMEDIATE takes SQLite's write lock at once, so the lock is held before the writer thread
    // starts.
    other.exec("BEGIN IMMEDIATE");
    other.query("INSERT INTO meta (key, value) VALUES ('held', ?1)", {std::string("by the other")});
    // A plain bool is enough, as it is read only after the join.
    bool recorded = false;
    std::thread writer([&] { recorded = bool(app->record(ClipContent::from_text("waited", "", {}), 1)); });
    // However far the writer got meanwhile, it waits for this commit and
    // then succeeds: its busy wait is far longer than this pause.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    other.exec("COMMIT");
    writer.join();
    EXPECT_TRUE(recorded);
    EXPECT_EQ(texts(*app), (std::vector<std::string>{"waited"}));
    // The other side's row must have survived next to the recorded item.
    EXPECT_EQ(other.scalar("SELECT value FROM meta WHERE key = 'held'"), "by the other");
}

// In SQLite this needs write-ahead logging; with a rollback journal the open reader would hold up
// the commit.
TEST(TwoConnections, AnOpenReaderDoesNotBlockRecording) {
    veltrana::testing::ScratchDir dir;
    auto app = Store::open(dir / "history.db", 100);
    ASSERT_TRUE(app);
    ASSERT_TRUE(app->record(ClipContent::from_text("before", "", {}), 1));
    clipboard_test::RawDb reader(dir / "history.db");
    reader.exec("BEGIN");
    // A plain BEGIN takes no snapshot yet. This first read does, so it has to come before the
    // second recording.
    EXPECT_EQ(reader.scalar("SELECT count(*) FROM items"), "1");
    ASSERT_TRUE(app->record(ClipContent::from_text("during", "", {}), 2));
    // The reader keeps its snapshot until it ends.
    EXPECT_EQ(reader.scalar("SELECT count(*) FROM items"), "1");
    reader.exec("COMMIT");
    // Outside the transaction each query reads the current state, now with both items.
    EXPECT_EQ(reader.scalar("SELECT count(*) FROM items"), "2");
}

}  // namespace
