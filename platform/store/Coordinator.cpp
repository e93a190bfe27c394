#include "platform/store/Coordinator.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>

#include "platform/core/Clock.h"
#include "platform/core/Files.h"
#include "platform/core/Log.h"

namespace fs = std::filesystem;

namespace store {

namespace {

// Flushes the folder that holds `path` (its entries: a file made there).
void syncFolder(const std::string& path) {
    const std::string folder = fs::path(path).parent_path().string();
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

const char* columnType(AttributeType t) {
    switch (t) {
    case AttributeType::Integer16:
    case AttributeType::Integer32:
    case AttributeType::Integer64:
    case AttributeType::Boolean:
        return "INTEGER";
    case AttributeType::Double:
    case AttributeType::Float:
    case AttributeType::Date:
        return "REAL";
    case AttributeType::Binary:
        return "BLOB";
    default:
        return "TEXT";
    }
}

// Failures that mean the file itself is unusable as our database (as opposed to the environment).
bool isUnusableFile(const core::Error& e) {
    int primary = int(e.code & 0xff);
    return e.domain == "store.sqlite" &&
           (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_ERROR ||
            primary == SQLITE_SCHEMA || primary == SQLITE_MISMATCH);
}

// Never destroyed: stores are opened from any thread, also while statics are torn down at exit.
std::mutex& registryMutex() {
    static auto* m = new std::mutex;
    return *m;
}

std::map<std::string, std::weak_ptr<Coordinator>>& registry() {
    static auto* r = new std::map<std::string, std::weak_ptr<Coordinator>>;
    return *r;
}

std::set<std::string> existingColumns(Database& db, const std::string& table) {
    std::set<std::string> out;
    auto st = db.prepare("PRAGMA table_info(" + Coordinator::quote(table) + ")");
    if (!st) return out;
    while (st->step() == SQLITE_ROW)
        out.insert(st->column(1).toString());
    return out;
}

// Reads every page of the file (the quick check: page structure, not the indexes' agreement with their
// tables). A page that does not read makes the file corrupt.
core::Status quickCheck(Database& db, const std::string& path) {
    // SQLite writes whole pages only: a file that ends inside a page was cut, and the cut page would read
    // as zeros (its rows' values empty) without the check below noticing.
    auto pageSize = db.prepare("PRAGMA page_size");
    if (!pageSize || pageSize->step() != SQLITE_ROW) return db.lastError("page size");
    const int64_t page = pageSize->column(0).toInteger();
    pageSize->reset();
    std::error_code ec;
    const uintmax_t size = fs::file_size(path, ec);
    if (!ec && page > 0 && size % uintmax_t(page) != 0)
        return core::Error{"store.sqlite", SQLITE_CORRUPT,
                           "the file ends inside a page (" + std::to_string(size) + " bytes)"};
    auto st = db.prepare("PRAGMA quick_check(1)");
    if (!st) return db.lastError("quick check");
    std::string answer;
    int rc = st->step();
    if (rc == SQLITE_ROW) answer = st->column(0).toString();
    st->reset();
    if (rc != SQLITE_ROW) return db.lastError("quick check");
    if (answer != "ok")
        return core::Error{"store.sqlite", SQLITE_CORRUPT, "the file's pages do not all read: " + answer};
    // Every store is written in UTF-8: another encoding in the header is a damaged header, under which the
    // pages read whole but every text reads as noise.
    auto encoding = db.prepare("PRAGMA encoding");
    if (!encoding || encoding->step() != SQLITE_ROW) return db.lastError("encoding");
    answer = encoding->column(0).toString();
    encoding->reset();
    if (answer != "UTF-8")
        return core::Error{"store.sqlite", SQLITE_CORRUPT,
                           "the file's header names the text encoding " + answer};
    return {};
}

} // namespace

core::Status Coordinator::checkpoint() {
    auto db = Database::open(path_);
    if (!db) return db.error();
    int logged = 0, copied = 0;
    int rc = sqlite3_wal_checkpoint_v2(db.value()->handle(), nullptr, SQLITE_CHECKPOINT_TRUNCATE, &logged,
                                       &copied);
    if (rc != SQLITE_OK) return db.value()->lastError("checkpoint");
    return {};
}

std::string moveDatabaseAside(const std::string& path) {
    std::error_code ec;
    if (!fs::exists(path, ec)) return {};
    std::time_t t = std::time_t(core::Clock::current());
    std::tm tm{};
    gmtime_r(&t, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    std::string base = path + ".corrupt-" + stamp;
    std::string target = base;
    for (int i = 1; fs::exists(target, ec); ++i)
        target = base + "-" + std::to_string(i);
    fs::rename(path, target, ec);
    if (ec) {
        LOG_ERROR("store", "cannot move aside " << path << ": " << ec.message());
        return {};
    }
    for (const char* companion : {"-wal", "-shm"}) {
        std::error_code ec2;
        if (fs::exists(path + companion, ec2)) fs::rename(path + companion, target + companion, ec2);
    }
    LOG_WARN("store", "unusable database " << path << " moved aside to " << target);
    return target;
}

core::Result<std::shared_ptr<Coordinator>> Coordinator::open(const std::string& path,
                                                             std::shared_ptr<Model> model) {
    auto status = model->finalize();
    if (!status) return status.error();
    std::lock_guard lock(registryMutex());
    auto existing = registry()[path].lock();
    // The same model again shares the open coordinator (and its key counter). Another model (a newer one
    // declared by the app, or a test) gets a coordinator of its own that migrates the file, keeping keys
    // above any the older one handed out.
    if (existing && existing->model_ == model) return existing;
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    std::shared_ptr<Coordinator> c(new Coordinator(path, std::move(model)));
    std::string aside;
    for (int attempt = 0; attempt < 2; ++attempt) {
        // A missing or empty file is made without flushes and made durable once, before its first write. Not
        // the file that takes what is salvaged: its rows are flushed as they are written, as in any store.
        const bool there = fs::exists(path, ec);
        const bool fresh = aside.empty() && (!there || fs::file_size(path, ec) == 0);
        // An empty file is one a store was lost from unless a coordinator of this process made it or its
        // log holds pages (a file killed before its first checkpoint: SQLite reads them from the log).
        if (attempt == 0 && fresh)
            c->report_.wasEmpty = there && !existing &&
                                  (!fs::exists(path + "-wal", ec) || fs::file_size(path + "-wal", ec) == 0);
        auto db = fresh ? Database::create(path) : Database::open(path);
        core::Status st = db ? core::Status() : core::Status(db.error());
        // A file another coordinator made moments ago (another model of it) is made durable before this
        // one's migration writes to it.
        if (st && existing && !fresh && !existing->durable()) st = existing->prepareToWrite(*db.value());
        if (st && !fresh && aside.empty() && c->model_->checkedOnOpen()) st = quickCheck(*db.value(), path);
        if (st) st = c->migrate(*db.value());
        if (st && !aside.empty()) {
            // The new store takes what still reads of the old one; keys continue above the rows it took.
            c->report_.salvage = salvageDatabase(aside, *db.value(), *c->model_);
            st = c->migrate(*db.value());
        }
        if (st) {
            c->report_.created = fresh || !aside.empty();
            c->report_.movedAside = aside;
            c->durable_ = !fresh;
            if (existing) c->nextKey_ = std::max(c->nextKey_.load(), existing->nextKey_.load());
            c->spare_ = std::move(db.value());
            registry()[path] = c;
            return c;
        }
        LOG_ERROR("store", "cannot open database " << path << ": " << st.error().describe());
        if (attempt == 1 || !isUnusableFile(st.error())) return st.error();
        if (db) db.value().reset(); // close before moving the file
        aside = moveDatabaseAside(path);
        if (aside.empty()) return st.error();
    }
    return core::Error{"store", 1, "unreachable"};
}

Coordinator::~Coordinator() {
    if (durable()) return;
    std::error_code ec;
    if (!fs::exists(path_, ec) || fs::file_size(path_, ec) == 0) return; // removed meanwhile: nothing to keep
    auto db = Database::open(path_);
    auto st = db ? prepareToWrite(*db.value()) : core::Status(db.error());
    if (!st) LOG_WARN("store", "a new database " << path_ << " was not flushed: " << st.error().describe());
}

core::Status Coordinator::prepareToWrite(Database& db) {
    if (!durable_.load(std::memory_order_acquire)) {
        std::lock_guard lock(durableMutex_);
        if (!durable_.load(std::memory_order_relaxed)) {
            const bool created = db.creating();
            auto st = db.finishCreation();
            if (!st) return st;
            // SQLite flushes the folder of the files it created only from the connection that created them,
            // and the main file only when the checkpoint copied pages into it: when the connection that made
            // the file has closed meanwhile (its last close moved the schema into the main file unflushed),
            // both are flushed here.
            if (!created) {
                int fd = core::files::openForWriting(path_, O_WRONLY, 0600);
                const bool synced = fd >= 0 && core::files::syncFile(fd);
                if (fd >= 0) ::close(fd);
                if (!synced) return core::Error{"store", 1, "cannot flush the new file " + path_};
                syncFolder(path_);
            }
            durable_.store(true, std::memory_order_release);
        }
    }
    return db.flushCommits();
}

core::Result<std::unique_ptr<Database>> Coordinator::connect() {
    {
        std::lock_guard lock(spareMutex_);
        if (spare_) return std::move(spare_);
    }
    return Database::open(path_);
}

core::Status Coordinator::migrate(Database& db) {
    auto st = db.begin();
    if (!st) return st;
    int64_t maxKey = 0;
    std::set<std::string> joinTables;
    for (const auto& e : model_->entities()) {
        std::string table = quote(e->tableName());
        std::set<std::string> have = existingColumns(db, e->tableName());
        if (have.empty()) {
            std::string sql = "CREATE TABLE " + table + " (Z_PK INTEGER PRIMARY KEY";
            for (const auto& a : e->attributes)
                if (!a.transient) sql += ", " + quote(a.name) + " " + columnType(a.type);
            for (const auto* r : e->toOnes())
                sql += ", " + quote("Z_" + r->name) + " INTEGER";
            sql += ")";
            st = db.exec(sql);
        } else {
            if (!have.count("Z_PK"))
                st = core::Error{"store.sqlite", SQLITE_MISMATCH, "table " + table + " has no Z_PK"};
            for (const auto& a : e->attributes) {
                if (!st || a.transient || have.count(a.name)) continue;
                st = db.exec("ALTER TABLE " + table + " ADD COLUMN " + quote(a.name) + " " +
                             columnType(a.type));
                if (st && !a.defaultValue.isNull()) {
                    auto up = db.prepare("UPDATE " + table + " SET " + quote(a.name) + " = ?");
                    if (up) {
                        up->bindAll({a.defaultValue});
                        if (up->step() != SQLITE_DONE) st = db.lastError("default of " + a.name);
                    }
                }
            }
            for (const auto* r : e->toOnes()) {
                if (!st || have.count("Z_" + r->name)) continue;
                st = db.exec("ALTER TABLE " + table + " ADD COLUMN " + quote("Z_" + r->name) + " INTEGER");
            }
        }
        for (const auto* r : e->toOnes()) {
            if (!st) break;
            st = db.exec("CREATE INDEX IF NOT EXISTS " + quote(e->tableName() + "_Z_" + r->name) + " ON " +
                         table + " (" + quote("Z_" + r->name) + ")");
        }
        for (const auto& name : e->indexes) {
            if (!st) break;
            st = db.exec("CREATE INDEX IF NOT EXISTS " + quote(e->tableName() + "_" + name) + " ON " + table +
                         " (" + quote(name) + ")");
        }
        for (const auto& names : e->compoundIndexes) {
            if (!st) break;
            std::string indexName = e->tableName(), columns;
            for (const auto& name : names) {
                indexName += "_" + name;
                columns += (columns.empty() ? "" : ", ") + quote(name);
            }
            st = db.exec("CREATE INDEX IF NOT EXISTS " + quote(indexName) + " ON " + table + " (" + columns +
                         ")");
        }
        for (const auto& r : e->relationships) {
            if (!st || !r.storedInJoinTable() || !r.ownsJoinTable || !joinTables.insert(r.joinTable).second)
                continue;
            st = db.exec("CREATE TABLE IF NOT EXISTS " + quote(r.joinTable) +
                         " (Z_SRC INTEGER NOT NULL, Z_DST INTEGER NOT NULL, Z_ORD INTEGER NOT NULL DEFAULT 0,"
                         " PRIMARY KEY (Z_SRC, Z_DST)) WITHOUT ROWID");
            if (st)
                st = db.exec("CREATE INDEX IF NOT EXISTS " + quote(r.joinTable + "_DST") + " ON " +
                             quote(r.joinTable) + " (Z_DST)");
            // Reading a source's links in order, and numbering a new link after the last one.
            if (st)
                st = db.exec("CREATE INDEX IF NOT EXISTS " + quote(r.joinTable + "_SRC_ORD") + " ON " +
                             quote(r.joinTable) + " (Z_SRC, Z_ORD)");
        }
        if (!st) break;
        auto mx = db.prepare("SELECT max(Z_PK) FROM " + table);
        if (!mx) {
            st = db.lastError("max key");
            break;
        }
        if (mx->step() == SQLITE_ROW) maxKey = std::max(maxKey, mx->columnInteger(0));
        mx->reset();
    }
    if (!st) {
        db.rollback();
        return st;
    }
    st = db.commit();
    if (!st) {
        db.rollback();
        return st;
    }
    nextKey_ = maxKey + 1;
    return {};
}

} // namespace store
