// Fetching: reading rows into objects, to-many relations, fetch requests and counts.
#include "platform/store/Context.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "platform/store/Context+Sql.h"

namespace store {

using context_sql::linkColumns;
using context_sql::LinkColumns;
using context_sql::q;

namespace {

// Turns a stored value into the attribute's own kind. Null stays null. Transformable values are
// stored as JSON text; parsing is told not to throw, so text that does not parse, or a value that
// is not text, gives an empty Value instead of an exception.
Value decodeColumn(const AttributeDescription& a, Value raw) {
    if (raw.isNull()) return raw;
    if (a.type == AttributeType::Transformable) {
        if (!raw.isString()) return {};
        core::Json j = core::Json::parse(raw.toString(), nullptr, false);
        if (j.is_discarded()) return {};
        return Value(std::move(j));
    }
    if (a.type == AttributeType::Binary) return raw.isBytes() ? raw : Value(raw.toBytes());
    return a.coerce(raw);
}

// The WHERE text of a fetch: its predicate as SQL (values to bind go to `binds`), "1" without one.
core::Result<std::string> whereClause(const FetchRequest& request, const EntityDescription& e,
                                      std::vector<Value>& binds) {
    if (!request.predicate) return std::string("1");
    return request.predicate->toSql(e, binds);
}

} // namespace

// The column order is a contract with fillFromRow, which reads by position: the key at 0, then the
// stored attributes, then the to-one keys. With two stored attributes and one to-one relation the
// row is key 0, attributes 1 and 2, relation 3. Transient attributes have no column and are left
// out.
std::string Context::selectColumns(const EntityDescription& e) const {
    std::string cols = "t0.Z_PK";
    for (const auto& a : e.attributes)
        if (!a.transient) cols += ", t0." + q(a.name);
    for (const auto* r : e.toOnes())
        cols += ", t0." + q("Z_" + r->name);
    return cols;
}

// Reads one column straight into an attribute's slot when the stored kind is the expected one (the
// common case); anything else goes through the general decoding.
static void readColumn(const AttributeDescription& a, const Statement& row, int col, Value& slot) {
    sqlite3_value* v = sqlite3_column_value(row.raw(), col);
    // A case that finds the expected pairing of stored kind and attribute type returns; a break
    // leads to the general decoding after the switch.
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
        slot.assignNull();
        return;
    case SQLITE_INTEGER:
        switch (a.type) {
        case AttributeType::Integer64:
            slot.assignInteger(sqlite3_value_int64(v));
            return;
        case AttributeType::Integer32: // the same wrapping as AttributeDescription::coerce
            slot.assignInteger(int64_t(static_cast<int32_t>(static_cast<uint64_t>(sqlite3_value_int64(v)))));
            return;
        case AttributeType::Integer16:
            // Keeps the low 16 bits with their sign, so a stored 40000 reads as -25536.
            slot.assignInteger(int64_t(static_cast<int16_t>(static_cast<uint64_t>(sqlite3_value_int64(v)))));
            return;
        case AttributeType::Boolean:
            slot.assignInteger(sqlite3_value_int64(v) != 0 ? 1 : 0);
            return;
        default:
            break;
        }
        break;
    case SQLITE_FLOAT:
        if (a.type == AttributeType::Double || a.type == AttributeType::Date ||
            a.type == AttributeType::Float) {
            slot.assignReal(sqlite3_value_double(v));
            return;
        }
        break;
    case SQLITE_TEXT:
        if (a.type == AttributeType::String) {
            const char* t = reinterpret_cast<const char*>(sqlite3_value_text(v));
            // The length is asked for after the text, since fetching the text can convert the
            // value and change its byte count.
            slot.assignText(t, size_t(sqlite3_value_bytes(v)));
            return;
        }
        break;
    default:
        break;
    }
    slot = decodeColumn(a, row.column(col));
}

// Copies a row made by selectColumns into an object. With keepChanged, attributes and to-one
// relations that have unsaved changes keep their values and the rest are refreshed. Afterwards the
// object is neither a fault nor missing.
void Context::fillFromRow(ManagedObject& obj, const Statement& row, bool keepChanged) {
    const EntityDescription& e = *obj.entity_;
    for (const auto& a : e.attributes) {
        if (a.transient || (keepChanged && obj.isChanged(size_t(a.index)))) continue;
        readColumn(a, row, a.column + 1, obj.values_[size_t(a.index)]);
    }
    // To-one keys follow the key and the stored attributes.
    int col = int(e.storedColumnCount()) + 1;
    for (const auto* r : e.toOnes()) {
        auto& rel = obj.relations_[size_t(r->index)];
        if (!(keepChanged && rel.changed)) {
            rel.keys.clear();
            // A NULL column means no target, which is kept as an empty key list.
            if (!row.columnIsNull(col)) rel.keys.push_back(row.columnInteger(col));
            rel.loaded = true;
        }
        // Advances for skipped relations as well; otherwise the next relation would read its
        // neighbour's column.
        ++col;
    }
    obj.fault_ = false;
    obj.missing_ = false;
}

