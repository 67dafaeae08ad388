/*
 * Wraps SQLite's C interface so that failures come back as ClipboardError and handles are released
 * by destructors. A Connection hands out Statements, either borrowed from its cache or owned by
 * the caller; values are bound, step() or run() executes, and columns are read while a row is
 * current. A failed bind is remembered and reported at the next step. A Transaction rolls back
 * when it is destroyed without a commit.
 */
#include "store/connection.hpp"

#include <utility>

namespace veltrana::clipboard::store {

namespace {
// How long SQLite retries on a lock held by another connection before it reports busy.
constexpr int busy_timeout_ms = 5000;
}

Statement::Statement(Statement&& other) noexcept
    : db_(other.db_), stmt_(other.stmt_), owned_(other.owned_), bind_error_(other.bind_error_) {
    // Without this both objects would finalize or reset the same statement.
    other.stmt_ = nullptr;
}

Statement::~Statement() {
    if (!stmt_) return;
    if (owned_) {
        sqlite3_finalize(stmt_);
    } else {
        // A cached statement goes back ready for its next user: the reset ends its read, which
        // could otherwise hold a lock, and clearing drops the copied values.
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
}

// Keeps the first failure, so that binds can be chained without a check after each.
void Statement::note(int rc) {
    if (rc != SQLITE_OK && bind_error_ == SQLITE_OK) bind_error_ = rc;
}

Statement& Statement::bind(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so the argument may be a
    // temporary. A view with a null data pointer binds NULL, while an empty std::string binds an
    // empty text.
    note(sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
    return *this;
}

Statement& Statement::bind_blob(int index, std::string_view bytes) {
    note(sqlite3_bind_blob64(stmt_, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT));
    return *this;
}

Statement& Statement::bind(int index, std::int64_t value) {
    note(sqlite3_bind_int64(stmt_, index, value));
    return *this;
}

Statement& Statement::bind_null(int index) {
    note(sqlite3_bind_null(stmt_, index));
    return *this;
}

Statement& Statement::bind_optional(int index, const std::optional<std::string>& text) {
    return text ? bind(index, std::string_view(*text)) : bind_null(index);
}

// True means a row is current and its columns can be read until the next step or reset; false
// means the statement has finished.
base::Result<bool, ClipboardError> Statement::step() {
    if (bind_error_ != SQLITE_OK) {
        // The text comes from the code itself, as the connection's last message may belong to a
        // later call.
        return base::err(ClipboardError::database(bind_error_, sqlite3_errstr(bind_error_)));
    }
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    return base::err(ClipboardError::database(rc, sqlite3_errmsg(db_)));
}

// Steps to the end and discards any rows. The count is that of the connection's latest INSERT,
// UPDATE or DELETE, so it tells nothing new after a statement of another sort.
base::Result<std::int64_t, ClipboardError> Statement::run() {
    for (;;) {
        auto row = step();
        if (!row) {
            reset();
            return base::err(std::move(row).error());
        }
        if (!*row) break;
    }
    auto changed = static_cast<std::int64_t>(sqlite3_changes64(db_));
    reset();
    return changed;
}

// The bound values survive a reset; a remembered bind failure does not.
void Statement::reset() {
    sqlite3_reset(stmt_);
    bind_error_ = SQLITE_OK;
}

std::int64_t Statement::column_int(int column) const { return sqlite3_column_int64(stmt_, column); }

std::string Statement::column_text(int column) const {
    // Blob access first: it gives the stored bytes as they are, text or blob.
    const void* data = sqlite3_column_blob(stmt_, column);
    // The size is asked for after the data, because fetching the data may convert the value and
    // change its length. NULL and empty both give an empty string; column_is_null tells them
    // apart.
    int size = sqlite3_column_bytes(stmt_, column);
    if (!data || size <= 0) return {};
    return std::string(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

bool Statement::column_is_null(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

base::Result<std::unique_ptr<Connection>, ClipboardError> Connection::open(const std::filesystem::path& path) {
    sqlite3* db = nullptr;
    // NOMUTEX leaves out SQLite's own locking of the connection, so two threads must not use it at
    // once.
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                             nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually returns a handle even when opening fails, and it must be closed. The
        // message is copied first because it belongs to that handle; without a handle the code
        // supplies the text.
        std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close_v2(db);
        return base::err(ClipboardError::database(rc, std::move(message)));
    }
    // Result codes from here on carry detail in their upper bits; the primary code is the low
    // byte.
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, busy_timeout_ms);
    return std::unique_ptr<Connection>(new Connection(db));
}

Connection::~Connection() {
    // Statements are finalized before the close, since sqlite3_close_v2 keeps the connection alive
    // while any remain.
    for (auto& [sql, stmt] : cache_) sqlite3_finalize(stmt);
    sqlite3_close_v2(db_);
}

ClipboardError Connection::error(int rc) const { return ClipboardError::database(rc, sqlite3_errmsg(db_)); }

// Compiles a text once and lends it out afterwards. Two live Statements of the same text share one
// sqlite3_stmt, so the first must be gone before the text is requested again: destroying either
// resets both.
base::Result<Statement, ClipboardError> Connection::cached(const char* sql) {
    auto found = cache_.find(sql);
    if (found != cache_.end()) return Statement(db_, found->second, false);
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    if (rc != SQLITE_OK) return base::err(error(rc));
    cache_.emplace(sql, stmt);
    return Statement(db_, stmt, false);
}

// The returned Statement finalizes itself. The length is passed along, so the text needs no
// terminator; anything after its first statement is not compiled.
base::Result<Statement, ClipboardError> Connection::prepare(std::string_view sql) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
    if (rc != SQLITE_OK) return base::err(error(rc));
    return Statement(db_, stmt, true);
}

base::Result<std::int64_t, ClipboardError> Connection::run(const char* sql, std::initializer_list<Arg> args) {
    auto stmt = cached(sql);
    if (!stmt) return base::err(std::move(stmt).error());
    // SQLite numbers parameters from 1, so the first argument fills ?1.
    int index = 1;
    for (const Arg& arg : args) {
        std::visit(
            [&](const auto& v) {
                using V = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<V, std::int64_t>) {
                    stmt->bind(index, v);
                } else if constexpr (std::is_same_v<V, std::string_view>) {
                    stmt->bind(index, v);
                } else if constexpr (std::is_same_v<V, Blob>) {
                    stmt->bind_blob(index, v.bytes);
                } else {
                    stmt->bind_null(index);
                }
            },
            arg);
        ++index;
    }
    return stmt->run();
}

// Runs several statements separated by semicolons, stopping at the first that fails; rows are
// ignored.
Status Connection::exec(const char* sql) {
    int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return base::err(error(rc));
    return {};
}

base::Result<std::optional<std::int64_t>, ClipboardError> Connection::query_int(const char* sql) {
    auto stmt = cached(sql);
    if (!stmt) return base::err(std::move(stmt).error());
    auto row = stmt->step();
    if (!row) return base::err(std::move(row).error());
    // No row and a NULL both give none, as with SUM over an empty table. Further rows are not
    // read.
    if (!*row || stmt->column_is_null(0)) return std::optional<std::int64_t>();
    return std::optional<std::int64_t>(stmt->column_int(0));
}

base::Result<std::optional<std::string>, ClipboardError> Connection::query_text(const char* sql) {
    auto stmt = cached(sql);
    if (!stmt) return base::err(std::move(stmt).error());
    auto row = stmt->step();
    if (!row) return base::err(std::move(row).error());
    if (!*row || stmt->column_is_null(0)) return std::optional<std::string>();
    return std::optional<std::string>(stmt->column_text(0));
}

base::Result<Transaction, ClipboardError> Transaction::begin(Connection& connection) {
    // IMMEDIATE takes the write lock at the start, so waiting for another connection happens here.
    // A transaction that began as a reader could be refused later, when it first writes.
    if (auto st = connection.exec("BEGIN IMMEDIATE"); !st) return base::err(std::move(st).error());
    return Transaction(connection);
}

Transaction::~Transaction() {
    if (connection_) sqlite3_exec(connection_->handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

// To be called at most once, as it gives up the connection; that also keeps the destructor from
// rolling back again.
Status Transaction::commit() {
    Connection* c = std::exchange(connection_, nullptr);
    if (auto st = c->exec("COMMIT"); !st) {
        // A COMMIT that fails, for instance as busy, can leave the transaction open, and the next
        // BEGIN would then fail. The error was already captured, so the rollback cannot replace
        // its text.
        sqlite3_exec(c->handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        return st;
    }
    return {};
}

}  // namespace veltrana::clipboard::store
