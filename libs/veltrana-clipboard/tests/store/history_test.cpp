/*
 * Runs the clipboard history against a real SQLite file, with a new folder and store for each
 * test. Contents go in through record with hand-picked times, are changed by edits, removals and
 * limits, and are read back through search, which lists the newest first. What search does not
 * show, such as tombstones, sync ids and leftover formats, is read from the same file over a
 * second, raw connection. Rows are rarely deleted outright: removed, expired and replaced items
 * stay as emptied rows marked deleted.
 */
#include "veltrana-clipboard/digest.hpp"
#include "veltrana-clipboard/store.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../support/raw_db.hpp"
#include "veltrana-testing/scratch.hpp"

namespace {

namespace fs = std::filesystem;
using clipboard_test::RawDb;
using veltrana::clipboard::ClipContent;
using veltrana::clipboard::ClipFormat;
using veltrana::clipboard::ClipKind;
using veltrana::clipboard::store::content_digest;
using veltrana::clipboard::store::DigestKind;
using veltrana::clipboard::store::KindFilter;
using veltrana::clipboard::store::StoredItem;
using veltrana::clipboard::store::Store;

class History : public ::testing::Test {
protected:
    void SetUp() override { reopen(1000); }
    // Drops the current store before opening the file again, so two stores never share it. A
    // failing ASSERT leaves only this helper, not the test that called it.
    void reopen(std::uint64_t limit) {
        store_.reset();
        auto opened = Store::open(path(), limit);
        ASSERT_TRUE(opened) << opened.error().to_string();
        store_.emplace(std::move(*opened));
    }
    fs::path path() const { return dir_ / "history.db"; }
    Store& store() { return *store_; }
    void record(const ClipContent& c, std::int64_t now) {
        auto r = store().record(c, now);
        ASSERT_TRUE(r) << r.error().to_string();
    }
    void record_text(const std::string& text, std::int64_t now) { record(ClipContent::from_text(text, "", {}), now); }
    // A limit of -1 returns all matches. If the search fails, the failure is noted and an empty
    // list is returned, so callers should check the size before they index.
    std::vector<StoredItem> all(KindFilter filter = KindFilter::All, std::string_view query = "") {
        auto items = store().search(query, filter, -1);
        EXPECT_TRUE(items);
        return items ? *items : std::vector<StoredItem>{};
    }
    std::vector<std::string> texts(KindFilter filter = KindFilter::All, std::string_view query = "") {
        std::vector<std::string> out;
        for (auto& item : all(filter, query)) out.push_back(item.text);
        return out;
    }

    // Declared before the store so that it is destroyed after it: the database is closed before
    // its folder goes away.
    veltrana::testing::ScratchDir dir_;
    std::optional<Store> store_;
};

TEST_F(History, BlankAndOverlongTextsAreNotRecorded) {
    // The ideographic space U+3000 counts as blank too, so an ASCII check would not do. The call
    // still reports success, since skipping is no error.
    record_text(" \t\n\u3000", 1);
    EXPECT_TRUE(all().empty());
    // Blank text is kept when a format comes with it.
    record(ClipContent::from_text("   ", "", {{"html", "<p> </p>"}}), 2);
    EXPECT_EQ(all().size(), 1u);
    // The bound of 1,000,000 is inclusive. A longer text is skipped whole, unlike an edit, which
    // is cut to fit.
    record_text(std::string(1'000'001, 'x'), 3);
    EXPECT_EQ(all().size(), 1u);
    record_text(std::string(1'000'000, 'y'), 4);
    EXPECT_EQ(all().size(), 2u);
}

TEST_F(History, RecordingTwiceMovesTheItem) {
    record_text("same", 10);
    record_text("other", 20);
    record_text("same", 30);
    auto items = all();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].text, "same");
    EXPECT_EQ(items[0].updated_at, 30);
    RawDb raw(path());
    // The row is reused: the update time moves to 30, which puts it first, while the creation time
    // stays at 10.
    EXPECT_EQ(raw.scalar("SELECT created_at FROM items WHERE text = 'same'"), "10");
    EXPECT_EQ(raw.scalar("SELECT count(*) FROM items"), "2");
}

TEST_F(History, AFingerprintMatchWithOtherBytesIsANewItem) {
    record_text("first", 1);
    // Give a stored row the fingerprint that the next content will have,
    // as a hash collision would.
    ClipContent next = ClipContent::from_text("second", "", {});
    {
        RawDb raw(path());
        raw.query("UPDATE items SET fingerprint = ?1 WHERE text = 'first'", {next.fingerprint()});
    }
    record(next, 2);
    // The fingerprint only finds candidates; the contents are compared as well. Without that,
    // "second" would be taken for a repeat of "first" and lost.
    EXPECT_EQ(texts(), (std::vector<std::string>{"second", "first"}));
}