bool Context::loadObject(ManagedObject& obj) {
    // Cleared before the outcome is known, so an object whose row cannot be read stops being a
    // fault too and is marked missing instead.
    obj.fault_ = false;
    // An inserted object has no row to read and keeps the values it has; without a database any
    // other object counts as missing.
    if (!db_ || obj.inserted_) {
        if (!obj.inserted_) obj.missing_ = true;
        return !obj.missing_;
    }
    const EntityDescription& e = *obj.entity_;
    auto st =
        db_->prepare("SELECT " + selectColumns(e) + " FROM " + q(e.tableName()) + " t0 WHERE t0.Z_PK = ?");
    if (!st) {
        obj.missing_ = true;
        return false;
    }
    st->bindAll({obj.key_});
    if (st->step() == SQLITE_ROW) {
        fillFromRow(obj, *st, false);
    } else {
        obj.missing_ = true;
        // No row will supply these, so the to-one relations count as loaded with whatever keys
        // they hold.
        for (const auto* r : e.toOnes())
            obj.relations_[size_t(r->index)].loaded = true;
    }
    st->reset();
    return !obj.missing_;
}

// Reads the member keys of a to-many relation from its link table, in the link's stored order. The
// list is empty for an inserted object, without a database, or when the statement cannot be
// prepared. Unsaved additions and removals are not applied here.
std::vector<int64_t> Context::loadRelation(ManagedObject& obj, const RelationshipDescription& r) {
    std::vector<int64_t> keys;
    if (!db_ || obj.inserted_) return keys;
    const LinkColumns l = linkColumns(r);
    const std::string sql =
        "SELECT " + l.member + " FROM " + l.table + " WHERE " + l.owner + " = ? ORDER BY " + l.order;
    auto st = db_->prepare(sql);
    if (!st) return keys;
    st->bindAll({obj.key_});
    while (st->step() == SQLITE_ROW)
        keys.push_back(st->columnInteger(0));
    st->reset();
    return keys;
}

// Loads one to-many relation for many objects with a query per 128 keys instead of one per object.
// The first object decides the entity, and nothing happens when the name is not a to-many relation
// of it.
void Context::loadRelationship(const std::vector<std::shared_ptr<ManagedObject>>& objects,
                               const std::string& relationship) {
    STORYAPP_DCHECK_CALLED_ON(thread_);
    if (!db_ || objects.empty() || !objects.front()) return;
    const EntityDescription& e = *objects.front()->entity_;
    const RelationshipDescription* r = e.relationshipNamed(relationship);
    if (!r || !r->toMany) return;
    // The objects that would load the relation from the file on first use, by key.
    std::unordered_map<int64_t, ManagedObject*> waiting;
    std::vector<int64_t> keys;
    for (const auto& o : objects) {
        // Objects of another entity or context are passed over, because their keys would mean
        // something else in this link table.
        if (!o || o->entity_ != &e || o->context_.lock().get() != this) continue;
        if (o->relations_[size_t(r->index)].loaded) continue;
        if (o->inserted_) continue; // nothing stored: its first use loads nothing
        // An object listed twice is queried once: emplace reports false for a key already waiting.
        if (waiting.emplace(o->key_, o.get()).second) keys.push_back(o->key_);
    }
    if (keys.empty()) return;
    // One statement text for every chunk: a short chunk repeats its first key.
    constexpr size_t kChunk = 128;
    const LinkColumns l = linkColumns(*r);
    std::string marks;
    for (size_t i = 0; i < kChunk; ++i)
        marks += i ? ",?" : "?";
    // Ordering by owner first and then by the link order leaves each owner's members in the same
    // order loadRelation gives.
    auto st = db_->prepare("SELECT " + l.owner + ", " + l.member + " FROM " + l.table + " WHERE " + l.owner +
                           " IN (" + marks + ") ORDER BY " + l.owner + ", " + l.order);
    if (!st) return; // each object loads on first use, as before
    std::unordered_map<int64_t, std::vector<int64_t>> found;
    for (size_t at = 0; at < keys.size(); at += kChunk) {
        st->reset();
        // With 130 keys the second round starts at 128: it binds keys 128 and 129, then key 128
        // for the other 126 marks. Repeats inside IN do not repeat rows.
        for (size_t i = 0; i < kChunk; ++i)
            st->bindInteger(int(i) + 1, keys[at + (at + i < keys.size() ? i : 0)]);
        int rc;
        while ((rc = st->step()) == SQLITE_ROW)
            found[st->columnInteger(0)].push_back(st->columnInteger(1));
        st->reset();
        // Objects are only touched after all chunks were read, so a failure in a later chunk
        // leaves every one of them unset, including those whose rows had arrived.
        if (rc != SQLITE_DONE) return; // what was not set loads on first use
    }
    // An owner without rows receives an empty list, which is a result as well: its relation is
    // known to be empty.
    for (int64_t key : keys) {
        ManagedObject& o = *waiting[key];
        auto it = found.find(key);
        o.setLoadedRelation(*r, it == found.end() ? std::vector<int64_t>{} : std::move(it->second));
    }
}

