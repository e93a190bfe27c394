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

} // namespace

void Context::beginFlushBatch() {
    STORYAPP_DCHECK_CALLED_ON(thread_);
    ++flushBatch_;
}

core::Status Context::endFlushBatch() {
    STORYAPP_DCHECK_CALLED_ON(thread_);
    if (flushBatch_ == 0 || --flushBatch_ > 0 || !batchWrote_ || !db_) return {};
    batchWrote_ = false;
    // A file made during the batch is made durable now; otherwise the WAL that holds the batch's commits
    // (and the main file) are flushed, and the connection flushes each commit again.
    if (coordinator_ && !coordinator_->durable()) return coordinator_->prepareToWrite(*db_);
    return db_->flushAll();
}

core::Status Context::prepareWrite() {
    if (flushBatch_ > 0) {
        if (batchWrote_) return {};
        auto st = db_->exec("PRAGMA synchronous=OFF");
        if (st) batchWrote_ = true;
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
    // Per entity: the INSERT and UPDATE statements, prepared once per save (not looked up per row).
    struct WriteStatements {
        bool made = false;
        std::shared_ptr<Statement> insert, update;
    };
    std::unordered_map<const EntityDescription*, WriteStatements> writeSql;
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
        // One INSERT and one UPDATE text per entity; values are bound straight from the object.
        auto& texts = writeSql[&e];
        if (!texts.made) {
            texts.made = true;
            std::string sets;
            for (const auto& a : e.attributes)
                if (!a.transient) sets += (sets.empty() ? "" : ", ") + q(a.name) + " = ?";
            for (const auto* r : e.toOnes())
                sets += (sets.empty() ? "" : ", ") + q("Z_" + r->name) + " = ?";
            texts.insert = db_->prepare(insertSql(e));
            if (!texts.insert) return fail("write " + e.name);
            if (!sets.empty()) {
                texts.update =
                    db_->prepare("UPDATE " + q(e.tableName()) + " SET " + sets + " WHERE Z_PK = ?");
                if (!texts.update) return fail("write " + e.name);
            }
        }
        const auto& w = obj->inserted_ ? texts.insert : texts.update;
        if (w) {
            // The object's values outlive the step, so they are bound without copies.
            int n = 1;
            if (obj->inserted_) w->bindInteger(n++, key);
            for (const auto& a : e.attributes) {
                if (a.transient) continue;
                bindStored(*w, n++, obj->values_[size_t(a.index)]);
            }
            for (const auto* r : e.toOnes()) {
                const auto& keys = obj->relations_[size_t(r->index)].keys;
                if (keys.empty())
                    w->bindNull(n++);
                else
                    w->bindInteger(n++, keys.front());
            }
            if (!obj->inserted_) w->bindInteger(n++, key);
            if (!w->run()) return fail("write " + e.name);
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