TEST_F(History, EqualTextWithOtherFormatsIsAnotherItem) {
    // Name and data run together read "htmlab" in both items, so the comparison has to keep the
    // border between them.
    record(ClipContent::from_text("t", "", {{"html", "ab"}}), 1);
    record(ClipContent::from_text("t", "", {{"htmla", "b"}}), 2);
    EXPECT_EQ(all().size(), 2u);
    record(ClipContent::from_text("t", "", {{"html", "ab"}}), 3);
    EXPECT_EQ(all().size(), 2u);
}

TEST_F(History, HistoryLimitExpiresTheOldest) {
    reopen(3);
    record(ClipContent::from_text("one", "", {{"html", "<b>1</b>"}}), 1);
    record_text("two", 2);
    record_text("three", 3);
    record_text("four", 4);
    EXPECT_EQ(texts(), (std::vector<std::string>{"four", "three", "two"}));
    RawDb raw(path());
    // Ids end in a sequence number, so this finds the first item recorded.
    auto row = raw.query("SELECT text, deleted, forgotten, updated_at, fingerprint FROM items WHERE id LIKE '%-1'");
    ASSERT_EQ(row.size(), 1u);
    // The expired row stays as a tombstone marked forgotten, with text and fingerprint wiped. Its
    // time is 4, that of the recording that pushed it out, not its own.
    EXPECT_EQ(row[0], (clipboard_test::Row{"", "1", "1", "4", ""}));
    EXPECT_EQ(raw.scalar("SELECT count(*) FROM formats"), "0");
}

TEST_F(History, EnforceLimitShrinksAndKeepsTheNewLimit) {
    for (int i = 0; i < 5; ++i) record_text("t" + std::to_string(i), i);
    // A limit of 0 is raised to 1, so the newest item stays. The store keeps the new limit, which
    // is why t5 then pushes out t4.
    ASSERT_TRUE(store().enforce_limit(0, 10));
    EXPECT_EQ(store().history_limit(), 1u);
    EXPECT_EQ(texts(), (std::vector<std::string>{"t4"}));
    record_text("t5", 11);
    EXPECT_EQ(texts(), (std::vector<std::string>{"t5"}));
}

TEST_F(History, SizeBudgetEvictsOldestButNeverTheNewest) {
    // Two images of 40 bytes make 80 and fit. The third makes 120, so the oldest goes and the
    // total is 80 again.
    store().set_size_budget(100);
    record(ClipContent::from_image(std::string(40, 'a'), "", ""), 1);
    record(ClipContent::from_image(std::string(40, 'b'), "", ""), 2);
    EXPECT_EQ(all().size(), 2u);
    record(ClipContent::from_image(std::string(40, 'c'), "", ""), 3);
    auto items = all();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[1].updated_at, 2);
    // Alone over the budget: kept while newest, gone with the next.
    record(ClipContent::from_image(std::string(500, 'd'), "", ""), 4);
    items = all();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].updated_at, 4);
    record_text("small", 5);
    EXPECT_EQ(texts(), (std::vector<std::string>{"small"}));
}

TEST_F(History, SearchMatchesLiterally) {
    // Percent and underscore are wildcards in SQL LIKE, and each has a decoy here: unescaped,
    // "50%" would also find "rate 500" and "a_b" would find "axb". The backslash must match itself
    // as well, and letter case is ignored.
    record_text("rate 50%", 1);
    record_text("rate 500", 2);
    record_text("a_b", 3);
    record_text("axb", 4);
    record_text("back\\slash", 5);
    record_text("HELLO", 6);
    EXPECT_EQ(texts(KindFilter::All, "50%"), (std::vector<std::string>{"rate 50%"}));
    EXPECT_EQ(texts(KindFilter::All, "a_b"), (std::vector<std::string>{"a_b"}));
    EXPECT_EQ(texts(KindFilter::All, "\\"), (std::vector<std::string>{"back\\slash"}));
    EXPECT_EQ(texts(KindFilter::All, "hello"), (std::vector<std::string>{"HELLO"}));
    auto limited = store().search("", KindFilter::All, 2);
    ASSERT_TRUE(limited);
    EXPECT_EQ(limited->size(), 2u);
}

TEST_F(History, FiltersByKind) {
    record_text("plain", 1);
    record(ClipContent::from_text("rich", "", {{"html", "x"}}), 2);
    // Plain text can be classed as code from its content alone, and then the text filter no longer
    // shows it.
    record_text("a;\nb;c;", 3);
    record(ClipContent::from_image("png", "t", ""), 4);
    record(ClipContent::from_files({"/f"}, "raw", "", std::nullopt), 5);
    // The text filter covers rich items too; there is no separate filter for them here.
    EXPECT_EQ(texts(KindFilter::Text), (std::vector<std::string>{"rich", "plain"}));
    EXPECT_EQ(texts(KindFilter::Code), (std::vector<std::string>{"a;\nb;c;"}));
    EXPECT_EQ(texts(KindFilter::Image), (std::vector<std::string>{""}));
    // The searchable text of a files item is its path list, not the raw data passed with it.
    EXPECT_EQ(texts(KindFilter::Files), (std::vector<std::string>{"/f"}));
    EXPECT_EQ(all().size(), 5u);
    EXPECT_EQ(all()[1].kind, ClipKind::Image);
}

