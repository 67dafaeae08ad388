// Opening the history database: its folder, the connection's settings, the
// schema, the upgrade from the previous version and the device id.

#include <sodium.h>

#include <cstdio>
#include <system_error>

#include "store/connection.hpp"
#include "veltrana-clipboard/digest.hpp"
#include "veltrana-clipboard/store.hpp"
#include "veltrana-platform/fs_util.hpp"

namespace veltrana::clipboard::store {

namespace {

namespace fs = std::filesystem;

constexpr const char* schema_script =
    "DROP TABLE IF EXISTS items;"
    "DROP TABLE IF EXISTS formats;"
    "DROP TABLE IF EXISTS meta;"
    "CREATE TABLE meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);"
    "CREATE TABLE items ("
    " id TEXT PRIMARY KEY,"
    " device_id TEXT NOT NULL,"
    " kind TEXT NOT NULL,"
    " text TEXT NOT NULL,"
    " source TEXT NOT NULL,"
    " fingerprint TEXT NOT NULL,"
    " created_at INTEGER NOT NULL,"
    " updated_at INTEGER NOT NULL,"
    " deleted INTEGER NOT NULL DEFAULT 0,"
    " forgotten INTEGER NOT NULL DEFAULT 0,"
    " sync_id TEXT);"
    "CREATE TABLE formats (item_id TEXT NOT NULL, name TEXT NOT NULL, data BLOB NOT NULL,"
    " PRIMARY KEY (item_id, name));"
    "CREATE INDEX items_recent ON items (deleted, updated_at DESC);"
    "CREATE INDEX items_fingerprint ON items (fingerprint);"
    "CREATE INDEX items_sync ON items (sync_id);"
    "PRAGMA user_version = 3;";

constexpr const char* add_forgotten = "ALTER TABLE items ADD COLUMN forgotten INTEGER NOT NULL DEFAULT 0";
constexpr const char* add_sync_id = "ALTER TABLE items ADD COLUMN sync_id TEXT";
constexpr const char* add_sync_index = "CREATE INDEX IF NOT EXISTS items_sync ON items (sync_id)";

// How many backups of one version may pile up beside the file before we stop
// making more (and refuse to re-create it): each is a whole history.
constexpr int max_backups = 20;

std::string random_device_id() {
    std::uint64_t value = 0;
    randombytes_buf(&value, sizeof value);
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(value));
    return buf;
}

base::Result<bool, ClipboardError> has_column(Connection& db, std::string_view column) {
    auto stmt = db.prepare("SELECT 1 FROM pragma_table_info('items') WHERE name = ?1");
    if (!stmt) return base::err(std::move(stmt).error());
    stmt->bind(1, column);
    return stmt->step();
}

// Runs inside the caller's transaction. A column that is there already (an
// earlier program stopped half-way through this upgrade) is not added
// again, so such a file upgrades instead of failing on every start.
Status upgrade_v2(Connection& db) {
    for (auto [column, sql] : {std::pair{"forgotten", add_forgotten}, std::pair{"sync_id", add_sync_id}}) {
        auto present = has_column(db, column);
        if (!present) return base::err(std::move(present).error());
        if (*present) continue;
        if (auto st = db.exec(sql); !st) return st;
    }
    if (auto st = db.exec(add_sync_index); !st) return st;
    struct Row {
        std::string id;
        std::string kind;
        std::string text;
        std::optional<std::string> png;
    };
    std::vector<Row> rows;
    {
        auto select = db.prepare(
            "SELECT id, kind, text, (SELECT data FROM formats WHERE item_id = items.id AND name = ?1) "
            "FROM items WHERE deleted = 0");
        if (!select) return base::err(std::move(select).error());
        select->bind(1, format_name::png);
        for (;;) {
            auto row = select->step();
            if (!row) return base::err(std::move(row).error());
            if (!*row) break;
            Row r{select->column_text(0), select->column_text(1), select->column_text(2), std::nullopt};
            if (!select->column_is_null(3)) r.png = select->column_text(3);
            rows.push_back(std::move(r));
        }
    }
    auto update = db.prepare("UPDATE items SET sync_id = ?1 WHERE id = ?2");
    if (!update) return base::err(std::move(update).error());
    for (Row& r : rows) {
        std::optional<std::string> sync_id;
        if (r.kind == "image") {
            if (r.png) sync_id = content_digest(DigestKind::Image, *r.png);
        } else if (r.kind != "files") {
            sync_id = content_digest(DigestKind::Text, r.text);
        }
        update->bind_optional(1, sync_id).bind(2, r.id);
        if (auto ran = update->run(); !ran) return base::err(std::move(ran).error());
    }
    return db.exec("PRAGMA user_version = 3");
}

// A name beside the file that nothing uses yet: "<file>.v<version>.bak",
// then "<file>.v<version>-2.bak" and so on.
std::optional<fs::path> free_backup_path(const fs::path& path, std::int64_t version) {
    for (int i = 1; i <= max_backups; ++i) {
        std::string name = path.filename().string() + ".v" + std::to_string(version) +
                           (i == 1 ? std::string() : "-" + std::to_string(i)) + ".bak";
        fs::path candidate = path.parent_path() / name;
        std::error_code ec;
        if (fs::symlink_status(candidate, ec).type() == fs::file_type::not_found) return candidate;
    }
    return std::nullopt;
}

// Copies the whole database through SQLite's backup API, which reads it as
// SQLite sees it (the write-ahead log included) rather than as bytes.
Status back_up(Connection& db, const fs::path& path, std::int64_t version) {
    auto target = free_backup_path(path, version);
    if (!target) {
        return base::err(ClipboardError::database(
            0, "too many backups beside " + path.string() + "; the file of version " + std::to_string(version) +
                   " is left as it is"));
    }
    sqlite3* dest = nullptr;
    int rc = sqlite3_open_v2(target->c_str(), &dest, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_backup* backup = sqlite3_backup_init(dest, "main", db.handle(), "main");
        if (backup) {
            sqlite3_backup_step(backup, -1);
            sqlite3_backup_finish(backup);
        }
        rc = sqlite3_errcode(dest);
    }
    std::string message = dest ? sqlite3_errmsg(dest) : sqlite3_errstr(rc);
    sqlite3_close_v2(dest);
    if (rc != SQLITE_OK) {
        std::error_code ignored;
        fs::remove(*target, ignored);
        return base::err(ClipboardError::database(rc, "cannot back up " + path.string() + ": " + message));
    }
    return {};
}

base::Result<std::int64_t, ClipboardError> user_version(Connection& db) {
    auto version = db.query_int("PRAGMA user_version");
    if (!version) return base::err(std::move(version).error());
    return version->value_or(0);
}

ClipboardError newer_version(const fs::path& path, std::int64_t version) {
    return ClipboardError::database(0, path.string() + " has schema version " + std::to_string(version) +
                                           ", newer than this program reads (" + std::to_string(schema_version) +
                                           "); the file is left as it is");
}

// Whether a file of this version is re-created, and holds anything that a
// backup should keep.
base::Result<bool, ClipboardError> recreated_with_content(Connection& db, std::int64_t version) {
    if (version == 2 || version >= schema_version) return false;
    if (version != 0) return true;
    auto tables = db.query_int("SELECT count(*) FROM sqlite_schema");
    if (!tables) return base::err(std::move(tables).error());
    return tables->value_or(0) > 0;
}

// Brings the file to the current schema inside one write transaction, so
// that a second connection opening at the same moment waits and then finds
// the work done, and a crash half-way leaves the file as it was. SQLite
// copies no database that its own connection is writing, so the backup of a
// file about to be re-created is made first, outside the transaction.
base::Result<std::string, ClipboardError> prepare_schema(Connection& db, const fs::path& path) {
    std::optional<std::int64_t> backed_up;
    {
        auto version = user_version(db);
        if (!version) return base::err(std::move(version).error());
        auto keep = recreated_with_content(db, *version);
        if (!keep) return base::err(std::move(keep).error());
        if (*keep) {
            if (auto st = back_up(db, path, *version); !st) return base::err(std::move(st).error());
            backed_up = *version;
        }
    }
    auto tx = Transaction::begin(db);
    if (!tx) return base::err(std::move(tx).error());
    auto version = user_version(db);
    if (!version) return base::err(std::move(version).error());
    if (*version > schema_version) return base::err(newer_version(path, *version));
    if (*version == 2) {
        if (auto st = upgrade_v2(db); !st) return base::err(std::move(st).error());
    } else if (*version != schema_version) {
        // Another program may have written the file between the backup and
        // the lock; what it wrote has no copy, so it stays until next time.
        auto keep = recreated_with_content(db, *version);
        if (!keep) return base::err(std::move(keep).error());
        if (*keep && backed_up != *version) {
            return base::err(ClipboardError::database(0, path.string() + " changed while it was opened"));
        }
        if (auto st = db.exec(schema_script); !st) return base::err(std::move(st).error());
    }
    // Formats left behind by a tombstone (an older program, a file copied
    // mid-write) go once here; the operations then keep it so.
    if (auto st = db.exec("DELETE FROM formats WHERE item_id IN (SELECT id FROM items WHERE deleted = 1)"); !st) {
        return base::err(std::move(st).error());
    }
    auto device = db.query_text("SELECT value FROM meta WHERE key = 'device_id'");
    if (!device) return base::err(std::move(device).error());
    std::string device_id;
    if (*device) {
        device_id = std::move(**device);
    } else {
        device_id = random_device_id();
        auto insert = db.prepare("INSERT INTO meta (key, value) VALUES ('device_id', ?1)");
        if (!insert) return base::err(std::move(insert).error());
        insert->bind(1, device_id);
        if (auto ran = insert->run(); !ran) return base::err(std::move(ran).error());
    }
    if (auto st = tx->commit(); !st) return base::err(std::move(st).error());
    return device_id;
}

}  // namespace