// Runs the request in SQL, turns rows into registered objects, and then, if this entity has
// pending changes that take part, corrects the result in memory. A key with a live object yields
// that same object, so a row is not represented twice.
core::Result<std::vector<std::shared_ptr<ManagedObject>>> Context::execute(const FetchRequest& request) {
    STORYAPP_DCHECK_CALLED_ON(thread_);
    const EntityDescription* e = model_->entityNamed(request.entityName);
    if (!e) return core::Error{"store", 1, "no entity " + request.entityName};
    if (!db_) return noDatabase();
    // Decides where paging happens. Unsaved changes can add or drop objects, so a LIMIT in SQL
    // would cut the list before they were counted in.
    bool pendingHere = false;
    if (request.includesPendingChanges)
        for (const auto& o : pending_)
            if (o->entity_ == e) {
                pendingHere = true;
                break;
            }

    std::vector<Value> binds;
    auto whereSql = whereClause(request, *e, binds);
    if (!whereSql) return whereSql.error();
    const std::string& where = whereSql.value();
    std::string order;
    for (const auto& sd : request.sortDescriptors) {
        const AttributeDescription* a = e->attributeNamed(sd.key);
        // Transient attributes have no column to sort by. Refusing unknown names here also
        // guarantees that the lookups for the in-memory sort below find an attribute.
        if (!a || a->transient) return core::Error{"store", 1, "cannot sort " + e->name + " by " + sd.key};
        std::string expr = "t0." + q(a->name);
        if (sd.comparison == Comparison::CaseInsensitive && a->type == AttributeType::String)
            expr = "store_fold(" + expr + ")";
        if (sd.comparison == Comparison::LocalizedStandard && a->type == AttributeType::String)
            expr += " COLLATE LOCALIZED";
        order += expr + (sd.ascending ? " ASC, " : " DESC, ");
    }
    // The key settles ties, so the order is complete and consecutive pages neither repeat nor skip
    // rows with equal sort values.
    order += "t0.Z_PK ASC";
    // Rows in key order alone, all of them: sorted here by key after the read when SQLite did not answer
    // them in that order already (a lookup through an index would otherwise copy every row, all columns,
    // into SQLite's sorter first; a scan of the table comes in key order and is left as it is).
    const bool paged = !pendingHere && (request.fetchLimit || request.fetchOffset);
    // A paged fetch must be ordered by SQLite, as LIMIT picks its rows by that order.
    const bool sortHere = request.sortDescriptors.empty() && !paged;
    std::string sql = "SELECT " + selectColumns(*e) + " FROM " + q(e->tableName()) + " t0 WHERE " + where;
    if (!sortHere) sql += " ORDER BY " + order;
    if (paged) {
        sql += " LIMIT ? OFFSET ?";
        // SQLite accepts OFFSET only after LIMIT, and a negative limit means no limit: offset 20
        // without a fetch limit becomes LIMIT -1 OFFSET 20.
        const int64_t limit = request.fetchLimit ? int64_t(request.fetchLimit) : -1;
        const int64_t offset = int64_t(request.fetchOffset);
        // These two marks stand last in the statement, so their values must follow those of the
        // predicate.
        binds.emplace_back(limit);
        binds.emplace_back(offset);
    }
    core::Error error;
    auto st = db_->prepare(sql, &error);
    if (!st) return error;
    st->bindAll(binds);
    std::vector<std::shared_ptr<ManagedObject>> results;
    int rc;
    while ((rc = st->step()) == SQLITE_ROW) {
        int64_t key = st->columnInteger(0);
        auto& slot = registry_[key]; // one lookup whether the row is registered or not
        auto obj = slot.lock();
        if (!obj) {
            obj = makeObject(*e, key, true);
            fillFromRow(*obj, *st, false);
            slot = obj;
        } else if (obj->fault_) {
            fillFromRow(*obj, *st, false);
        }
        results.push_back(std::move(obj));
    }
    // Any end other than SQLITE_DONE fails the whole fetch; rows read so far are not returned as
    // if they were complete.
    if (rc != SQLITE_DONE) {
        auto err = db_->lastError("fetch " + e->name);
        st->reset();
        return err;
    }
    st->reset();
    if (sortHere) {
        const auto byKey = [](const auto& a, const auto& b) { return a->key_ < b->key_; };
        if (!std::is_sorted(results.begin(), results.end(), byKey))
            std::sort(results.begin(), results.end(), byKey);
    }
    if (!pendingHere) return results;

    // Pending changes take part: drop what was deleted or no longer matches, add what now matches, and
    // order everything in memory by the same rules as the SQL.
    std::unordered_set<int64_t> seen;
    std::vector<std::shared_ptr<ManagedObject>> merged;
    for (auto& o : results) {
        // Noted before the checks, so that an object dropped here is not taken up again from the
        // pending ones.
        seen.insert(o->key_);
        if (o->deleted_) continue;
        // Only updated objects are tested again; for the others SQL's verdict on the stored row
        // still holds.
        if (o->updated_ && request.predicate && !request.predicate->evaluate(*o)) continue;
        merged.push_back(std::move(o));
    }
    std::vector<std::shared_ptr<ManagedObject>> candidates;
    // What remains are pending objects SQL did not return: new ones, and stored ones whose row did
    // not match. The predicate then judges their current values.
    for (const auto& o : pending_)
        if (o->entity_ == e && !o->deleted_ && !seen.count(o->key_)) candidates.push_back(o);
    for (auto& o : candidates)
        if (!request.predicate || request.predicate->evaluate(*o)) merged.push_back(std::move(o));
    std::vector<const AttributeDescription*> keys;
    for (const auto& sd : request.sortDescriptors)
        keys.push_back(e->attributeNamed(sd.key));
    std::stable_sort(merged.begin(), merged.end(), [&](const auto& a, const auto& b) {
        for (size_t i = 0; i < keys.size(); ++i) {
            const auto& sd = request.sortDescriptors[i];
            int c = compareForSort(a->values_[size_t(keys[i]->index)], b->values_[size_t(keys[i]->index)],
                                   sd.comparison);
            // A descending sort flips only its own comparison; the closing comparison by key stays
            // ascending, as in the SQL.
            if (c != 0) return sd.ascending ? c < 0 : c > 0;
        }
        return a->key_ < b->key_;
    });
    // Both ends are held within the list. With 10 objects, offset 8 and limit 5 give positions 8
    // to 10, two objects; offset 12 gives an empty page.
    size_t begin = std::min(request.fetchOffset, merged.size());
    size_t end = request.fetchLimit ? std::min(merged.size(), begin + request.fetchLimit) : merged.size();
    return std::vector<std::shared_ptr<ManagedObject>>(merged.begin() + long(begin),
                                                       merged.begin() + long(end));
}

