/*
 * Thin RAII wrappers over the SQLite C API: Database owns a connection handle, Statement owns a
 * prepared statement tied to that connection, and Transaction holds an open write transaction. A
 * caller opens a Database, prepares statements and binds parameters, then either calls step to
 * walk the rows and read columns or calls run to execute to completion. A bind failure is stored
 * in the statement and reported by the next step. Errors come back as Result values that carry the
 * connection's message, and moved-from objects hold null handles so their destructors do nothing.
 */
#include "store/sqlite.hpp"
#include "try.hpp"

#include <sqlite3.h>

#include <fmt/format.h>

namespace lc::store {

Statement::Statement(Statement&& other) noexcept
    : statement_(std::exchange(other.statement_, nullptr)),
      db_(std::exchange(other.db_, nullptr)),
      bind_error_(std::move(other.bind_error_)) {}

// Finalizes the statement this object held before taking over the other's, so assignment leaves no
// prepared statement unfinalized.
Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        if (statement_) sqlite3_finalize(statement_);
        statement_ = std::exchange(other.statement_, nullptr);
        db_ = std::exchange(other.db_, nullptr);
        bind_error_ = std::move(other.bind_error_);
    }
    return *this;
}

Statement::~Statement() {
    if (statement_) sqlite3_finalize(statement_);
}

namespace {
// Keeps only the first failing bind's message; later failures leave it unchanged until reset
// clears it.
void note_bind(int code, sqlite3* db, std::string& error) {
    if (code != SQLITE_OK && error.empty()) error = sqlite3_errmsg(db);
}
}  // namespace

Statement& Statement::bind(int index, std::int64_t value) {
    note_bind(sqlite3_bind_int64(statement_, index, value), db_, bind_error_);
    return *this;
}
Statement& Statement::bind(int index, double value) {
    note_bind(sqlite3_bind_double(statement_, index, value), db_, bind_error_);
    return *this;
}
Statement& Statement::bind(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's text may go away before step
    // runs.
    note_bind(sqlite3_bind_text64(statement_, index, text.data(), text.size(), SQLITE_TRANSIENT,
                                  SQLITE_UTF8),
              db_, bind_error_);
    return *this;
}
Statement& Statement::bind(int index, Blob blob) {
    note_bind(sqlite3_bind_blob64(statement_, index, blob.bytes.data(), blob.bytes.size(),
                                  SQLITE_TRANSIENT),
              db_, bind_error_);
    return *this;
}
Statement& Statement::bind(int index, Null) {
    note_bind(sqlite3_bind_null(statement_, index), db_, bind_error_);
    return *this;
}

Result<bool> Statement::step() {
    // After a failed bind the statement is not run at all, rather than executing with a parameter
    // left unset.
    if (!bind_error_.empty()) return tl::unexpected("Binding a parameter failed: " + bind_error_);
    int code = sqlite3_step(statement_);
    if (code == SQLITE_ROW) return true;
    if (code == SQLITE_DONE) return false;
    return tl::unexpected(fmt::format("Database error: {}", sqlite3_errmsg(db_)));
}

Result<void> Statement::run() {
    while (true) {
        auto row = step();
        if (!row) {
            // Both paths reset the statement so it can run again; the bindings stay in place,
            // unlike reset(), which also clears them.
            sqlite3_reset(statement_);
            return tl::unexpected(row.error());
        }
        if (!*row) break;
    }
    sqlite3_reset(statement_);
    return {};
}

void Statement::reset() {
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
    bind_error_.clear();
}

bool Statement::is_null(int column) const {
    return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}
std::int64_t Statement::column_int64(int column) const {
    return sqlite3_column_int64(statement_, column);
}
double Statement::column_double(int column) const {
    return sqlite3_column_double(statement_, column);
}
std::string Statement::column_text(int column) const {
    auto text = sqlite3_column_text(statement_, column);
    // A NULL column yields an empty string, the same as empty text; is_null tells the two apart.
    if (!text) return {};
    return std::string(reinterpret_cast<const char*>(text),
                       static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)));
}
std::string Statement::column_blob(int column) const {
    auto data = sqlite3_column_blob(statement_, column);
    if (!data) return {};
    return std::string(static_cast<const char*>(data),
                       static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)));
}

Result<Database> Database::open(const std::filesystem::path& file) {
    sqlite3* db = nullptr;
    int code = sqlite3_open_v2(file.c_str(), &db,
                               SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                               nullptr);
    // Wrapped before the code is checked because SQLite can return a handle even when opening
    // fails, and the destructor then closes it.
    Database database(db);
    if (code != SQLITE_OK) {
        return tl::unexpected(fmt::format("Unable to open the database {}: {}", file.string(),
                                          db ? sqlite3_errmsg(db) : sqlite3_errstr(code)));
    }
    // Waits up to 5000 ms for a lock held by another connection before a call fails as busy.
    sqlite3_busy_timeout(db, 5000);
    sqlite3_extended_result_codes(db, 1);
    // A 32 MiB page cache (SQLite's default is 2 MiB) keeps the index pages that list pages and
    // searches walk in memory instead of reading them again from the file for every request.
    auto setup = database.exec(
        "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON; "
        "PRAGMA cache_size=-32768;");
    if (!setup) {
        return tl::unexpected(
            fmt::format("Unable to prepare the database {}: {}", file.string(), setup.error()));
    }
    return database;
}

Database::Database(Database&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}

Database& Database::operator=(Database&& other) noexcept {
    if (this != &other) {
        if (db_) sqlite3_close_v2(db_);
        db_ = std::exchange(other.db_, nullptr);
    }
    return *this;
}

Database::~Database() {
    if (db_) sqlite3_close_v2(db_);
}

Result<void> Database::exec(std::string_view sql) {
    char* message = nullptr;
    std::string text(sql);
    if (sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        std::string error = message ? message : sqlite3_errmsg(db_);
        sqlite3_free(message);
        return tl::unexpected(fmt::format("Database error: {}", error));
    }
    return {};
}

Result<Statement> Database::prepare(std::string_view sql) {
    sqlite3_stmt* statement = nullptr;
    // Only the first statement in sql is compiled, because the tail pointer is not requested; any
    // text after it is never run.
    if (sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &statement, nullptr) !=
        SQLITE_OK) {
        return tl::unexpected(fmt::format("Database error preparing a statement: {}",
                                          sqlite3_errmsg(db_)));
    }
    return Statement(statement, db_);
}

std::int64_t Database::changes() const { return sqlite3_changes64(db_); }
std::int64_t Database::last_insert_rowid() const { return sqlite3_last_insert_rowid(db_); }
// SQLite leaves autocommit mode while a transaction is open, so 0 means one is active.
bool Database::in_transaction() const { return sqlite3_get_autocommit(db_) == 0; }

Result<Transaction> Transaction::begin(Database& database) {
    // IMMEDIATE takes the write lock at BEGIN, so contention fails here rather than at a later
    // write inside the transaction.
    TRY(database.exec("BEGIN IMMEDIATE"));
    return Transaction(database);
}

Transaction::~Transaction() {
    // Rolls back when the transaction is destroyed without a successful commit; the rollback's own
    // error is dropped because a destructor cannot report it.
    if (database_ && database_->in_transaction()) (void)database_->exec("ROLLBACK");
}

Result<void> Transaction::commit() {
    if (!database_) return tl::unexpected(std::string("The transaction was already finished"));
    auto committed = database_->exec("COMMIT");
    // database_ is cleared only on success, so after a failed COMMIT the destructor still rolls
    // back and commit can be called again.
    if (committed) database_ = nullptr;
    return committed;
}

}  // namespace lc::store
