#include "platform/store/Salvage.h"

#include <cctype>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "platform/core/Log.h"
#include "platform/store/Coordinator.h"

namespace store {

namespace {

// Bounds the row-by-row lookups of one table (a damaged page among sparse keys): in all, and in a row
// without a hit when no row above the damage could be read to bound them.
constexpr int64_t kMaxLookups = int64_t(1) << 20;
constexpr int64_t kMaxMissesWithoutTop = int64_t(1) << 16;

std::string quote(const std::string& name) {
    return Coordinator::quote(name);
}

std::string joined(const std::vector<std::string>& columns) {
    std::string out;
    for (const auto& c : columns)
        out += (out.empty() ? "" : ", ") + quote(c);
    return out;
}

class Source {
public:
    explicit Source(const std::string& path) {
        // Read-only; a file whose -shm is gone is read as it stands ("immutable") rather than not at all.
        for (const std::string& uri : {"file:" + path, "file:" + path + "?immutable=1"}) {
            sqlite3* db = nullptr;
            int rc = sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
            if (rc == SQLITE_OK &&
                sqlite3_exec(db, "PRAGMA cell_size_check=ON; SELECT count(*) FROM sqlite_master", nullptr,
                             nullptr, nullptr) == SQLITE_OK) {
                db_ = db;
                return;
            }
            sqlite3_close(db);
        }
    }
    ~Source() { sqlite3_close(db_); }
    Source(const Source&) = delete;
    Source& operator=(const Source&) = delete;
    sqlite3* handle() const { return db_; }

    std::set<std::string> columns(const std::string& table) const {
        std::set<std::string> out;
        sqlite3_stmt* st = nullptr;
        std::string sql = "PRAGMA table_info(" + quote(table) + ")";
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) == SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW)
                out.insert(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
        sqlite3_finalize(st);
        return out;
    }
    // The type a column of the table was declared with, in capitals ("" when there is no such column).
    std::string declaredType(const std::string& table, const std::string& column) const {
        std::string out;
        sqlite3_stmt* st = nullptr;
        std::string sql = "PRAGMA table_info(" + quote(table) + ")";
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) == SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW)
                if (column == reinterpret_cast<const char*>(sqlite3_column_text(st, 1))) {
                    const auto* type = sqlite3_column_text(st, 2);
                    out = type ? reinterpret_cast<const char*>(type) : "";
                    for (auto& c : out)
                        c = char(std::toupper(static_cast<unsigned char>(c)));
                    break;
                }
        sqlite3_finalize(st);
        return out;
    }
    bool hasIndex(const std::string& index) const {
        sqlite3_stmt* st = nullptr;
        bool found = false;
        if (sqlite3_prepare_v2(db_, "SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?", -1, &st,
                               nullptr) == SQLITE_OK) {
            sqlite3_bind_text(st, 1, index.c_str(), -1, SQLITE_TRANSIENT);
            found = sqlite3_step(st) == SQLITE_ROW;
        }
        sqlite3_finalize(st);
        return found;
    }

private:
    sqlite3* db_ = nullptr;
};

// Copies the rows of one query of the source into the target table. The first column is the row's
// integer key where the table has one. `textColumns` marks the columns declared TEXT: SQLite turns every
// number written into such a column into text, so a number read from one is a row whose bytes were
// damaged (its values read shifted, one column's into the next); such a row is left behind, not copied
// with its values in the wrong places.
class TableCopier {
public:
    TableCopier(const Source& source, Database& into, const std::string& table,
                const std::vector<std::string>& columns, std::vector<bool> textColumns = {})
        : source_(source), columns_(columns), textColumns_(std::move(textColumns)) {
        textColumns_.resize(columns.size(), false);
        std::string marks;
        for (size_t i = 0; i < columns.size(); ++i)
            marks += i ? ", ?" : "?";
        insert_ = into.prepare("INSERT OR IGNORE INTO " + quote(table) + " (" + joined(columns) +
                               ") VALUES (" + marks + ")");
    }
    ~TableCopier() {
        for (auto& [sql, st] : queries_)
            sqlite3_finalize(st);
    }
    TableCopier(const TableCopier&) = delete;
    TableCopier& operator=(const TableCopier&) = delete;
    bool usable() const { return insert_ != nullptr; }
    size_t copied() const { return copied_; }
    size_t leftDamaged() const { return leftDamaged_; }

