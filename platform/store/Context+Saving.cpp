// Saving: writing the pending changes in one transaction, bulk inserts, and flush batches.
#include "platform/store/Context.h"

#include <algorithm>
#include <unordered_map>

#include "platform/core/Log.h"
#include "platform/store/Context+Sql.h"

namespace store {

using context_sql::q;

namespace {

// The INSERT of one row of the entity: the key, the stored attributes in column order, then the to-one
// keys. Saves and bulk inserts use the same text, so they share one cached statement.
std::string insertSql(const EntityDescription& e) {
    std::string columns = "Z_PK", values = "?";
    for (const auto& a : e.attributes)
        if (!a.transient) {
            columns += ", " + q(a.name);
            values += ", ?";
        }
    for (const auto* r : e.toOnes()) {
        columns += ", " + q("Z_" + r->name);
        values += ", ?";
    }
    return "INSERT INTO " + q(e.tableName()) + " (" + columns + ") VALUES (" + values + ")";
}

// Binds a stored attribute's value as a save writes it (a null JSON value is a null column).
void bindStored(Statement& st, int index, const Value& v) {
    if (v.isJson() && v.toJson().is_null())
        st.bindNull(index);
    else
        st.bindStatic(index, v);
}

bool isColumnSet(const std::vector<uint64_t>& columns, size_t bit) {
    return (columns[bit / 64] >> (bit % 64)) & 1u;
}

} // namespace

// The columns of `object` an update writes, as bits: a stored attribute's index for each changed
// attribute, then (after every attribute's index) one bit for each to-one whose key changed. Answers
// whether there is any.
bool Context::changedColumns(const ManagedObject& object, std::vector<uint64_t>& columns) {
    const EntityDescription& e = *object.entity_;
    const size_t bits = e.attributes.size() + e.toOneCount();
    columns.assign((bits + 63) / 64, 0);
    bool any = false;
    if (object.changedBits_ != 0 || !object.changedMore_.empty()) {
        for (const auto& a : e.attributes) {
            const size_t i = size_t(a.index);
            if (a.transient || !object.isChanged(i)) continue;
            columns[i / 64] |= uint64_t(1) << (i % 64);
            any = true;
        }
    }
    for (size_t k = 0; k < e.toOneCount(); ++k) {
        if (!object.relations_[size_t(e.toOnes()[k]->index)].changed) continue;
        const size_t i = e.attributes.size() + k;
        columns[i / 64] |= uint64_t(1) << (i % 64);
        any = true;
    }
    return any;
}

std::shared_ptr<Statement> Context::updateStatement(const EntityDescription& e,
                                                    const std::vector<uint64_t>& columns) {
    // Rows of one entity mostly change in the same columns: the last statement of the entity is checked
    // before the table.
    auto& last = lastUpdate_[&e];
    if (last.statement && last.columns == columns) return last.statement;
    std::string name = e.name;
    name += '\0';
    name.append(reinterpret_cast<const char*>(columns.data()), columns.size() * sizeof(uint64_t));
    auto& kept = updateStatements_[name];
    if (!kept) {
        std::string sets;
        const auto set = [&](const std::string& column) {
            sets += (sets.empty() ? "" : ", ") + q(column) + " = ?";
        };
        for (const auto& a : e.attributes)
            if (!a.transient && isColumnSet(columns, size_t(a.index))) set(a.name);
        for (size_t k = 0; k < e.toOneCount(); ++k)
            if (isColumnSet(columns, e.attributes.size() + k)) set("Z_" + e.toOnes()[k]->name);
        // Kept here rather than in the connection's cache, which drops everything when it grows large;
        // this table is bounded the same way (a set of columns is one of few in practice).
        if (updateStatements_.size() > 256) {
            updateStatements_.clear();
            lastUpdate_.clear();
            return updateStatement(e, columns);
        }
        sqlite3_stmt* raw = nullptr;
        const std::string sql = "UPDATE " + q(e.tableName()) + " SET " + sets + " WHERE Z_PK = ?";
        if (sqlite3_prepare_v3(db_->handle(), sql.c_str(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &raw,
                               nullptr) != SQLITE_OK) {
            sqlite3_finalize(raw);
            updateStatements_.erase(name);
            return nullptr;
        }
        kept = std::make_shared<Statement>(raw, db_->handle());
    }
    last.columns = columns;
    last.statement = kept;
    return kept;
}

void Context::beginFlushBatch() {
    STORYAPP_DCHECK_CALLED_ON(thread_);
    ++flushBatch_;
}

core::Status Context::endFlushBatch() {
    STORYAPP_DCHECK_CALLED_ON(thread_);
    if (flushBatch_ == 0 || --flushBatch_ > 0 || !batchWrote_ || !db_) return {};
    batchWrote_ = false;
    // A file made during the batch is made durable now; otherwise the WAL that holds the batch's commits
    // (and the main file) are flushed, and the connection flushes each commit again. Either way one
    // checkpoint, flushed, copies what the batch wrote (a page written by several saves once).
    auto st = coordinator_ && !coordinator_->durable() ? coordinator_->prepareToWrite(*db_) : db_->flushAll();
    sqlite3_wal_autocheckpoint(db_->handle(), kAutoCheckpointPages); // SQLite's own hook back
    batchLogPages_ = 0;
    return st;
}

core::Status Context::prepareWrite() {
    if (flushBatch_ > 0) {
        if (batchWrote_) {
            // The log has grown past the automatic checkpoint's size: checkpointed here, between two
            // saves, and flushed, the WAL first (which makes the batch's saves so far durable) and then
            // the main file, so the log starts over only once what it held is on disk.
            if (batchLogPages_ < kAutoCheckpointPages) return {};
            batchLogPages_ = 0;
            auto st = db_->flushAll();
            if (st) st = db_->exec("PRAGMA synchronous=OFF");
            return st;
        }
        auto st = db_->exec("PRAGMA synchronous=OFF");
        if (st) {
            // No checkpoint inside a commit while commits go unflushed: it would copy pages into the main
            // file without flushing it, after which a later commit may write over the log frames that held
            // them, and a power loss could then take saves made before the batch. The hook (in place of
            // SQLite's automatic checkpoint) notes the log's length for the next save.
            sqlite3_wal_hook(
                db_->handle(),
                [](void* self, sqlite3*, const char*, int pages) {
                    static_cast<Context*>(self)->batchLogPages_ = pages;
                    return SQLITE_OK;
                },
                this);
            batchWrote_ = true;
        }
        return st;
    }
    return coordinator_ ? coordinator_->prepareToWrite(*db_) : core::Status();
}

core::Status Context::writeChanges(const std::vector<std::shared_ptr<ManagedObject>>& objects) {
    auto st = prepareWrite();
    if (!st) return st;
    st = db_->begin();
    if (!st) return st;
    auto fail = [this](const std::string& what) {
        core::Error e = db_->lastError(what);
        db_->rollback();
        return core::Status(e);
    };
    auto run = [](const std::shared_ptr<Statement>& s, const std::vector<Value>& binds) {
        s->bindAll(binds);
        int rc = s->step();
        s->reset();
        return rc == SQLITE_DONE;
    };
    // Per entity: the INSERT statement, prepared once per save (not looked up per row).
    std::unordered_map<const EntityDescription*, std::shared_ptr<Statement>> insertSqlFor;
    std::vector<uint64_t> columns; // the columns an update writes, reused from object to object
    for (auto& obj : objects) {
        const EntityDescription& e = *obj->entity_;
        const int64_t key = obj->key_;
        if (obj->deleted_) {
            if (obj->inserted_) continue;
            const std::string table = q(e.tableName());
            auto del = db_->prepare("DELETE FROM " + table + " WHERE Z_PK = ?");
            if (!del || !run(del, {key})) return fail("delete " + e.name);
            for (const auto& other : model_->entities())
                for (const auto& r : other->relationships) {
                    if (!r.storedInJoinTable() || !r.ownsJoinTable) continue;
                    for (const char* col : {"Z_SRC", "Z_DST"}) {
                        bool refers = std::string(col) == "Z_SRC" ? other.get() == &e : r.destination == &e;
                        if (!refers) continue;
                        auto j = db_->prepare("DELETE FROM " + q(r.joinTable) + " WHERE " + col + " = ?");
                        if (!j || !run(j, {key})) return fail("delete links of " + e.name);
                    }
                }
            continue;
        }
        // The object's values outlive the step, so they are bound without copies.
        const auto bindToOne = [&](Statement& w, int n, const RelationshipDescription& r) {
            const auto& keys = obj->relations_[size_t(r.index)].keys;
            if (keys.empty())
                w.bindNull(n);
            else
                w.bindInteger(n, keys.front());
        };
        if (obj->inserted_) {
            auto& insert = insertSqlFor[&e];
            if (!insert) insert = db_->prepare(insertSql(e));
            if (!insert) return fail("write " + e.name);
            int n = 1;
            insert->bindInteger(n++, key);
            for (const auto& a : e.attributes)
                if (!a.transient) bindStored(*insert, n++, obj->values_[size_t(a.index)]);
            for (const auto* r : e.toOnes())
                bindToOne(*insert, n++, *r);
            if (!insert->run()) return fail("write " + e.name);
        } else if (changedColumns(*obj, columns)) {
            // A changed row gets only its changed columns: the others keep what is stored (written by
            // this context or another), and an index over an untouched column is left alone.
            auto update = updateStatement(e, columns);
            if (!update) return fail("write " + e.name);
            int n = 1;
            for (const auto& a : e.attributes)
                if (!a.transient && isColumnSet(columns, size_t(a.index)))
                    bindStored(*update, n++, obj->values_[size_t(a.index)]);
            for (size_t i = 0; i < e.toOnes().size(); ++i)
                if (isColumnSet(columns, e.attributes.size() + i)) bindToOne(*update, n++, *e.toOnes()[i]);
            update->bindInteger(n, key);
            if (!update->run()) return fail("write " + e.name);
        }
        for (const auto& r : e.relationships) {
            const auto& rel = obj->relations_[size_t(r.index)];
            if (!r.storedInJoinTable() || !r.ownsJoinTable || !rel.changed) continue;
            if (rel.rewrite && rel.loaded) {
                // A new order: the whole content again, numbered from 0.
                auto clear = db_->prepare("DELETE FROM " + q(r.joinTable) + " WHERE Z_SRC = ?");
                if (!clear || !run(clear, {key})) return fail("write links of " + e.name);
                auto ins = db_->prepare("INSERT OR REPLACE INTO " + q(r.joinTable) +
                                        " (Z_SRC, Z_DST, Z_ORD) VALUES (?, ?, ?)");
                if (!ins) return fail("write links of " + e.name);
                int64_t ord = 0;
                for (int64_t k : rel.keys) {
                    auto target = registered(k);
                    if (target && target->deleted_) continue;
                    if (!run(ins, {key, k, ord++})) return fail("write links of " + e.name);
                }
                continue;
            }
            // Only what changed: links taken out go, new ones follow every stored one in order.
            if (!rel.removed.empty()) {
                auto del = db_->prepare("DELETE FROM " + q(r.joinTable) + " WHERE Z_SRC = ? AND Z_DST = ?");
                if (!del) return fail("write links of " + e.name);
                for (int64_t k : rel.removed)
                    if (!run(del, {key, k})) return fail("write links of " + e.name);
            }
            if (!rel.added.empty()) {
                const std::string table = q(r.joinTable);
                auto ins =
                    db_->prepare("INSERT OR IGNORE INTO " + table +
                                 " (Z_SRC, Z_DST, Z_ORD) VALUES (?1, ?2, (SELECT coalesce(max(Z_ORD) + 1, 0)"
                                 " FROM " +
                                 table + " WHERE Z_SRC = ?1))");
                if (!ins) return fail("write links of " + e.name);
                for (int64_t k : rel.added) {
                    auto target = registered(k);
                    if (target && target->deleted_) continue;
                    if (!run(ins, {key, k})) return fail("write links of " + e.name);
                }
            }
        }
    }
    st = db_->commit();
    if (!st) {
        db_->rollback();
        return st;
    }
    return {};
}

core::Status Context::save() {
    STORYAPP_DCHECK_CALLED_ON(thread_);
    if (pending_.empty()) return {};
    if (!db_) return noDatabase();
    // Rows go in key order: SQLite appends ascending keys to its tables cheaply, and the change set is
    // deterministic. (Correctness does not depend on it: links to deleted rows are skipped either way.)
    // Inserted objects are listed in key order already, so a bulk insert skips the sort.
    const auto byKey = [](const auto& a, const auto& b) { return a->key_ < b->key_; };
    if (!std::is_sorted(pending_.begin(), pending_.end(), byKey))
        std::sort(pending_.begin(), pending_.end(), byKey);

    for (const auto& obj : pending_) {
        if (!obj->deleted_) continue;
        for (const auto& r : obj->entity_->relationships) {
            if (r.deleteRule != DeleteRule::Deny) continue;
            for (int64_t k : obj->relation(r).keys) {
                auto target = objectForKey(*r.destination, k);
                target->fireFault();
                if (!target->deleted_ && !target->missing_)
                    return core::Error{"store", 1560,
                                       "cannot delete " + obj->objectID().uri() + ": " + r.name +
                                           " still holds " + target->objectID().uri()};
            }
        }
    }

    // Nothing below changes the list before the write ends; a failed write leaves it as it was.
    auto st = writeChanges(pending_);
    if (!st) {
        LOG_ERROR("store", "save of " << model_->name() << " failed: " << st.error().describe());
        return st;
    }
    std::vector<std::shared_ptr<ManagedObject>> objects = std::move(pending_);
    pending_.clear();
    // The change set is built only for someone who listens (a worker context's store).
    const bool report = bool(didSave_);
    const bool reportInserted = report && (!wantsInserted_ || wantsInserted_());
    ChangeSet changes;
    changes.storeIdentifier = storeIdentifier_;
    for (auto& obj : objects) {
        obj->listed_ = false;
        if (obj->deleted_) {
            if (report && !obj->inserted_) changes.deleted.push_back(obj->objectID());
            registry_.erase(obj->key_);
            obj->context_.reset();
            obj->inserted_ = obj->updated_ = false;
            continue;
        }
        if (obj->inserted_ ? reportInserted : report)
            (obj->inserted_ ? changes.inserted : changes.updated).push_back(obj->objectID());
        obj->inserted_ = obj->updated_ = false;
        obj->clearChanged();
        for (auto& r : obj->relations_)
            r.clearChanges();
    }
    if (report) reportSaved(changes);
    return {};
}

void Context::reportSaved(const ChangeSet& changes) {
    if (!didSave_ || changes.empty()) return;
    auto handler = didSave_;
    handler(changes);
}

core::Status Context::insertRows(const std::string& entityName, const std::vector<std::string>& attributes,
                                 const std::vector<Value>& values) {
    STORYAPP_DCHECK_CALLED_ON(thread_);
    const EntityDescription* e = model_->entityNamed(entityName);
    if (!e) return core::Error{"store", 1, "no entity " + entityName};
    const size_t width = attributes.size();
    if (width == 0 ? !values.empty() : values.size() % width != 0)
        return core::Error{"store", 1, "rows of " + e->name + " need one value per named attribute"};
    // For each attribute of the entity: where its value sits in a row, or -1 (its default).
    std::vector<int> source(e->attributes.size(), -1);
    for (size_t i = 0; i < width; ++i) {
        const AttributeDescription* a = e->attributeNamed(attributes[i]);
        if (!a || a->transient)
            return core::Error{"store", 1, "no stored attribute " + attributes[i] + " in " + e->name};
        source[size_t(a->index)] = int(i);
    }
    if (values.empty()) return {};
    if (!db_) return noDatabase();

    auto st = prepareWrite();
    if (!st) return st;
    st = db_->begin();
    if (!st) return st;
    auto fail = [this, e] {
        core::Error error = db_->lastError("insert rows of " + e->name);
        db_->rollback();
        return core::Status(error);
    };
    auto insert = db_->prepare(insertSql(*e));
    if (!insert) return fail();
    const size_t rows = values.size() / width;
    const bool reportInserted = didSave_ && (!wantsInserted_ || wantsInserted_());
    ChangeSet changes;
    changes.storeIdentifier = storeIdentifier_;
    if (reportInserted) changes.inserted.reserve(rows);
    Value coerced;
    for (size_t row = 0; row < rows; ++row) {
        const Value* rowValues = values.data() + row * width;
        const int64_t key = coordinator_->allocateKey();
        int n = 1;
        insert->bindInteger(n++, key);
        for (const auto& a : e->attributes) {
            if (a.transient) continue;
            const int from = source[size_t(a.index)];
            if (from < 0) {
                bindStored(*insert, n++, a.defaultValue);
            } else if (a.holdsAsIs(rowValues[from])) {
                bindStored(*insert, n++, rowValues[from]);
            } else {
                coerced = a.coerce(rowValues[from]);
                if (coerced.isNull())
                    LOG_ERROR("store", "a value of the wrong kind for " << e->name << "." << a.name);
                if (coerced.isJson() && coerced.toJson().is_null())
                    insert->bindNull(n++);
                else
                    insert->bind(n++, coerced); // copies: `coerced` is reused by the next value
            }
        }
        for (size_t r = 0; r < e->toOneCount(); ++r)
            insert->bindNull(n++);
        if (!insert->run()) return fail();
        if (reportInserted) changes.inserted.push_back(ObjectID{storeIdentifier_, e->name, key});
    }
    st = db_->commit();
    if (!st) {
        db_->rollback();
        return st;
    }
    reportSaved(changes);
    return {};
}

} // namespace store