// Counts in SQL when the stored rows alone decide, without creating objects.
core::Result<size_t> Context::count(const FetchRequest& request) {
    STORYAPP_DCHECK_CALLED_ON(thread_);
    const EntityDescription* e = model_->entityNamed(request.entityName);
    if (!e) return core::Error{"store", 1, "no entity " + request.entityName};
    if (!db_) return noDatabase();
    bool pendingHere = false;
    if (request.includesPendingChanges)
        for (const auto& o : pending_)
            if (o->entity_ == e) pendingHere = true;
    // Pending changes need the merge in execute. Paging needs it too, since count(*) yields a
    // single row and a LIMIT would not restrict what is counted.
    if (pendingHere || request.fetchLimit || request.fetchOffset) {
        auto all = execute(request);
        if (!all) return all.error();
        return all.value().size();
    }
    std::vector<Value> binds;
    std::string source;
    // The source is everything after FROM, because a count from links reads another table than the
    // entity's own.
    if (auto linked = request.predicate ? request.predicate->toCountSql(*e, binds) : std::nullopt) {
        source = *linked; // a folder's members, counted from its links
    } else {
        auto whereSql = whereClause(request, *e, binds);
        if (!whereSql) return whereSql.error();
        source = q(e->tableName()) + " t0 WHERE " + whereSql.value();
    }
    core::Error error;
    auto st = db_->prepare("SELECT count(*) FROM " + source, &error);
    if (!st) return error;
    st->bindAll(binds);
    if (st->step() != SQLITE_ROW) {
        auto err = db_->lastError("count " + e->name);
        st->reset();
        return err;
    }
    size_t n = size_t(st->columnInteger(0));
    st->reset();
    return n;
}

} // namespace store
