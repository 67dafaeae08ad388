#include "veltrana-clipboard/digest.hpp"
#include "veltrana-clipboard/store.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "../support/raw_db.hpp"
#include "veltrana-base/clock/clock.hpp"
#include "veltrana-testing/scratch.hpp"

namespace {

namespace fs = std::filesystem;
using clipboard_test::RawDb;
using clipboard_test::Row;
using veltrana::clipboard::ClipContent;
using veltrana::clipboard::ClipKind;
using veltrana::clipboard::HistoryAccess;
using veltrana::clipboard::Stamp;
using veltrana::clipboard::SyncKind;
using veltrana::clipboard::SyncRecord;
using veltrana::clipboard::store::content_digest;
using veltrana::clipboard::store::DigestKind;
using veltrana::clipboard::store::KindFilter;
using veltrana::clipboard::store::PreparedImage;
using veltrana::clipboard::store::Store;

constexpr std::int64_t t0 = 1'700'000'000'000;

// Passes PNG bytes through, turns "JPEG..." into a made-up PNG, refuses the rest.
std::optional<PreparedImage> decode(std::string_view bytes) {
    if (bytes.starts_with("PNG")) return PreparedImage{std::string(bytes), "thumb"};
    if (bytes.starts_with("JPEG")) return PreparedImage{"PNG from " + std::string(bytes), "thumb"};
    return std::nullopt;
}

SyncRecord tombstone(const std::string& id, std::int64_t at, SyncKind kind = SyncKind::Text) {
    SyncRecord r;
    r.id = id;
    r.at = at;
    r.deleted = true;
    r.kind = kind;
    return r;
}

class SyncSide : public ::testing::Test {
protected:
    void SetUp() override {
        auto opened = Store::open_for_sync(dir_ / "history.db", 1000, decode);
        ASSERT_TRUE(opened) << opened.error().to_string();
        store_.emplace(std::move(*opened));
    }
    Store& store() { return *store_; }
    HistoryAccess& access() { return *store_; }
    RawDb raw() { return RawDb(dir_ / "history.db"); }
    std::vector<Stamp> stamps() {
        auto s = access().stamps();
        EXPECT_TRUE(s);
        return s ? *s : std::vector<Stamp>{};
    }
    void apply(SyncRecord r) {
        auto st = access().apply_remote(std::move(r));
        ASSERT_TRUE(st) << st.error().to_string();
    }
    void record_text(const std::string& text, std::int64_t now) {
        ASSERT_TRUE(store().record(ClipContent::from_text(text, "", {}), now));
    }

    veltrana::testing::ScratchDir dir_;
    std::optional<Store> store_;
};

TEST_F(SyncSide, StampsAreNewestFirstOnePerSyncIdAndCapped) {
    {
        RawDb db = raw();
        db.exec("BEGIN");
        for (int i = 0; i < 6000; ++i) {
            db.query("INSERT INTO items (id, device_id, kind, text, source, fingerprint, created_at, updated_at,"
                     " deleted, sync_id) VALUES (?1, 'd', 'text', '', '', '', ?2, ?2, 1, ?1)",
                     {"s" + std::to_string(i), std::int64_t{i}});
        }
        db.exec("COMMIT");
    }
    auto all = stamps();
    ASSERT_EQ(all.size(), 5000u);
    EXPECT_EQ(all.front().id, "s5999");
    EXPECT_EQ(all.back().id, "s1000");
}

TEST_F(SyncSide, ALiveRowOutranksItsOlderTombstone) {
    record_text("back", t0);
    std::string id = store().search("", KindFilter::All, 1)->front().id;
    ASSERT_TRUE(store().remove(id, t0 + 1));
    record_text("back", t0 + 2);
    ASSERT_TRUE(store().record(ClipContent::from_files({"/f"}, "raw", "", 1), t0 + 3));
    auto all = stamps();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0], (Stamp{content_digest(DigestKind::Text, "back"), t0 + 2, false, false}));
}

TEST_F(SyncSide, ItemsWithoutSyncIdAreInvisible) {
    ASSERT_TRUE(store().record(ClipContent::from_files({"/f"}, "raw", "", 1), t0));
    EXPECT_TRUE(stamps().empty());
    auto found = access().record_by_sync_id("");
    ASSERT_TRUE(found);
    EXPECT_FALSE(*found);
}

TEST_F(SyncSide, RecordBySyncIdGivesTextAndTombstones) {
    record_text("hello", t0);
    auto id = content_digest(DigestKind::Text, "hello");
    auto live = access().record_by_sync_id(id);
    ASSERT_TRUE(live && *live);
    EXPECT_EQ(**live, SyncRecord::text_record("hello", t0));
    ASSERT_TRUE(store().remove(store().search("", KindFilter::All, 1)->front().id, t0 + 5));
    auto gone = access().record_by_sync_id(id);
    ASSERT_TRUE(gone && *gone);
    EXPECT_EQ(**gone, tombstone(id, t0 + 5));
    auto unknown = access().record_by_sync_id("ffff");
    ASSERT_TRUE(unknown);
    EXPECT_FALSE(*unknown);
}

TEST_F(SyncSide, ATombstoneForAnUnseenIdIsKeptAndUpdated) {
    apply(tombstone("abc", t0, SyncKind::Image));
    auto rows = raw().query("SELECT id, device_id, kind, deleted, forgotten, updated_at FROM items");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], (Row{"abc-gone", store().device_id(), "image", "1", "0", std::to_string(t0)}));
    apply(tombstone("abc", t0 + 9));
    rows = raw().query("SELECT id, updated_at FROM items");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], (Row{"abc-gone", std::to_string(t0 + 9)}));
}