TEST_F(History, EditingASyncedItemLeavesATombstoneOfTheOldVersion) {
    record(ClipContent::from_text("old", "src", {{"html", "<i>old</i>"}}), 1);
    std::string id = all()[0].id;
    ASSERT_TRUE(store().save_item(id, "new", 50));
    auto items = all();
    ASSERT_EQ(items.size(), 1u);
    // The edited item keeps its id and source but becomes plain text. Its formats are dropped, as
    // they would still hold the old content.
    EXPECT_EQ(items[0].id, id);
    EXPECT_EQ(items[0].text, "new");
    EXPECT_EQ(items[0].kind, ClipKind::Text);
    EXPECT_EQ(items[0].source, "src");
    RawDb raw(path());
    EXPECT_EQ(raw.scalar("SELECT sync_id FROM items WHERE id = ?1", {id}), content_digest(DigestKind::Text, "new"));
    // The old version gets a row of its own, named after the item and the time of the edit. It
    // keeps the digest of the old text but not the text, and is marked deleted but not forgotten.
    auto old = raw.query("SELECT deleted, forgotten, sync_id, text FROM items WHERE id = ?1", {id + "-old-50"});
    ASSERT_EQ(old.size(), 1u);
    EXPECT_EQ(old[0], (clipboard_test::Row{"1", "0", content_digest(DigestKind::Text, "old"), ""}));
    EXPECT_EQ(raw.scalar("SELECT count(*) FROM formats"), "0");
}

TEST_F(History, TwoEditsInOneMillisecondBothSucceed) {
    record_text("v1", 1);
    std::string id = all()[0].id;
    ASSERT_TRUE(store().save_item(id, "v2", 7));
    // The first edit already took the id ending in "-old-7", so this one needs a "-2" at the end;
    // otherwise the insert would clash and the edit would fail.
    auto second = store().save_item(id, "v3", 7);
    ASSERT_TRUE(second) << second.error().to_string();
    EXPECT_EQ(texts(), (std::vector<std::string>{"v3"}));
    RawDb raw(path());
    EXPECT_EQ(raw.scalar("SELECT sync_id FROM items WHERE id = ?1", {id + "-old-7-2"}),
              content_digest(DigestKind::Text, "v2"));
}

TEST_F(History, EditingATombstoneOrKeepingTheTextAddsNoTombstone) {
    record_text("keep", 1);
    record_text("gone", 2);
    auto items = all();
    // The newest comes first, so items[1] is "keep". Saving the text it already has must not leave
    // a tombstone of a version that is still current.
    ASSERT_TRUE(store().save_item(items[1].id, "keep", 3));
    ASSERT_TRUE(store().remove(items[0].id, 4));
    // The edit of a removed item reports success but does not bring it back.
    ASSERT_TRUE(store().save_item(items[0].id, "revived?", 5));
    RawDb raw(path());
    EXPECT_EQ(raw.scalar("SELECT count(*) FROM items"), "2");
    EXPECT_EQ(texts(), (std::vector<std::string>{"keep"}));
}

TEST_F(History, EditIsCutToTheCharacterBound) {
    record_text("short", 1);
    std::string id = all()[0].id;
    std::string long_text;
    for (int i = 0; i < 1'000'001; ++i) long_text += "\u4e2d";
    ASSERT_TRUE(store().save_item(id, long_text, 2));
    // The bound counts characters, not bytes: 1,000,000 characters of 3 bytes each are left, and
    // none is split.
    EXPECT_EQ(all()[0].text.size(), 3'000'000u);
}

TEST_F(History, DeletingTwiceKeepsOneTombstone) {
    record(ClipContent::from_text("x", "", {{"html", "h"}}), 1);
    std::string id = all()[0].id;
    ASSERT_TRUE(store().remove(id, 5));
    // Removing a tombstone again only moves its time, from 5 to 9. Unlike expiry and forget_all, a
    // plain removal leaves the forgotten mark at 0.
    ASSERT_TRUE(store().remove(id, 9));
    RawDb raw(path());
    auto rows = raw.query("SELECT deleted, forgotten, updated_at FROM items");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], (clipboard_test::Row{"1", "0", "9"}));
    EXPECT_EQ(raw.scalar("SELECT count(*) FROM formats"), "0");
}

