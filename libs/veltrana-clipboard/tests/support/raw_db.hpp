#pragma once
// Direct access to a history file for tests: to build old or odd files and
// to look at rows the store's interface does not show. Values are bound as
// parameters, as in the store.

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace clipboard_test {

using Param = std::variant<std::nullptr_t, std::int64_t, std::string>;
using Row = std::vector<std::optional<std::string>>;

class RawDb {
public:
    explicit RawDb(const std::filesystem::path& path) {
        if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) throw std::runtime_error("cannot open test database");
        sqlite3_busy_timeout(db_, 5000);
    }
    ~RawDb() { sqlite3_close_v2(db_); }
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;

    sqlite3* handle() const { return db_; }

    // Runs a script of fixed statements.
    void exec(const char* sql) {
        char* message = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
            std::string text = message ? message : "?";
            sqlite3_free(message);
            throw std::runtime_error("test SQL failed: " + text);
        }
    }

    // One statement with bound parameters; every row as texts (NULL as none).
    std::vector<Row> query(const char* sql, std::initializer_list<Param> params = {}) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr) != SQLITE_OK) {
            throw std::runtime_error(std::string("test SQL does not prepare: ") + sqlite3_errmsg(db_));
        }
        int i = 1;
        for (const Param& p : params) {
            if (auto* n = std::get_if<std::int64_t>(&p)) {
                sqlite3_bind_int64(stmt, i, *n);
            } else if (auto* s = std::get_if<std::string>(&p)) {
                sqlite3_bind_text(stmt, i, s->data(), static_cast<int>(s->size()), SQLITE_TRANSIENT);
            } else {
                sqlite3_bind_null(stmt, i);
            }
            ++i;
        }
        std::vector<Row> rows;
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            Row row;
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                if (sqlite3_column_type(stmt, c) == SQLITE_NULL) {
                    row.push_back(std::nullopt);
                } else {
                    const void* data = sqlite3_column_blob(stmt, c);
                    int size = sqlite3_column_bytes(stmt, c);
                    row.push_back(std::string(static_cast<const char*>(data), static_cast<std::size_t>(size)));
                }
            }
            rows.push_back(std::move(row));
        }
        std::string message = sqlite3_errmsg(db_);
        sqlite3_finalize(stmt);
        if (rc != SQLITE_DONE) throw std::runtime_error("test SQL failed: " + message);
        return rows;
    }

    std::string scalar(const char* sql, std::initializer_list<Param> params = {}) {
        auto rows = query(sql, params);
        if (rows.empty() || rows[0].empty() || !rows[0][0]) return "NULL";
        return *rows[0][0];
    }

private:
    sqlite3* db_ = nullptr;
};

}  // namespace clipboard_test
