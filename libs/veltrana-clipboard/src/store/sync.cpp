// The store side of the LAN sync: the marks of recent items, one item by
// its sync id, and what a peer sends.

#include <algorithm>
#include <chrono>
#include <unordered_set>

#include "store/connection.hpp"
#include "store/items.hpp"
#include "veltrana-base/clock/clock.hpp"
#include "veltrana-base/log/log.hpp"
#include "veltrana-base/text/utf8.hpp"
#include "veltrana-clipboard/digest.hpp"
#include "veltrana-clipboard/store.hpp"

namespace veltrana::clipboard {

// Fills a live text record whose id is the digest of the text itself, so equal text gets an equal
// id wherever it was copied. The digest must be taken before the text is moved into the record.
SyncRecord SyncRecord::text_record(std::string text, std::int64_t at) {
    SyncRecord r;
    r.id = store::content_digest(store::DigestKind::Text, text);
    r.at = at;
    r.kind = SyncKind::Text;
    r.text = std::move(text);
    return r;
}

// The id covers the payload but not the extension: the same bytes under two extensions are one
// item to the sync.
SyncRecord SyncRecord::image_record(std::string payload, std::string extension, std::int64_t at) {
    SyncRecord r;
    r.id = store::content_digest(store::DigestKind::Image, payload);
    r.at = at;
    r.kind = SyncKind::Image;
    r.payload = std::move(payload);
    r.extension = std::move(extension);
    return r;
}

}  // namespace veltrana::clipboard