TEST_F(SyncSide, ATombstoneForALiveItemBlanksIt) {
    ASSERT_TRUE(store().record(ClipContent::from_text("x", "src", {{"html", "h"}}), t0));
    ASSERT_TRUE(store().enforce_limit(1, t0));
    apply(tombstone(content_digest(DigestKind::Text, "x"), t0 + 3));
    auto rows = raw().query("SELECT text, source, fingerprint, deleted, forgotten, updated_at FROM items");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], (Row{"", "", "", "1", "0", std::to_string(t0 + 3)}));
    EXPECT_EQ(raw().scalar("SELECT count(*) FROM formats"), "0");
}

TEST_F(SyncSide, ALiveTextRecordRevivesAfterATombstone) {
    auto id = content_digest(DigestKind::Text, "again");
    apply(tombstone(id, t0));
    apply(SyncRecord::text_record("again", t0 + 10));
    auto rows = raw().query("SELECT text, deleted, created_at, updated_at FROM items");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], (Row{"again", "0", std::to_string(t0 + 10), std::to_string(t0 + 10)}));
}

TEST_F(SyncSide, ALiveRecordOfAKnownItemOnlyTakesTheTime) {
    record_text("known", t0 + 100);
    apply(SyncRecord::text_record("known", t0 + 50));
    auto items = store().search("", KindFilter::All, -1);
    ASSERT_EQ(items->size(), 1u);
    EXPECT_EQ(items->front().updated_at, t0 + 50);
}

TEST_F(SyncSide, ReceivedTextKinds) {
    apply(SyncRecord::text_record("fn f() {\n  x;\n}", t0));
    apply(SyncRecord::text_record("plain words", t0 + 1));
    auto items = store().search("", KindFilter::All, -1);
    ASSERT_EQ(items->size(), 2u);
    EXPECT_EQ((*items)[0].kind, ClipKind::Text);
    EXPECT_EQ((*items)[1].kind, ClipKind::Code);
}

TEST_F(SyncSide, BlankTextOrUndecodableImageOnlyRemovesTombstones) {
    auto blank_id = content_digest(DigestKind::Text, "  ");
    auto bad_id = content_digest(DigestKind::Image, "GIF?");
    apply(tombstone(blank_id, t0));
    apply(tombstone(bad_id, t0, SyncKind::Image));
    apply(SyncRecord::text_record("  ", t0 + 1));
    apply(SyncRecord::image_record("GIF?", "gif", t0 + 1));
    EXPECT_EQ(raw().scalar("SELECT count(*) FROM items"), "0");
}

TEST_F(SyncSide, APngPassesThroughWithoutOriginal) {
    apply(SyncRecord::image_record("PNG bytes", "png", t0));
    auto id = content_digest(DigestKind::Image, "PNG bytes");
    auto item = store().item_by_sync_id(id);
    ASSERT_TRUE(item && *item);
    auto original = store().format_data((*item)->id, "sync_original");
    ASSERT_TRUE(original);
    EXPECT_FALSE(*original);
    auto back = access().record_by_sync_id(id);
    ASSERT_TRUE(back && *back);
    EXPECT_EQ(**back, SyncRecord::image_record("PNG bytes", "png", t0));
}

TEST_F(SyncSide, AReencodedImageKeepsTheSendersIdAndBytes) {
    SyncRecord sent = SyncRecord::image_record("JPEG data", "jpg", t0);
    apply(sent);
    auto item = store().item_by_sync_id(sent.id);
    ASSERT_TRUE(item && *item);
    auto formats = store().formats((*item)->id);
    ASSERT_TRUE(formats);
    std::map<std::string, std::string> by_name;
    for (auto& f : *formats) by_name[f.name] = f.data;
    EXPECT_EQ(by_name["png"], "PNG from JPEG data");
    EXPECT_EQ(by_name["thumbnail"], "thumb");
    EXPECT_EQ(by_name["sync_original"], "JPEG data");
    EXPECT_EQ(by_name["sync_extension"], "jpg");
    auto back = access().record_by_sync_id(sent.id);
    ASSERT_TRUE(back && *back);
    EXPECT_EQ(**back, sent);
}

TEST_F(SyncSide, AFarFutureTimeIsBoundedByTheClock) {
    veltrana::base::clock::ManualClock clock;
    clock.set_wall(veltrana::base::clock::WallTime(std::chrono::milliseconds(t0)));
    veltrana::base::clock::ScopedOverride use(clock);
    apply(SyncRecord::text_record("future", INT64_MAX));
    auto items = store().search("", KindFilter::All, -1);
    ASSERT_EQ(items->size(), 1u);
    EXPECT_EQ(items->front().updated_at, t0 + veltrana::clipboard::store::peer_clock_skew_ms);
    // So a deletion made later by the user still wins.
    ASSERT_TRUE(store().remove(items->front().id, t0 + veltrana::clipboard::store::peer_clock_skew_ms + 1));
    EXPECT_TRUE(stamps().front().deleted);
}

TEST_F(SyncSide, ADeletionOfAnEditedItemReachesPeersAsTheOldId) {
    record_text("before edit", t0);
    std::string id = store().search("", KindFilter::All, 1)->front().id;
    ASSERT_TRUE(store().save_item(id, "after edit", t0 + 1));
    auto all = stamps();
    ASSERT_EQ(all.size(), 2u);
    // Both rows carry the edit's time; their order between them is no promise.
    std::sort(all.begin(), all.end(), [](const Stamp& a, const Stamp& b) { return a.deleted < b.deleted; });
    EXPECT_EQ(all[0], (Stamp{content_digest(DigestKind::Text, "after edit"), t0 + 1, false, false}));
    EXPECT_EQ(all[1], (Stamp{content_digest(DigestKind::Text, "before edit"), t0 + 1, true, false}));
}

}  // namespace
