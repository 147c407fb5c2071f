#pragma once
// RAII over SQLite: one Database per process (<data>/cloud.db, WAL, synchronous=FULL, so a
// committed transaction survives kill -9 and power loss), Statements that finalise themselves,
// Transactions that roll back unless committed. Every module creates its own tables with
// CREATE TABLE IF NOT EXISTS. Threading: use from the io_context thread only.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <tl/expected.hpp>

struct sqlite3;
struct sqlite3_stmt;

namespace lc::store {

template <typename T>
using Result = tl::expected<T, std::string>;

struct Blob {
    std::string_view bytes;
};
struct Null {};

class Statement {
public:
    Statement() = default;
    Statement(Statement&&) noexcept;
    Statement& operator=(Statement&&) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    // Parameters are 1-based, as in SQLite. Text and blobs are copied.
    Statement& bind(int index, std::int64_t value);
    Statement& bind(int index, int value) { return bind(index, static_cast<std::int64_t>(value)); }
    Statement& bind(int index, double value);
    Statement& bind(int index, std::string_view text);
    Statement& bind(int index, const std::string& text) { return bind(index, std::string_view(text)); }
    Statement& bind(int index, const char* text) { return bind(index, std::string_view(text)); }
    Statement& bind(int index, Blob blob);
    Statement& bind(int index, Null);
    template <typename T>
    Statement& bind(int index, const std::optional<T>& value) {
        return value ? bind(index, *value) : bind(index, Null{});
    }
    template <typename... Args>
    Statement& bind_all(Args&&... args) {
        int index = 1;
        (bind(index++, std::forward<Args>(args)), ...);
        return *this;
    }

    // true: a row is available; false: done. Errors carry SQLite's message.
    Result<bool> step();
    // Steps to completion, for statements that return no rows.
    Result<void> run();
    void reset();

    bool is_null(int column) const;
    std::int64_t column_int64(int column) const;
    double column_double(int column) const;
    std::string column_text(int column) const;
    std::string column_blob(int column) const;

private:
    friend class Database;
    Statement(sqlite3_stmt* statement, sqlite3* db) : statement_(statement), db_(db) {}
    sqlite3_stmt* statement_ = nullptr;
    sqlite3* db_ = nullptr;
    std::string bind_error_;
};

class Database {
public:
    // Opens (creating if needed) the file in WAL mode with synchronous=FULL and foreign keys on.
    static Result<Database> open(const std::filesystem::path& file);

    Database(Database&&) noexcept;
    Database& operator=(Database&&) noexcept;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    ~Database();

    // Runs one or more statements without parameters (schema, pragmas).
    Result<void> exec(std::string_view sql);
    Result<Statement> prepare(std::string_view sql);
    // Prepares, binds, and runs a statement that returns no rows.
    template <typename... Args>
    Result<void> execute(std::string_view sql, Args&&... args) {
        auto statement = prepare(sql);
        if (!statement) return tl::unexpected(statement.error());
        statement->bind_all(std::forward<Args>(args)...);
        return statement->run();
    }
    std::int64_t changes() const;
    std::int64_t last_insert_rowid() const;
    bool in_transaction() const;
    sqlite3* handle() const { return db_; }

private:
    explicit Database(sqlite3* db) : db_(db) {}
    sqlite3* db_ = nullptr;
};

// BEGIN IMMEDIATE on construction; rolls back on destruction unless commit() succeeded.
// Nested use is not supported: check Database::in_transaction() when in doubt.
class Transaction {
public:
    static Result<Transaction> begin(Database& database);
    Transaction(Transaction&& other) noexcept : database_(std::exchange(other.database_, nullptr)) {}
    Transaction& operator=(Transaction&&) = delete;
    Transaction(const Transaction&) = delete;
    ~Transaction();
    // Durable once this returns success (WAL with synchronous=FULL).
    Result<void> commit();

private:
    explicit Transaction(Database& database) : database_(&database) {}
    Database* database_;
};

}  // namespace lc::store