    // Runs the query (binding the integers given) and copies every row it gives. Answers whether it ran
    // to its end; `first`/`last` get the keys of the first and last rows read (when any).
    bool scan(const std::string& sql, const std::vector<int64_t>& binds,
              std::optional<int64_t>* first = nullptr, std::optional<int64_t>* last = nullptr) {
        sqlite3_stmt*& st = queries_[sql];
        if (!st && sqlite3_prepare_v2(source_.handle(), sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
            sqlite3_finalize(st);
            st = nullptr;
            return false;
        }
        sqlite3_reset(st);
        for (size_t i = 0; i < binds.size(); ++i)
            sqlite3_bind_int64(st, int(i) + 1, binds[i]);
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            copyRow(st);
            const int64_t key = sqlite3_column_int64(st, 0);
            if (first && !*first) *first = key;
            if (last) *last = key;
        }
        sqlite3_reset(st);
        return rc == SQLITE_DONE;
    }

private:
    void copyRow(sqlite3_stmt* row) {
        for (int i = 0; i < int(columns_.size()); ++i) {
            const int type = sqlite3_column_type(row, i);
            if (textColumns_[size_t(i)] && (type == SQLITE_INTEGER || type == SQLITE_FLOAT)) {
                ++leftDamaged_;
                return;
            }
        }
        sqlite3_stmt* ins = insert_->raw();
        sqlite3_reset(ins);
        for (int i = 0; i < int(columns_.size()); ++i)
            sqlite3_bind_value(ins, i + 1, sqlite3_column_value(row, i));
        if (sqlite3_step(ins) == SQLITE_DONE && sqlite3_changes(sqlite3_db_handle(ins)) > 0) ++copied_;
        sqlite3_reset(ins);
    }

    const Source& source_;
    std::vector<std::string> columns_;
    std::vector<bool> textColumns_;
    std::shared_ptr<Statement> insert_;
    std::map<std::string, sqlite3_stmt*> queries_;
    size_t copied_ = 0;
    size_t leftDamaged_ = 0;
};

// A table keyed by Z_PK (an integer row key). Answers whether it read without meeting damage.
bool salvageKeyedTable(TableCopier& copier, const std::string& table,
                       const std::vector<std::string>& columns) {
    const std::string select = "SELECT " + joined(columns) + " FROM " + quote(table);
    std::optional<int64_t> last;
    if (copier.scan(select + " ORDER BY Z_PK", {}, nullptr, &last)) return true;
    // From the top down to the damage.
    const int64_t low = last.value_or(0); // keys are allocated from 1
    std::optional<int64_t> top;
    copier.scan(select + " WHERE Z_PK > ?1 ORDER BY Z_PK DESC", {low}, nullptr, &top);
    const int64_t high = top.value_or(std::numeric_limits<int64_t>::max());
    // Between them, one key at a time; after a row that reads, a scan goes on from it.
    int64_t lookups = 0, misses = 0;
    for (int64_t key = low + 1; key < high && lookups < kMaxLookups; ++key, ++lookups) {
        std::optional<int64_t> found;
        copier.scan(select + " WHERE Z_PK = ?1", {key}, nullptr, &found);
        if (!found) {
            if (!top && ++misses > kMaxMissesWithoutTop) break;
            continue;
        }
        misses = 0;
        std::optional<int64_t> reached;
        if (copier.scan(select + " WHERE Z_PK > ?1 AND Z_PK < ?2 ORDER BY Z_PK", {key, high}, nullptr,
                        &reached))
            break;
        if (reached) key = *reached;
    }
    return false;
}