Store::Store(std::unique_ptr<Connection> connection, std::string device_id, std::uint64_t history_limit)
    : device_id_(std::move(device_id)),
      connection_(std::move(connection)),
      history_limit_(history_limit == 0 ? 1 : history_limit) {}

Store::Store(Store&&) noexcept = default;
Store& Store::operator=(Store&&) noexcept = default;
Store::~Store() = default;

base::Result<Store, ClipboardError> Store::open(const fs::path& path, std::uint64_t history_limit) {
    if (sodium_init() < 0) return base::err(ClipboardError::database(0, "the random source cannot be set up"));
    if (fs::path dir = path.parent_path(); !dir.empty()) {
        if (auto made = platform::fs_util::create_private_dirs(dir); !made) {
            return base::err(ClipboardError::directory(ClipboardError::Step::Create, dir, std::move(made).error()));
        }
    }
    auto db = Connection::open(path);
    if (!db) return base::err(std::move(db).error());
    Connection& c = **db;
    if (auto st = c.exec("PRAGMA secure_delete = ON"); !st) return base::err(std::move(st).error());
    // Read before anything may write: a newer file, or something that is no
    // database at all, must leave this function exactly as it came.
    auto version = user_version(c);
    if (!version) return base::err(std::move(version).error());
    if (*version > schema_version) return base::err(newer_version(path, *version));
    // The write-ahead log lets the panel read while the sync service writes.
    // Where the file system cannot share it the file keeps its journal; the
    // history works either way, so a refusal here is no failure.
    (void)c.exec("PRAGMA journal_mode = WAL");
    (void)c.exec("PRAGMA synchronous = NORMAL");
    (void)c.exec("PRAGMA journal_size_limit = 8388608");
    auto device_id = prepare_schema(c, path);
    if (!device_id) return base::err(std::move(device_id).error());
    return Store(std::move(*db), std::move(*device_id), history_limit);
}

base::Result<Store, ClipboardError> Store::open_for_sync(const fs::path& path, std::uint64_t history_limit,
                                                        ImageDecoder decoder) {
    auto store = open(path, history_limit);
    if (!store) return store;
    store->decoder_ = std::move(decoder);
    return store;
}

}  // namespace veltrana::clipboard::store