namespace veltrana::clipboard::store {

namespace {

// Of rows with one time, the later row wins, as in the history's own order.
constexpr const char* recent_marks =
    "SELECT sync_id, updated_at, deleted, forgotten FROM items WHERE sync_id IS NOT NULL "
    "ORDER BY updated_at DESC, rowid DESC LIMIT ?1";
// More than one row may carry a sync id. This picks the same row that the first mark for that id
// comes from, so a stamp and the record fetched for it agree.
constexpr const char* newest_by_sync_id =
    "SELECT id, kind, text, updated_at, deleted FROM items WHERE sync_id = ?1 "
    "ORDER BY updated_at DESC, rowid DESC LIMIT 1";
constexpr const char* drop_formats_of_sync_id =
    "DELETE FROM formats WHERE item_id IN (SELECT id FROM items WHERE sync_id = ?1)";
// The row is emptied but keeps its id, kind and sync id, so the deletion can still be listed and
// answered. The time is ?1 here and the id ?2.
constexpr const char* tombstone_sync_id =
    "UPDATE items SET text = '', source = '', fingerprint = '', deleted = 1, forgotten = 0, updated_at = ?1 "
    "WHERE sync_id = ?2";
constexpr const char* insert_gone =
    "INSERT INTO items (id, device_id, kind, text, source, fingerprint, created_at, updated_at, deleted, sync_id) "
    "VALUES (?1, ?2, ?3, '', '', '', ?4, ?4, 1, ?5)";
// The number of changed rows tells apply_live whether the content is already here as a live item.
constexpr const char* touch_live_sync_id = "UPDATE items SET updated_at = ?1 WHERE sync_id = ?2 AND deleted = 0";
constexpr const char* drop_tombstones_of_sync_id = "DELETE FROM items WHERE sync_id = ?1 AND deleted = 1";
constexpr const char* rename_sync_id = "UPDATE items SET sync_id = ?1 WHERE sync_id = ?2 AND deleted = 0";
// The item's local id is looked up from its sync id, so nothing is written when no live row has
// that sync id.
constexpr const char* set_sync_format =
    "INSERT OR REPLACE INTO formats (item_id, name, data) SELECT id, ?1, ?2 FROM items "
    "WHERE sync_id = ?3 AND deleted = 0";

// A wall clock set before 1970 gives 0 rather than a negative time.
std::int64_t now_ms() {
    auto since = std::chrono::duration_cast<std::chrono::milliseconds>(base::clock::wall_now().time_since_epoch());
    return std::max<std::int64_t>(0, since.count());
}

}  // namespace

// Walks the rows from newest to oldest and keeps the first one of each sync id. Rows (A, 9), (B,
// 7), (A, 5) give A at 9 and B at 7. The limit counts rows, not ids, so repeated ids can make the
// list shorter than max_stamps.
base::Result<std::vector<Stamp>, ClipboardError> Store::stamps() {
    auto stmt = connection_->cached(recent_marks);
    if (!stmt) return base::err(std::move(stmt).error());
    stmt->bind(1, max_stamps);
    std::vector<Stamp> out;
    std::unordered_set<std::string> seen;
    for (;;) {
        auto row = stmt->step();
        if (!row) return base::err(std::move(row).error());
        if (!*row) break;
        std::string id = stmt->column_text(0);
        // The set takes its own copy of the id, which leaves the original free to be moved into
        // the stamp below.
        if (!seen.insert(id).second) continue;
        out.push_back(Stamp{std::move(id), stmt->column_int(1), stmt->column_int(2) != 0, stmt->column_int(3) != 0});
    }
    return out;
}

// An empty optional is no error: it means that the id is unknown, or that its newest row is an
// image without stored bytes.
base::Result<std::optional<SyncRecord>, ClipboardError> Store::record_by_sync_id(const std::string& sync_id) {
    // These outlive the block below, so the query's statement is out of scope before read_format
    // uses the same connection.
    std::string id;
    std::string kind;
    std::string text;
    std::int64_t at = 0;
    bool deleted = false;
    {
        auto stmt = connection_->cached(newest_by_sync_id);
        if (!stmt) return base::err(std::move(stmt).error());
        stmt->bind(1, sync_id);
        auto row = stmt->step();
        if (!row) return base::err(std::move(row).error());
        if (!*row) return std::optional<SyncRecord>();
        id = stmt->column_text(0);
        kind = stmt->column_text(1);
        text = stmt->column_text(2);
        at = stmt->column_int(3);
        deleted = stmt->column_int(4) != 0;
    }
    // A tombstone's text is emptied, so digesting it would give a different id. The id asked for
    // is used instead, and only the time, kind and deleted mark go with it.
    if (deleted) {
        SyncRecord r;
        r.id = sync_id;
        r.at = at;
        r.deleted = true;
        r.kind = kind == "image" ? SyncKind::Image : SyncKind::Text;
        return std::optional<SyncRecord>(std::move(r));
    }
    // Every kind other than image travels as plain text, without its formats.
    if (kind != "image") return std::optional<SyncRecord>(SyncRecord::text_record(std::move(text), at));
    // The bytes as received come first, because image_record computes the id from the payload. For
    // an image that was encoded again on arrival, the stored png would give another id than the
    // one asked for.
    auto original = read_format(*connection_, id, format_name::sync_original);
    if (!original) return base::err(std::move(original).error());
    std::optional<std::string> payload = std::move(*original);
    if (!payload) {
        auto png = read_format(*connection_, id, format_name::png);
        if (!png) return base::err(std::move(png).error());
        payload = std::move(*png);
    }
    if (!payload) return std::optional<SyncRecord>();
    auto extension = read_format(*connection_, id, format_name::sync_extension);
    if (!extension) return base::err(std::move(extension).error());
    // Stands when no extension is stored or the stored bytes are not valid UTF-8.
    std::string ext = "png";
    if (*extension && base::text::is_valid_utf8(**extension)) ext = std::move(**extension);
    return std::optional<SyncRecord>(SyncRecord::image_record(std::move(*payload), std::move(ext), at));
}

// Applies one record in a single transaction. The helpers run several statements each and rely on
// it: on an error the function returns before the commit, so no half-applied record is kept.
base::Result<void, ClipboardError> Store::apply_remote(SyncRecord record) {
    // A peer's clock may be wrong, or the peer hostile: a time far ahead
    // would keep its item above every later deletion for good.
    const std::int64_t latest = now_ms() + peer_clock_skew_ms;
    // Only times beyond the allowed skew are changed: with a latest of 1000, a record at 1500 is
    // stored at 1000 and one at 900 stays at 900.
    const std::int64_t at = std::min(record.at, latest);
    auto tx = Transaction::begin(*connection_);
    if (!tx) return base::err(std::move(tx).error());
    auto applied = record.deleted ? apply_tombstone(record, at) : apply_live(std::move(record), at);
    if (!applied) return applied;
    return tx->commit();
}

// Turns every row with this sync id into a tombstone, or adds one if there is none. Needs the
// transaction opened by apply_remote.
base::Result<void, ClipboardError> Store::apply_tombstone(const SyncRecord& record, std::int64_t at) {
    Connection& db = *connection_;
    if (auto ran = db.run(drop_formats_of_sync_id, {record.id}); !ran) return base::err(std::move(ran).error());
    auto changed = db.run(tombstone_sync_id, {at, record.id});
    if (!changed) return base::err(std::move(changed).error());
    // Rows that were already deleted count too, so a repeated deletion only renews the time and
    // never reaches the insert with its fixed local id.
    if (*changed > 0) return {};
    // Kept, so that this device passes the deletion on.
    const std::string gone_id = record.id + "-gone";
    const std::string_view kind = record.kind == SyncKind::Image ? "image" : "text";
    if (auto ran = db.run(insert_gone, {gone_id, device_id_, kind, at, record.id}); !ran) {
        return base::err(std::move(ran).error());
    }
    return {};
}

// Tries the cheapest case first: a live row with this id already holds the content, so only its
// time moves and its local formats stay. Otherwise old tombstones go and the content is recorded
// like a new item, inside the caller's transaction.
base::Result<void, ClipboardError> Store::apply_live(SyncRecord record, std::int64_t at) {
    Connection& db = *connection_;
    auto touched = db.run(touch_live_sync_id, {at, record.id});
    if (!touched) return base::err(std::move(touched).error());
    if (*touched > 0) return {};
    // A content that comes back after a deletion lives again.
    if (auto ran = db.run(drop_tombstones_of_sync_id, {record.id}); !ran) return base::err(std::move(ran).error());
    if (record.kind == SyncKind::Text) {
        ClipContent content = ClipContent::from_text(std::move(record.text), {}, {});
        // Ignored content counts as success, so the sync does not see an error for it.
        if (ignored_content(content)) return {};
        return record_in_transaction(content, at);
    }
    // Stays empty when the store has no decoder, which is then handled like a failed decode.
    std::optional<PreparedImage> image;
    if (decoder_) image = decoder_(record.payload);
    if (!image) {
        VLOG_INFO("veltrana_clipboard::store::sync", "received image cannot be decoded",
                  base::log::field("id", record.id));
        return {};
    }
    // Both this comparison and the digest below need the png, so they come before it is moved into
    // the content.
    const bool reencoded = image->png != record.payload;
    const std::string local_id = content_digest(DigestKind::Image, image->png);
    ClipContent content = ClipContent::from_image(std::move(image->png), std::move(image->thumbnail), {});
    if (auto st = record_in_transaction(content, at); !st) return st;
    // With unchanged bytes the local digest equals the received id, and there is nothing to
    // rename.
    if (!reencoded) return {};
    return rekey(local_id, record.id, record.payload, record.extension);
}

// Gives a newly encoded image the id its sender knows it by. Under the digest of the local png,
// the peers would take it for a different item.
base::Result<void, ClipboardError> Store::rekey(const std::string& local_id, const std::string& received_id,
                                                const std::string& original, const std::string& extension) {
    Connection& db = *connection_;
    // The rename comes first, since the two writes below find the row by the received id.
    if (auto ran = db.run(rename_sync_id, {received_id, local_id}); !ran) return base::err(std::move(ran).error());
    // Keeps the received bytes for record_by_sync_id, which must send a payload that digests to
    // this id.
    if (auto ran = db.run(set_sync_format, {format_name::sync_original, Blob{original}, received_id}); !ran) {
        return base::err(std::move(ran).error());
    }
    if (auto ran = db.run(set_sync_format, {format_name::sync_extension, Blob{extension}, received_id}); !ran) {
        return base::err(std::move(ran).error());
    }
    return {};
}

}  // namespace veltrana::clipboard::store