TEST_F(History, ForgetAllOnEmptyAndFullHistories) {
    ASSERT_TRUE(store().forget_all(1));
    record(ClipContent::from_text("secret", "", {{"html", "<b>secret</b>"}}), 2);
    ASSERT_TRUE(store().forget_all(3));
    EXPECT_TRUE(all().empty());
    RawDb raw(path());
    EXPECT_EQ(raw.scalar("SELECT forgotten FROM items"), "1");
    EXPECT_EQ(raw.scalar("SELECT count(*) FROM formats"), "0");
    // With write-ahead logging, recent changes may still sit in a side file. The checkpoint moves
    // them into the main file, so the bytes read next are the final ones.
    raw.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    std::string bytes = veltrana::testing::read_text(path());
    // Hiding or deleting the rows is not enough: the text must not remain even in unused space
    // inside the database file.
    EXPECT_EQ(bytes.find("secret"), std::string::npos);
}

TEST_F(History, TouchAndFormats) {
    record(ClipContent::from_text("a", "", {{"html", "H"}, {"rtf", "R"}}), 1);
    record_text("b", 2);
    std::string id = all()[1].id;
    ASSERT_TRUE(store().touch(id, 3));
    // An unknown id is no error; the call just changes nothing.
    ASSERT_TRUE(store().touch("no such id", 3));
    EXPECT_EQ(texts(), (std::vector<std::string>{"a", "b"}));
    auto formats = store().formats(id);
    ASSERT_TRUE(formats);
    EXPECT_EQ(formats->size(), 2u);
    auto html = store().format_data(id, "html");
    ASSERT_TRUE(html);
    EXPECT_EQ(*html, std::optional<std::string>("H"));
    // A format the item does not have is a success without a value, which keeps it apart from a
    // database error.
    auto missing = store().format_data(id, "png");
    ASSERT_TRUE(missing);
    EXPECT_EQ(*missing, std::nullopt);
}

TEST_F(History, DuplicateFormatNamesFailTheWholeRecording) {
    record_text("before", 1);
    // Two formats of one item may not share a name. The second one fails, and the item row written
    // along with them must be undone too.
    auto r = store().record(ClipContent{"dup", "", {{"html", "a"}, {"html", "b"}}, ClipKind::Rich}, 2);
    EXPECT_FALSE(r);
    EXPECT_EQ(texts(), (std::vector<std::string>{"before"}));
    record_text("after", 3);
    RawDb raw(path());
    // The failed recording gave its sequence number back.
    EXPECT_EQ(raw.scalar("SELECT value FROM meta WHERE key = 'sequence'"), "2");
}

TEST_F(History, ImageSizeFromThePngHeader) {
    // The lengths are given because the data contains zero bytes, where a plain C string would
    // end. Width and height are big-endian: 00 00 01 00 is 256 and 00 00 00 20 is 32, in 16 + 8 =
    // 24 bytes.
    std::string png = std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + std::string("\0\0\x01\x00\0\0\0\x20", 8);
    record(ClipContent::from_image(png, "t", ""), 1);
    // With 23 bytes the header ends before the height does, so there is no size to report, but
    // this is not an error.
    record(ClipContent::from_image(std::string(23, 'x'), "t", ""), 2);
    auto items = all();
    auto size = store().image_size(items[1].id);
    ASSERT_TRUE(size);
    ASSERT_TRUE(*size);
    EXPECT_EQ((*size)->width, 256u);
    EXPECT_EQ((*size)->height, 32u);
    EXPECT_EQ((*size)->bytes, 24u);
    auto short_one = store().image_size(items[0].id);
    ASSERT_TRUE(short_one);
    EXPECT_FALSE(*short_one);
}

TEST_F(History, TombstonesBeyondTheNewestFiveThousandArePruned) {
    {
        RawDb raw(path());
        // One transaction around all inserts; otherwise each of the 5100 would be committed on its
        // own, which is slow.
        raw.exec("BEGIN");
        for (int i = 0; i < 5100; ++i) {
            raw.query("INSERT INTO items (id, device_id, kind, text, source, fingerprint, created_at, updated_at,"
                      " deleted, sync_id) VALUES (?1, 'd', 'text', '', '', '', ?2, ?2, 1, ?1)",
                      {"t" + std::to_string(i), std::int64_t{i}});
        }
        raw.exec("COMMIT");
    }
    // Recording an item triggers the pruning. The tombstones have times 0 to 5099, so keeping the
    // newest 5000 leaves 100 as the smallest.
    record_text("live", 10'000);
    RawDb raw(path());
    EXPECT_EQ(raw.scalar("SELECT count(*) FROM items WHERE deleted = 1"), "5000");
    EXPECT_EQ(raw.scalar("SELECT min(updated_at) FROM items WHERE deleted = 1"), "100");
    EXPECT_EQ(texts(), (std::vector<std::string>{"live"}));
}

}  // namespace
