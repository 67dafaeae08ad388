// The history operations of the store: recording with de-duplication and
// the two limits, listing and searching, and the user's edits and removals.

#include <algorithm>
#include <string>

#include "store/connection.hpp"
#include "store/items.hpp"
#include "veltrana-base/text/trim.hpp"
#include "veltrana-base/text/utf8.hpp"
#include "veltrana-clipboard/digest.hpp"
#include "veltrana-clipboard/store.hpp"
#include "veltrana-code/detect.hpp"

namespace veltrana::clipboard::store {

namespace {

constexpr const char* touch_by_id = "UPDATE items SET updated_at = ?1 WHERE id = ?2";
// The first call inserts and returns 1; later calls add one and return the result. The counter
// sits in a TEXT column, hence the casts. It lives in meta and not in items, so numbers are not
// handed out again after old rows are pruned.
constexpr const char* next_sequence =
    "INSERT INTO meta (key, value) VALUES ('sequence', '1') "
    "ON CONFLICT (key) DO UPDATE SET value = CAST(value AS INTEGER) + 1 RETURNING CAST(value AS INTEGER)";
constexpr const char* insert_item =
    "INSERT INTO items (id, device_id, kind, text, source, fingerprint, created_at, updated_at, sync_id) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?7, ?8)";
constexpr const char* insert_format = "INSERT INTO formats (item_id, name, data) VALUES (?1, ?2, ?3)";
constexpr const char* same_fingerprint = "SELECT id, text FROM items WHERE fingerprint = ?1 AND deleted = 0";
// Keeps the newest ?2 live items and empties the rest into tombstones, whose sync_id stays. rowid
// breaks ties between equal stamps, in the same order that search uses. The stamp ?1 is what
// purge_new_tombstone_formats looks for afterwards.
constexpr const char* expire_beyond_limit =
    "UPDATE items SET text = '', source = '', fingerprint = '', deleted = 1, forgotten = 1, updated_at = ?1 "
    "WHERE deleted = 0 AND id NOT IN "
    "(SELECT id FROM items WHERE deleted = 0 ORDER BY updated_at DESC, rowid DESC LIMIT ?2)";
constexpr const char* live_count = "SELECT count(*) FROM items WHERE deleted = 0";
constexpr const char* tombstone_count = "SELECT count(*) FROM items WHERE deleted = 1";
// What the file's pages in use hold: an upper bound of the live content.
constexpr const char* used_bytes =
    "SELECT (p.page_count - f.freelist_count) * s.page_size "
    "FROM pragma_page_count() AS p, pragma_freelist_count() AS f, pragma_page_size() AS s";
// The cast makes LENGTH count bytes; on a text it would count characters, so "é" would weigh 1
// instead of 2. COALESCE turns the NULL that SUM gives over no rows into 0.
constexpr const char* live_total =
    "SELECT COALESCE((SELECT SUM(LENGTH(CAST(text AS BLOB))) FROM items WHERE deleted = 0), 0) + "
    "COALESCE((SELECT SUM(LENGTH(data)) FROM formats WHERE item_id IN (SELECT id FROM items WHERE deleted = 0)), 0)";
// Oldest first, the exact reverse of the order search uses, because expire removes from the front
// of this list. Text and formats are measured the same way as in live_total.
constexpr const char* live_sizes =
    "SELECT id, LENGTH(CAST(text AS BLOB)) + "
    "COALESCE((SELECT SUM(LENGTH(data)) FROM formats WHERE item_id = items.id), 0) "
    "FROM items WHERE deleted = 0 ORDER BY updated_at ASC, rowid ASC";
constexpr const char* expire_one =
    "UPDATE items SET text = '', source = '', fingerprint = '', deleted = 1, forgotten = 1, updated_at = ?1 "
    "WHERE id = ?2";
constexpr const char* purge_tombstone_formats =
    "DELETE FROM formats WHERE item_id IN (SELECT id FROM items WHERE deleted = 1)";
// Every operation removes the formats of the tombstones it makes, so after a
// recording only the rows it expired just now can hold any.
constexpr const char* purge_new_tombstone_formats =
    "DELETE FROM formats WHERE item_id IN (SELECT id FROM items WHERE deleted = 1 AND updated_at = ?1)";
constexpr const char* prune_tombstones =
    "DELETE FROM items WHERE deleted = 1 AND rowid NOT IN "
    "(SELECT rowid FROM items WHERE deleted = 1 ORDER BY updated_at DESC, rowid DESC LIMIT ?1)";
// The filter 'text' also lets rich items through; 'code', 'image' and 'files' match one kind each,
// and 'all' skips the test.
constexpr const char* search_items =
    "SELECT id, kind, text, source, updated_at FROM items WHERE deleted = 0 AND text LIKE ?1 ESCAPE '\\' "
    "AND (?3 = 'all' OR kind = ?3 OR (?3 = 'text' AND kind = 'rich')) "
    "ORDER BY updated_at DESC, rowid DESC LIMIT ?2";
constexpr const char* live_by_sync_id =
    "SELECT id, kind, text, source, updated_at FROM items WHERE sync_id = ?1 AND deleted = 0 LIMIT 1";
constexpr const char* touch_live = "UPDATE items SET updated_at = ?1 WHERE id = ?2 AND deleted = 0";
constexpr const char* formats_of = "SELECT name, data FROM formats WHERE item_id = ?1";
constexpr const char* format_of = "SELECT data FROM formats WHERE item_id = ?1 AND name = ?2";
// SUBSTR counts from 1, so this takes the bytes at offsets 16 to 23: the width and height of a
// PNG, which follow the 8-byte signature and the length and type of the first chunk.
constexpr const char* png_header =
    "SELECT LENGTH(data), SUBSTR(data, 17, 8) FROM formats WHERE item_id = ?1 AND name = ?2";
constexpr const char* live_sync_id = "SELECT sync_id FROM items WHERE id = ?1 AND deleted = 0";
constexpr const char* id_taken = "SELECT 1 FROM items WHERE id = ?1";
constexpr const char* copy_old_version =
    "INSERT INTO items (id, device_id, kind, text, source, fingerprint, created_at, updated_at, deleted, sync_id) "
    "SELECT ?3, device_id, kind, '', '', '', ?2, ?2, 1, sync_id FROM items WHERE id = ?1 AND sync_id IS NOT NULL";
constexpr const char* edit_item =
    "UPDATE items SET text = ?1, kind = ?2, fingerprint = ?3, updated_at = ?4, sync_id = ?5 "
    "WHERE id = ?6 AND deleted = 0";
constexpr const char* drop_formats = "DELETE FROM formats WHERE item_id = ?1";
constexpr const char* tombstone_item =
    "UPDATE items SET text = '', source = '', fingerprint = '', deleted = 1, updated_at = ?1 WHERE id = ?2";
constexpr const char* forget_live =
    "UPDATE items SET text = '', source = '', fingerprint = '', deleted = 1, forgotten = 1, updated_at = ?1 "
    "WHERE deleted = 0";

// Two edits within one millisecond would name their old versions alike; a
// numbered suffix keeps them apart, and this many is far beyond any hand.
constexpr int max_old_version_names = 1000;

// No padding: 26 gives "1a" and 0 gives "0", because the loop body runs once before the test.
// Working on the unsigned value lets the shift reach zero for a negative number too.
std::string hex(std::int64_t n) {
    static constexpr char digits[] = "0123456789abcdef";
    auto u = static_cast<std::uint64_t>(n);
    std::string out;
    do {
        out.insert(out.begin(), digits[u & 0xf]);
        u >>= 4;
    } while (u);
    return out;
}

// The stored bytes of a candidate equal the content's (the text is compared
// by the caller): the fingerprint only says where to look.
base::Result<bool, ClipboardError> same_formats(Connection& db, const std::string& id, const ClipContent& content) {
    auto stored = read_formats(db, id);
    if (!stored) return base::err(std::move(stored).error());
    auto counted = [&](const std::vector<ClipFormat>& list) {
        std::vector<const ClipFormat*> out;
        for (const ClipFormat& f : list) {
            if (format_counts(content.kind, f.name)) out.push_back(&f);
        }
        // formats_of has no ORDER BY and the new content may list its formats in another order, so
        // both sides are sorted by name before they are compared pair by pair.
        std::sort(out.begin(), out.end(), [](auto* a, auto* b) { return a->name < b->name; });
        return out;
    };
    auto mine = counted(content.formats);
    auto theirs = counted(*stored);
    if (mine.size() != theirs.size()) return false;
    for (std::size_t i = 0; i < mine.size(); ++i) {
        if (*mine[i] != *theirs[i]) return false;
    }
    return true;
}

// SQLite integers are signed: a limit above INT64_MAX would turn negative in the cast, and LIMIT
// treats a negative number as no limit.
std::int64_t limit_arg(std::uint64_t limit) { return static_cast<std::int64_t>(std::min<std::uint64_t>(limit, INT64_MAX)); }

// Escapes LIKE's wildcards so that they match themselves: the query 5%_a becomes %5\%\_a%. The
// backslash has to be the ESCAPE character named in search_items. An empty query gives %%, which
// matches every text.
std::string like_pattern(std::string_view query) {
    std::string out = "%";
    for (char c : query) {
        if (c == '\\' || c == '%' || c == '_') out += '\\';
        out += c;
    }
    out += '%';
    return out;
}

std::string_view filter_text(KindFilter filter) {
    switch (filter) {
        case KindFilter::All:
            return "all";
        case KindFilter::Text:
            return "text";
        case KindFilter::Code:
            return "code";
        case KindFilter::Image:
            return "image";
        case KindFilter::Files:
            break;
    }
    return "files";
}

// Cuts between decoded characters: for "añb" with most = 2 the first step ends at byte 1 and the
// second at byte 3, so "añ" is returned.
std::string first_chars(std::string_view text, std::size_t most) {
    std::size_t count = 0;
    std::size_t pos = 0;
    while (pos < text.size() && count < most) {
        pos += std::max<std::size_t>(1, base::text::decode_utf8(text, pos).length);
        ++count;
    }
    return std::string(text.substr(0, std::min(pos, text.size())));
}

}  // namespace

bool ignored_content(const ClipContent& content) {
    if (content.formats.empty() && base::text::trim(content.text).empty()) return true;
    // Counting stops early: a text far past the bound costs no full walk.
    std::size_t count = 0;
    for (std::size_t pos = 0; pos < content.text.size();) {
        // Counts before it compares, so a text of exactly max_text_chars characters is still
        // recorded and one character more is passed over.
        if (++count > max_text_chars) return true;
        pos += std::max<std::size_t>(1, base::text::decode_utf8(content.text, pos).length);
    }
    return false;
}

base::Result<std::vector<ClipFormat>, ClipboardError> read_formats(Connection& db, std::string_view id) {
    auto stmt = db.cached(formats_of);
    if (!stmt) return base::err(std::move(stmt).error());
    stmt->bind(1, id);
    std::vector<ClipFormat> out;
    for (;;) {
        auto row = stmt->step();
        if (!row) return base::err(std::move(row).error());
        if (!*row) break;
        out.push_back({stmt->column_text(0), stmt->column_text(1)});
    }
    return out;
}

base::Result<void, ClipboardError> Store::record(const ClipContent& content, std::int64_t now) {
    if (ignored_content(content)) return {};
    auto tx = Transaction::begin(*connection_);
    if (!tx) return base::err(std::move(tx).error());
    if (auto st = record_in_transaction(content, now); !st) return st;
    return tx->commit();
}

base::Result<void, ClipboardError> Store::record_in_transaction(const ClipContent& content, std::int64_t now) {
    // The caller must hold the write transaction, since the search for an equal item and the
    // insert rely on nobody else writing in between. An equal live item only gets a new stamp;
    // otherwise a new row and its formats are written.
    Connection& db = *connection_;
    const std::string fingerprint = content.fingerprint();
    // More than one live row can match, since save_item gives an edited item its new fingerprint
    // without looking for an equal one. All matches are touched.
    std::vector<std::string> equal;
    {
        std::vector<std::pair<std::string, std::string>> candidates;
        auto select = db.cached(same_fingerprint);
        if (!select) return base::err(std::move(select).error());
        select->bind(1, fingerprint);
        for (;;) {
            auto row = select->step();
            if (!row) return base::err(std::move(row).error());
            if (!*row) break;
            candidates.emplace_back(select->column_text(0), select->column_text(1));
        }
        for (auto& [id, text] : candidates) {
            if (text != content.text) continue;
            auto same = same_formats(db, id, content);
            if (!same) return base::err(std::move(same).error());
            if (*same) equal.push_back(id);
        }
    }
    if (!equal.empty()) {
        for (const std::string& id : equal) {
            if (auto ran = db.run(touch_by_id, {now, id}); !ran) return base::err(std::move(ran).error());
        }
    } else {
        std::int64_t sequence = 0;
        {
            auto next = db.cached(next_sequence);
            if (!next) return base::err(std::move(next).error());
            auto row = next->step();
            if (!row) return base::err(std::move(row).error());
            if (!*row) return base::err(ClipboardError::database(0, "no sequence number was given out"));
            sequence = next->column_int(0);
            if (auto rest = next->run(); !rest) return base::err(std::move(rest).error());
        }
        // Unique across devices as long as their device ids differ: sequence 26 on device d gives
        // "d-1a".
        const std::string id = device_id_ + "-" + hex(sequence);
        const std::optional<std::string> sync_id = sync_id_of(content);
        if (auto ran = db.run(insert_item, {id, device_id_, kind_text(content.kind), content.text, content.source,
                                            fingerprint, now, text_or_null(sync_id)});
            !ran) {
            return base::err(std::move(ran).error());
        }
        for (const ClipFormat& f : content.formats) {
            if (auto ran = db.run(insert_format, {id, f.name, Blob{f.data}}); !ran) {
                return base::err(std::move(ran).error());
            }
        }
    }
    return expire(now);
}

// Each limit first asks a question that the indexes or the file header
// answer at once, and does the full work only when the answer says it must:
// recording then costs little more than its own rows, however long the
// history.
base::Result<void, ClipboardError> Store::expire(std::int64_t now) {
    Connection& db = *connection_;
    auto live = db.query_int(live_count);
    if (!live) return base::err(std::move(live).error());
    // history_limit_ is at least 1, because 0 is raised to 1 wherever it is set, so this cannot
    // empty the history.
    if (static_cast<std::uint64_t>(live->value_or(0)) > history_limit_) {
        if (auto ran = db.run(expire_beyond_limit, {now, limit_arg(history_limit_)}); !ran) {
            return base::err(std::move(ran).error());
        }
    }
    auto used = db.query_int(used_bytes);
    if (!used) return base::err(std::move(used).error());
    std::int64_t total = 0;
    // The page count still includes the formats of rows expired just above, which are purged
    // further down, so it can exceed the budget when the live content does not. live_total settles
    // it; otherwise total stays 0 and the next block is skipped.
    if (static_cast<std::uint64_t>(used->value_or(0)) > size_budget_) {
        auto summed = db.query_int(live_total);
        if (!summed) return base::err(std::move(summed).error());
        total = summed->value_or(0);
    }
    if (static_cast<std::uint64_t>(total) > size_budget_) {
        std::vector<std::pair<std::string, std::int64_t>> sizes;
        {
            auto select = db.cached(live_sizes);
            if (!select) return base::err(std::move(select).error());
            for (;;) {
                auto row = select->step();
                if (!row) return base::err(std::move(row).error());
                if (!*row) break;
                sizes.emplace_back(select->column_text(0), select->column_int(1));
            }
        }
        std::int64_t excess = 0;
        for (auto& [id, size] : sizes) excess += size;
        excess -= static_cast<std::int64_t>(std::min<std::uint64_t>(size_budget_, INT64_MAX));
        // With a budget of 100 and sizes 50, 40 and 60, oldest first, excess starts at 50;
        // expiring the first item brings it to 0 and the loop ends. The bound i + 1 leaves the
        // newest item alone even when it is larger than the whole budget by itself.
        for (std::size_t i = 0; i + 1 < sizes.size() && excess > 0; ++i) {
            if (auto ran = db.run(expire_one, {now, sizes[i].first}); !ran) return base::err(std::move(ran).error());
            excess -= sizes[i].second;
        }
    }
    // Finds the rows by their stamp, so both expiring statements above must have used this same
    // now.
    if (auto ran = db.run(purge_new_tombstone_formats, {now}); !ran) return base::err(std::move(ran).error());
    // Tombstones beyond the newest few thousand are past every stamp list a
    // peer sees, so they only grow the file.
    auto stones = db.query_int(tombstone_count);
    if (!stones) return base::err(std::move(stones).error());
    // Pruning comes after the purge: formats are found through their row in items, so a tombstone
    // deleted first would leave its formats behind with nothing pointing to them.
    if (stones->value_or(0) > kept_tombstones) {
        if (auto ran = db.run(prune_tombstones, {kept_tombstones}); !ran) return base::err(std::move(ran).error());
    }
    return {};
}

// Returns live items, newest first. The query is matched as plain text anywhere in an item, and an
// empty one lists the whole history. limit goes to SQLite as it is: 0 gives nothing and a negative
// number gives everything.
base::Result<std::vector<StoredItem>, ClipboardError> Store::search(std::string_view query, KindFilter filter,
                                                                   std::int64_t limit) {
    auto stmt = connection_->cached(search_items);
    if (!stmt) return base::err(std::move(stmt).error());
    stmt->bind(1, like_pattern(query)).bind(2, limit).bind(3, filter_text(filter));
    std::vector<StoredItem> out;
    for (;;) {
        auto row = stmt->step();
        if (!row) return base::err(std::move(row).error());
        if (!*row) break;
        out.push_back(read_item(*stmt));
    }
    return out;
}

// The column order is a contract with search_items and live_by_sync_id; a change to either list
// has to be made here too.
StoredItem read_item(const Statement& stmt) {
    return StoredItem{stmt.column_text(0), kind_from_text(stmt.column_text(1)), stmt.column_text(2),
                      stmt.column_text(3), stmt.column_int(4)};
}

// An empty optional means that no live item has this id; a tombstone does not count. If several
// share it, any one of them may be returned.
base::Result<std::optional<StoredItem>, ClipboardError> Store::item_by_sync_id(std::string_view sync_id) {
    auto stmt = connection_->cached(live_by_sync_id);
    if (!stmt) return base::err(std::move(stmt).error());
    stmt->bind(1, sync_id);
    auto row = stmt->step();
    if (!row) return base::err(std::move(row).error());
    if (!*row) return std::optional<StoredItem>();
    return std::optional<StoredItem>(read_item(*stmt));
}

// An unknown or deleted id changes no row and still counts as success, so a tombstone is not
// restamped here.
base::Result<void, ClipboardError> Store::touch(std::string_view id, std::int64_t now) {
    if (auto ran = connection_->run(touch_live, {now, id}); !ran) return base::err(std::move(ran).error());
    return {};
}

base::Result<std::vector<ClipFormat>, ClipboardError> Store::formats(std::string_view id) {
    return read_formats(*connection_, id);
}

base::Result<std::optional<std::string>, ClipboardError> Store::format_data(std::string_view id,
                                                                           std::string_view name) {
    return read_format(*connection_, id, name);
}

base::Result<std::optional<std::string>, ClipboardError> read_format(Connection& db, std::string_view id,
                                                                    std::string_view name) {
    auto stmt = db.cached(format_of);
    if (!stmt) return base::err(std::move(stmt).error());
    stmt->bind(1, id).bind(2, name);
    auto row = stmt->step();
    if (!row) return base::err(std::move(row).error());
    if (!*row) return std::optional<std::string>();
    return std::optional<std::string>(stmt->column_text(0));
}

// Reads the dimensions from the stored PNG's header without decoding the picture. An item without
// a PNG, or with one too short to hold these fields, gives an empty optional.
base::Result<std::optional<ImageSize>, ClipboardError> Store::image_size(std::string_view id) {
    auto stmt = connection_->cached(png_header);
    if (!stmt) return base::err(std::move(stmt).error());
    stmt->bind(1, id).bind(2, format_name::png);
    auto row = stmt->step();
    if (!row) return base::err(std::move(row).error());
    if (!*row) return std::optional<ImageSize>();
    std::string header = stmt->column_text(1);
    if (header.size() < 8) return std::optional<ImageSize>();
    auto be32 = [&](std::size_t at) {
        std::uint32_t v = 0;
        // Most significant byte first: 00 00 07 80 gives 0x780, which is 1920. The cast to
        // unsigned char matters where char is signed, since 0x80 would otherwise widen to a
        // negative number and set the upper bits.
        for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(header[at + i]);
        return v;
    };
    return std::optional<ImageSize>(
        ImageSize{be32(0), be32(4), static_cast<std::uint64_t>(std::max<std::int64_t>(0, stmt->column_int(0)))});
}

// Replaces the text and with it the kind, fingerprint, sync id and formats, in one transaction.
// Whatever the item was before, it ends as plain text or code. Text beyond max_text_chars is cut,
// where recording would have passed it over.
base::Result<void, ClipboardError> Store::save_item(std::string_view id, std::string_view new_text,
                                                    std::int64_t now) {
    Connection& db = *connection_;
    ClipContent edited;
    edited.text = first_chars(new_text, max_text_chars);
    edited.kind = code::looks_like_code(edited.text) ? ClipKind::Code : ClipKind::Text;
    const std::optional<std::string> sync_id = sync_id_of(edited);

    auto tx = Transaction::begin(db);
    if (!tx) return base::err(std::move(tx).error());
    std::optional<std::string> old_sync_id;
    {
        auto live = db.cached(live_sync_id);
        if (!live) return base::err(std::move(live).error());
        live->bind(1, id);
        auto row = live->step();
        if (!row) return base::err(std::move(row).error());
        // Gone meanwhile (deleted here, or by a peer): nothing to edit, and
        // no old version to announce.
        if (!*row) return tx->commit();
        if (!live->column_is_null(0)) old_sync_id = live->column_text(0);
    }
    // Peers delete the old content; an edit that keeps the text keeps its
    // sync id, and a tombstone of that id would delete the item itself.
    if (old_sync_id && old_sync_id != sync_id) {
        const std::string base_id = std::string(id) + "-old-" + std::to_string(now);
        std::string old_id = base_id;
        auto taken = db.cached(id_taken);
        if (!taken) return base::err(std::move(taken).error());
        for (int n = 2;; ++n) {
            taken->bind(1, old_id);
            auto row = taken->step();
            if (!row) return base::err(std::move(row).error());
            // SQLite refuses to bind to a statement that has stepped but was not reset, so the
            // next round needs this.
            taken->reset();
            if (!*row) break;
            // Reached once the plain name and the suffixes 2 to 1000 are taken, 1000 names in all;
            // the return rolls the edit back.
            if (n > max_old_version_names) {
                return base::err(ClipboardError::database(0, "too many edits of one item in one millisecond"));
            }
            old_id = base_id + "-" + std::to_string(n);
        }
        // Must run before edit_item: it copies the sync id from the item's row, which edit_item
        // then overwrites.
        if (auto ran = db.run(copy_old_version, {id, now, old_id}); !ran) return base::err(std::move(ran).error());
    }
    if (auto ran = db.run(edit_item, {edited.text, kind_text(edited.kind), edited.fingerprint(), now,
                                      text_or_null(sync_id), id});
        !ran) {
        return base::err(std::move(ran).error());
    }
    if (auto ran = db.run(drop_formats, {id}); !ran) return base::err(std::move(ran).error());
    return tx->commit();
}

// The row stays as an emptied tombstone that keeps its sync id; only the formats are deleted
// outright.
base::Result<void, ClipboardError> Store::remove(std::string_view id, std::int64_t now) {
    Connection& db = *connection_;
    auto tx = Transaction::begin(db);
    if (!tx) return base::err(std::move(tx).error());
    if (auto ran = db.run(tombstone_item, {now, id}); !ran) return base::err(std::move(ran).error());
    if (auto ran = db.run(drop_formats, {id}); !ran) return base::err(std::move(ran).error());
    if (auto st = tx->commit(); !st) return st;
    // Comes after the commit, because SQLite does not checkpoint inside the connection's own write
    // transaction. The removal stands whether or not this succeeds.
    clear_log(db);
    return {};
}

base::Result<void, ClipboardError> Store::enforce_limit(std::uint64_t limit, std::int64_t now) {
    // Stays in force for later recordings through expire. Only the number of items is enforced
    // here; the size budget waits for the next recording.
    history_limit_ = limit == 0 ? 1 : limit;
    Connection& db = *connection_;
    auto tx = Transaction::begin(db);
    if (!tx) return base::err(std::move(tx).error());
    if (auto ran = db.run(expire_beyond_limit, {now, limit_arg(history_limit_)}); !ran) {
        return base::err(std::move(ran).error());
    }
    // Selects by the deleted flag instead of the stamp, so it clears the formats of older
    // tombstones too.
    if (auto ran = db.run(purge_tombstone_formats, {}); !ran) return base::err(std::move(ran).error());
    return tx->commit();
}

base::Result<void, ClipboardError> Store::forget_all(std::int64_t now) {
    Connection& db = *connection_;
    {
        auto tx = Transaction::begin(db);
        if (!tx) return base::err(std::move(tx).error());
        if (auto ran = db.run(forget_live, {now}); !ran) return base::err(std::move(ran).error());
        if (auto st = db.exec("DELETE FROM formats"); !st) return st;
        if (auto st = tx->commit(); !st) return st;
    }
    // VACUUM cannot run inside a transaction, hence the commit first. It rebuilds the file without
    // the pages that were freed. A failure here is reported although the items are already
    // forgotten. In WAL mode the rebuilt pages pass through the log, so clear_log comes last.
    if (auto st = db.exec("VACUUM"); !st) return st;
    clear_log(db);
    return {};
}

void clear_log(Connection& db) {
    // The write-ahead log still holds pages written before the removal;
    // emptying it takes the removed content out of it as well. Another
    // connection reading at this moment keeps it from finishing, which
    // only delays this until a later checkpoint.
    (void)db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
}

}  // namespace veltrana::clipboard::store
