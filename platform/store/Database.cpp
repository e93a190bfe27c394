#include "platform/store/Database.h"

#include "platform/core/Log.h"
#include "platform/store/Collation.h"
#include "platform/store/FaultVfs.h"

namespace store {

void Statement::bind(int index, const Value& v) {
    const auto& s = v.storage();
    switch (s.index()) {
    case 0:
        sqlite3_bind_null(stmt_, index);
        break;
    case 1:
        sqlite3_bind_int64(stmt_, index, std::get<int64_t>(s));
        break;
    case 2:
        sqlite3_bind_double(stmt_, index, std::get<double>(s));
        break;
    case 3: {
        const auto& t = std::get<std::string>(s);
        sqlite3_bind_text(stmt_, index, t.data(), int(t.size()), SQLITE_TRANSIENT);
        break;
    }
    case 4: {
        const auto& b = std::get<Bytes>(s);
        // A zero-length blob is still a blob, not a null.
        sqlite3_bind_blob(stmt_, index, b.empty() ? "" : static_cast<const void*>(b.data()), int(b.size()),
                          SQLITE_TRANSIENT);
        break;
    }
    default: {
        std::string t = std::get<core::Json>(s).dump();
        sqlite3_bind_text(stmt_, index, t.data(), int(t.size()), SQLITE_TRANSIENT);
        break;
    }
    }
}

void Statement::bindStaticOther(int index, const Value& v) {
    const auto& s = v.storage();
    if (s.index() == 4 && !std::get<Bytes>(s).empty()) {
        const auto& b = std::get<Bytes>(s);
        sqlite3_bind_blob(stmt_, index, b.data(), int(b.size()), SQLITE_STATIC);
    } else {
        bind(index, v);
    }
}

void Statement::bindAll(const std::vector<Value>& values) {
    reset();
    sqlite3_clear_bindings(stmt_);
    for (size_t i = 0; i < values.size(); ++i)
        bind(int(i) + 1, values[i]);
}

int Statement::step() {
    return sqlite3_step(stmt_);
}
void Statement::reset() {
    sqlite3_reset(stmt_);
}

Value Statement::column(int index) const {
    switch (sqlite3_column_type(stmt_, index)) {
    case SQLITE_INTEGER:
        return Value(int64_t(sqlite3_column_int64(stmt_, index)));
    case SQLITE_FLOAT:
        return Value(sqlite3_column_double(stmt_, index));
    case SQLITE_TEXT: {
        const char* t = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index));
        return Value(std::string(t, size_t(sqlite3_column_bytes(stmt_, index))));
    }
    case SQLITE_BLOB: {
        const auto* b = static_cast<const uint8_t*>(sqlite3_column_blob(stmt_, index));
        int n = sqlite3_column_bytes(stmt_, index);
        return Value(Bytes(b, b + n));
    }
    default:
        return Value();
    }
}

core::Result<std::unique_ptr<Database>> Database::open(const std::string& path) {
    return open(path, "PRAGMA synchronous=FULL");
}

core::Result<std::unique_ptr<Database>> Database::create(const std::string& path) {
    auto db = open(path, "PRAGMA synchronous=OFF");
    if (db) db.value()->creating_ = true;
    return db;
}

core::Status Database::flushCommits() {
    if (!creating_) return {};
    auto st = exec("PRAGMA synchronous=FULL");
    if (st) creating_ = false;
    return st;
}

core::Status Database::finishCreation() {
    return flushAll();
}

core::Status Database::flushAll() {
    auto st = exec("PRAGMA synchronous=FULL");
    if (!st) return st;
    // The WAL first, by itself: what the commits since the last flush wrote is on disk once it is. The
    // checkpoint below cannot be counted on for it: it flushes the log only when it has frames to copy, and
    // a reader on another connection may leave it none (it then answers OK, having flushed nothing).
    st = syncLog();
    if (!st) return st;
    const bool created = creating_;
    creating_ = false;
    // The checkpoint copies what the WAL holds into the main file and flushes it (and, the first time, the
    // folder that holds the new files and the schema: from here on the file's header says WAL and every
    // later commit needs only its WAL flushed).
    const int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    if (rc == SQLITE_OK) return {};
    // Another connection is checkpointing (a passive checkpoint does not wait for the lock): the WAL is
    // flushed already, and that checkpoint, or a later one, copies the pages, flushed.
    if ((rc & 0xff) == SQLITE_BUSY && !created) return {};
    return lastError("checkpoint");
}

core::Status Database::syncLog() {
    sqlite3_file* log = nullptr;
    if (sqlite3_file_control(db_, "main", SQLITE_FCNTL_JOURNAL_POINTER, &log) != SQLITE_OK)
        return lastError("log");
    if (!log || !log->pMethods) return {}; // no WAL open: nothing was written to it
    const int rc = log->pMethods->xSync(log, SQLITE_SYNC_FULL);
    if (rc != SQLITE_OK)
        return core::Error{"store.sqlite", rc, "flush of the log: " + std::string(sqlite3_errstr(rc))};
    return {};
}

core::Result<std::unique_ptr<Database>> Database::open(const std::string& path, const char* synchronous) {
    sqlite3* db = nullptr;
    int rc =
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        detail::faultAwareVfsName());
    if (rc != SQLITE_OK) {
        core::Error e{"store.sqlite", rc,
                      std::string("open: ") + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc))};
        sqlite3_close(db);
        return e;
    }
    std::unique_ptr<Database> d(new Database(db));
    sqlite3_busy_timeout(db, 10000);
    sqlite3_extended_result_codes(db, 1);
    if (!registerTextFunctions(db)) return d->lastError("text functions");
    // journal_mode answers a row; exec discards it. A file that is not a database fails here.
    // The synchronous setting comes first: it also governs the switch of a new file to WAL.
    for (const char* pragma : {synchronous, "PRAGMA journal_mode=WAL", "PRAGMA foreign_keys=OFF"}) {
        auto st = d->exec(pragma);
        if (!st) return st.error();
    }
    return d;
}

Database::~Database() {
    cache_.clear();
    sqlite3_close_v2(db_); // closes once statements still held elsewhere are finalized
}

core::Error Database::lastError(const std::string& what) const {
    return core::Error{"store.sqlite", sqlite3_extended_errcode(db_), what + ": " + sqlite3_errmsg(db_)};
}

core::Status Database::exec(const std::string& sql) {
    char* message = nullptr;
    int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message);
    if (rc == SQLITE_OK) return {};
    core::Error e{"store.sqlite", rc, message ? message : sqlite3_errstr(rc)};
    sqlite3_free(message);
    return e;
}

std::shared_ptr<Statement> Database::prepare(const std::string& sql, core::Error* error) {
    auto it = cache_.find(sql);
    if (it != cache_.end()) {
        it->second->reset();
        return it->second;
    }
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v3(db_, sql.c_str(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        if (error) *error = lastError("prepare");
        LOG_ERROR("store", "cannot prepare statement: " << sqlite3_errmsg(db_));
        return nullptr;
    }
    // Statements with many IN parameters vary per call; keep the cache from growing without bound.
    if (cache_.size() > 200) {
        cache_.clear();
    }
    auto statement = std::make_shared<Statement>(stmt, db_);
    cache_[sql] = statement;
    return statement;
}

core::Status Database::begin() {
    return exec("BEGIN IMMEDIATE");
}
core::Status Database::commit() {
    return exec("COMMIT");
}
void Database::rollback() {
    if (!sqlite3_get_autocommit(db_)) (void)exec("ROLLBACK");
}

} // namespace store
