#pragma once
// A thin layer over SQLite's C API: one connection with a cache of prepared
// statements keyed by their (static) SQL text, statements that bind values
// as parameters and reset themselves, and a write transaction that rolls
// back unless committed. Values only ever reach SQL as bound parameters.

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <initializer_list>
#include <variant>

#include "veltrana-base/result.hpp"
#include "veltrana-clipboard/error.hpp"

namespace veltrana::clipboard::store {

using Status = base::Result<void, ClipboardError>;

class Statement {
public:
    Statement(sqlite3* db, sqlite3_stmt* stmt, bool owned) : db_(db), stmt_(stmt), owned_(owned) {}
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&&) = delete;
    ~Statement();

    // Parameters are numbered from 1. Texts and blobs are copied by SQLite.
    Statement& bind(int index, std::string_view text);
    Statement& bind_blob(int index, std::string_view bytes);
    Statement& bind(int index, std::int64_t value);
    Statement& bind_null(int index);
    Statement& bind_optional(int index, const std::optional<std::string>& text);

    // true: a row is ready; false: done. The first bind failure is reported here.
    base::Result<bool, ClipboardError> step();
    // Steps to the end and resets the statement for its next use (bindings
    // kept until bound again); the rows changed.
    base::Result<std::int64_t, ClipboardError> run();
    void reset();

    std::int64_t column_int(int column) const;
    std::string column_text(int column) const;
    bool column_is_null(int column) const;

private:
    void note(int rc);

    sqlite3* db_;
    sqlite3_stmt* stmt_;
    bool owned_;
    int bind_error_ = SQLITE_OK;
};

// A bound parameter of Connection::run: a number, a text, bytes or NULL.
struct Blob {
    std::string_view bytes;
};
using Arg = std::variant<std::int64_t, std::string_view, Blob, std::nullptr_t>;
// A text that may be NULL.
inline Arg text_or_null(const std::optional<std::string>& text) {
    return text ? Arg(std::string_view(*text)) : Arg(nullptr);
}

class Connection {
public:
    static base::Result<std::unique_ptr<Connection>, ClipboardError> open(const std::filesystem::path& path);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    sqlite3* handle() const { return db_; }
    // A statement kept prepared for the life of the connection.
    base::Result<Statement, ClipboardError> cached(const char* sql);
    // A statement prepared for one use.
    base::Result<Statement, ClipboardError> prepare(std::string_view sql);
    // Runs a cached statement with its parameters (numbered from 1 in the
    // order given) to its end; the rows changed.
    base::Result<std::int64_t, ClipboardError> run(const char* sql, std::initializer_list<Arg> args);
    // Runs SQL without parameters (pragmas, schema scripts); several
    // statements may follow one another.
    Status exec(const char* sql);
    // The first column of the first row of a parameterless query, kept
    // prepared like cached().
    base::Result<std::optional<std::int64_t>, ClipboardError> query_int(const char* sql);
    base::Result<std::optional<std::string>, ClipboardError> query_text(const char* sql);

    ClipboardError error(int rc) const;

private:
    explicit Connection(sqlite3* db) : db_(db) {}
    sqlite3* db_;
    std::unordered_map<const char*, sqlite3_stmt*> cache_;
};

// BEGIN IMMEDIATE takes the write lock at once (waiting for the other
// connection as long as the busy timeout allows), so no transaction of ours
// has to upgrade a read lock, which SQLite refuses without waiting when the
// other connection wrote in between.
class Transaction {
public:
    static base::Result<Transaction, ClipboardError> begin(Connection& connection);
    Transaction(Transaction&& other) noexcept : connection_(other.connection_) { other.connection_ = nullptr; }
    Transaction& operator=(Transaction&&) = delete;
    ~Transaction();
    Status commit();

private:
    explicit Transaction(Connection& connection) : connection_(&connection) {}
    Connection* connection_;
};

}  // namespace veltrana::clipboard::store