// A link table (its key is the pair Z_SRC, Z_DST): both ways through the table, then both ways through
// its covering index, which holds every column in pages of its own.
bool salvageLinkTable(const Source& source, TableCopier& copier, const std::string& table) {
    const std::string select = "SELECT Z_SRC, Z_DST, Z_ORD FROM " + quote(table);
    if (copier.scan(select + " ORDER BY Z_SRC, Z_DST", {})) return true;
    copier.scan(select + " ORDER BY Z_SRC DESC, Z_DST DESC", {});
    const std::string index = table + "_SRC_ORD";
    if (source.hasIndex(index)) {
        const std::string viaIndex = select + " INDEXED BY " + quote(index);
        if (!copier.scan(viaIndex + " ORDER BY Z_SRC, Z_ORD", {}))
            copier.scan(viaIndex + " ORDER BY Z_SRC DESC, Z_ORD DESC", {});
    }
    return false;
}

} // namespace

SalvageReport salvageDatabase(const std::string& damagedPath, Database& into, const Model& model) {
    SalvageReport report;
    Source source(damagedPath);
    if (!source.handle()) {
        LOG_WARN("store", "nothing to salvage from " << damagedPath << ": its schema does not read");
        return report;
    }
    if (!into.begin()) return report;
    std::set<std::string> linkTables;
    for (const auto& e : model.entities()) {
        const std::string table = e->tableName();
        const auto have = source.columns(table);
        if (!have.count("Z_PK")) continue;
        std::vector<std::string> columns{"Z_PK"};
        std::vector<bool> textColumns{false};
        for (const auto& a : e->attributes) {
            if (a.transient || !have.count(a.name)) continue;
            columns.push_back(a.name);
            textColumns.push_back(source.declaredType(table, a.name) == "TEXT");
        }
        for (const auto* r : e->toOnes())
            if (have.count("Z_" + r->name)) columns.push_back("Z_" + r->name);
        TableCopier copier(source, into, table, columns, textColumns);
        if (!copier.usable()) continue;
        ++report.tables;
        const bool whole = salvageKeyedTable(copier, table, columns);
        if (!whole || copier.leftDamaged() > 0) ++report.damagedTables;
        if (copier.leftDamaged() > 0)
            LOG_WARN("store", copier.leftDamaged() << " damaged rows of " << table << " left behind");
        report.rows += copier.copied();
        for (const auto& r : e->relationships)
            if (r.storedInJoinTable() && r.ownsJoinTable) linkTables.insert(r.joinTable);
    }
    for (const auto& table : linkTables) {
        const auto have = source.columns(table);
        if (!have.count("Z_SRC") || !have.count("Z_DST") || !have.count("Z_ORD")) continue;
        TableCopier copier(source, into, table, {"Z_SRC", "Z_DST", "Z_ORD"});
        if (!copier.usable()) continue;
        ++report.tables;
        if (!salvageLinkTable(source, copier, table)) ++report.damagedTables;
        report.rows += copier.copied();
    }
    // What points at a row that was lost points at nothing.
    for (const auto& e : model.entities()) {
        for (const auto* r : e->toOnes())
            (void)into.exec("UPDATE " + quote(e->tableName()) + " SET " + quote("Z_" + r->name) +
                            " = NULL WHERE " + quote("Z_" + r->name) + " NOT IN (SELECT Z_PK FROM " +
                            quote(r->destination->tableName()) + ")");
        for (const auto& r : e->relationships)
            if (r.storedInJoinTable() && r.ownsJoinTable)
                (void)into.exec("DELETE FROM " + quote(r.joinTable) +
                                " WHERE Z_SRC NOT IN (SELECT Z_PK FROM " + quote(e->tableName()) +
                                ") OR Z_DST NOT IN (SELECT Z_PK FROM " + quote(r.destination->tableName()) +
                                ")");
    }
    if (!into.commit()) {
        into.rollback();
        LOG_ERROR("store", "the rows salvaged from " << damagedPath << " could not be stored");
        return SalvageReport{};
    }
    LOG_WARN("store", "salvaged " << report.rows << " rows of " << report.tables << " tables from "
                                  << damagedPath << " (" << report.damagedTables << " damaged)");
    return report;
}

} // namespace store
