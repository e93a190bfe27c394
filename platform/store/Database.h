#pragma once
// A thin owner of one SQLite connection and its prepared statements. Used by one thread at a time (each
// context has its own connection; the store's coordinator uses one of its own while opening).
#include <sqlite3.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/Error.h"
#include "platform/store/Value.h"

namespace store {

class Statement {
public:
    Statement(sqlite3_stmt* stmt, sqlite3* db) : stmt_(stmt), db_(db) {}
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    // Binds values to ?1..?n (after clearing earlier bindings and resetting the statement).
    void bindAll(const std::vector<Value>& values);
    void bind(int index, const Value& value); // 1-based; copies text and bytes
    // Binds without copying: `value` must stay alive and unchanged until the statement has been stepped.
    // Numbers and text, what a save binds for nearly every column, are bound here without a further call.
    void bindStatic(int index, const Value& value) {
        const auto& s = value.storage();
        if (const int64_t* i = std::get_if<int64_t>(&s)) {
            sqlite3_bind_int64(stmt_, index, *i);
        } else if (const std::string* t = std::get_if<std::string>(&s)) {
            sqlite3_bind_text(stmt_, index, t->data(), int(t->size()), SQLITE_STATIC);
        } else if (const double* d = std::get_if<double>(&s)) {
            sqlite3_bind_double(stmt_, index, *d);
        } else {
            bindStaticOther(index, value);
        }
    }
    void bindNull(int index) { sqlite3_bind_null(stmt_, index); }
    void bindInteger(int index, int64_t value) { sqlite3_bind_int64(stmt_, index, value); }
    // Steps a statement that answers no rows; the bindings stay for the caller to replace.
    bool run() {
        int rc = sqlite3_step(stmt_);
        sqlite3_reset(stmt_);
        return rc == SQLITE_DONE;
    }
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int step();
    void reset();
    Value column(int index) const;
    int64_t columnInteger(int index) const { return sqlite3_column_int64(stmt_, index); }
    bool columnIsNull(int index) const { return sqlite3_column_type(stmt_, index) == SQLITE_NULL; }
    sqlite3_stmt* raw() const { return stmt_; }

private:
    void bindStaticOther(int index, const Value& value); // null, bytes, JSON
    sqlite3_stmt* stmt_;
    sqlite3* db_;
};

class Database {
public:
    // Opens (creating when missing) the file and sets the pragmas every connection needs: WAL journal,
    // synchronous=FULL (a save that returned survives a crash or power loss), a busy time-out for writers
    // that meet another connection's transaction, and the text functions of Collation.h.
    static core::Result<std::unique_ptr<Database>> open(const std::string& path);
    // Opens a file being created (missing or empty): the same pragmas, but nothing is synced to disk
    // (synchronous=OFF), so switching the new file to WAL and writing its schema cost no flushes: a crash
    // meanwhile loses only a file that held nothing. finishCreation() must follow before any connection to
    // the file writes anything that matters (Coordinator::prepareToWrite).
    static core::Result<std::unique_ptr<Database>> create(const std::string& path);
    // Makes a created file durable in one step (its WAL and its main file flushed, by a checkpoint; on the
    // connection that created the files also their folder) and turns synchronous=FULL on for every later
    // commit of this connection. Any connection to the file may run it.
    core::Status finishCreation();
    // Turns synchronous=FULL on and flushes what the file holds now: the WAL, then (by a checkpoint) the
    // main file once pages were copied into it. Another connection checkpointing at the same moment is no
    // failure once the WAL is flushed (except for a file being created, whose schema the checkpoint copies).
    core::Status flushAll();
    // Flushes this connection's WAL file as it stands (nothing when none is open).
    core::Status syncLog();
    // Turns synchronous=FULL on for a connection opened by create() (nothing for another).
    core::Status flushCommits();
    // Whether this connection was opened by create() and still commits without flushes.
    bool creating() const { return creating_; }
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    core::Status exec(const std::string& sql);
    // A cached prepared statement, reset and ready to bind; nullptr with `error` set when SQL is invalid.
    // Step it to the end before preparing the same SQL again.
    std::shared_ptr<Statement> prepare(const std::string& sql, core::Error* error = nullptr);
    core::Error lastError(const std::string& what) const;
    sqlite3* handle() const { return db_; }

    // Transactions: BEGIN IMMEDIATE (take the write lock at once), COMMIT, ROLLBACK.
    core::Status begin();
    core::Status commit();
    void rollback();

private:
    explicit Database(sqlite3* db) : db_(db) {}
    static core::Result<std::unique_ptr<Database>> open(const std::string& path, const char* synchronous);
    sqlite3* db_;
    bool creating_ = false;
    std::unordered_map<std::string, std::shared_ptr<Statement>> cache_;
};

} // namespace store
