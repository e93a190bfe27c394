#include "platform/store/Context.h"

#include <algorithm>
#include <atomic>
#include <unordered_set>

#include "platform/core/Log.h"

namespace store {

namespace {

constexpr int64_t kNoObjectError = 133000;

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

std::string q(const std::string& name) {
    return Coordinator::quote(name);
}

// Where a to-many's links are stored: the table, the column naming the owner and the one naming each member,
// and the members' order under one owner.
struct LinkColumns {
    std::string table, owner, member, order;
};
LinkColumns linkColumns(const RelationshipDescription& r) {
    if (r.storedByInverseColumn())
        return {q(r.destination->tableName()), q("Z_" + r.inverse->name), "Z_PK", "Z_PK"};
    if (r.ownsJoinTable) return {q(r.joinTable), "Z_SRC", "Z_DST", "Z_ORD, Z_DST"};
    return {q(r.joinTable), "Z_DST", "Z_SRC", "Z_SRC"};
}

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

// The WHERE text of a fetch: its predicate as SQL (values to bind go to `binds`), "1" without one.
core::Result<std::string> whereClause(const FetchRequest& request, const EntityDescription& e,
                                      std::vector<Value>& binds) {
    if (!request.predicate) return std::string("1");
    return request.predicate->toSql(e, binds);
}

} // namespace

std::shared_ptr<Context> Context::create(std::shared_ptr<Coordinator> coordinator,
                                         std::shared_ptr<Model> model, std::string storeIdentifier,
                                         core::Error openError) {
    std::shared_ptr<Context> c(new Context());
    c->model_ = std::move(model);
    c->storeIdentifier_ = std::move(storeIdentifier);
    c->sharedIdentifier_ = std::make_shared<const std::string>(c->storeIdentifier_);
    c->openError_ = std::move(openError);
    if (coordinator) {
        auto db = coordinator->connect();
        if (db) {
            c->db_ = std::move(db.value());
            c->coordinator_ = std::move(coordinator);
        } else {
            c->openError_ = db.error();
            LOG_ERROR("store", "cannot connect to " << c->storeIdentifier_ << ": " << db.error().describe());
        }
    }
    (void)c->model_->finalize();
    return c;
}

Context::~Context() = default;

core::Error Context::noDatabase() const {
    core::Error e = openError_;
    if (e.domain.empty()) e = core::Error{"store", 1, "the store is not open"};
    return e;
}

size_t Context::registeredCount() const {
    size_t n = 0;
    registry_.forEach([&](int64_t, const ObjectRegistry::Ref& w) {
        if (!w.expired()) ++n;
    });
    return n;
}

std::shared_ptr<ManagedObject> Context::makeObject(const EntityDescription& e, int64_t key, bool fromRow) {
    std::shared_ptr<ManagedObject> obj = e.factory ? e.factory() : std::make_shared<ManagedObject>();
    obj->entity_ = &e;
    obj->model_ = model_;
    obj->context_ = weak_from_this();
    obj->storeIdentifier_ = sharedIdentifier_;
    obj->key_ = key;
    if (fromRow) {
        // Stored attributes are about to be read from the row: only transient ones take their defaults.
        obj->values_.resize(e.attributes.size());
        for (const auto& a : e.attributes)
            if (a.transient) obj->values_[size_t(a.index)] = a.defaultValue;
    } else {
        obj->values_.resize(e.attributes.size());
        for (const auto& a : e.attributes)
            if (!a.defaultValue.isNull()) obj->values_[size_t(a.index)] = a.defaultValue;
    }
    obj->relations_.resize(e.relationships.size());
    return obj;
}

std::shared_ptr<ManagedObject> Context::registered(int64_t key) const {
    const auto* ref = registry_.find(key);
    return ref ? ref->lock() : nullptr;
}

std::shared_ptr<ManagedObject> Context::objectForKey(const EntityDescription& e, int64_t key) {
    // A registered object of another entity under this key can only be a fault made from a wrong id (keys
    // are unique across the store's entities); the row's real entity replaces it.
    if (auto obj = registered(key); obj && obj->entity_ == &e) return obj;
    auto obj = makeObject(e, key);
    registry_[key] = obj;
    return obj;
}

void Context::noteChanged(ManagedObject& object) {
    if (object.listed_) return;
    object.listed_ = true;
    pending_.push_back(object.shared_from_this());
}

std::shared_ptr<ManagedObject> Context::insertNewObject(const std::string& entityName) {
    STORYAPP_DCHECK_CALLED_ON(thread_);
    const EntityDescription* e = model_->entityNamed(entityName);
    if (!e) {
        LOG_ERROR("store", "no entity " << entityName << " in model " << model_->name());
        return nullptr;
    }
    static std::atomic<int64_t> offlineKeys{1};
    int64_t key = coordinator_ ? coordinator_->allocateKey() : offlineKeys.fetch_add(1);
    auto obj = makeObject(*e, key);
    obj->fault_ = false;
    obj->inserted_ = true;
    for (auto& r : obj->relations_)
        r.loaded = true;
    registry_[key] = obj;
    obj->listed_ = true;
    pending_.push_back(obj);
    return obj;
}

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
            slot.assignText(t, size_t(sqlite3_value_bytes(v)));
            return;
        }
        break;
    default:
        break;
    }
    slot = decodeColumn(a, row.column(col));
}

void Context::fillFromRow(ManagedObject& obj, const Statement& row, bool keepChanged) {
    const EntityDescription& e = *obj.entity_;
    for (const auto& a : e.attributes) {
        if (a.transient || (keepChanged && obj.isChanged(size_t(a.index)))) continue;
        readColumn(a, row, a.column + 1, obj.values_[size_t(a.index)]);
    }
    int col = int(e.storedColumnCount()) + 1;
    for (const auto* r : e.toOnes()) {
        auto& rel = obj.relations_[size_t(r->index)];
        if (!(keepChanged && rel.changed)) {
            rel.keys.clear();
            if (!row.columnIsNull(col)) rel.keys.push_back(row.columnInteger(col));
            rel.loaded = true;
        }
        ++col;
    }
    obj.fault_ = false;
    obj.missing_ = false;
}

bool Context::loadObject(ManagedObject& obj) {
    obj.fault_ = false;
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
        for (const auto* r : e.toOnes())
            obj.relations_[size_t(r->index)].loaded = true;
    }
    st->reset();
    return !obj.missing_;
}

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
        if (!o || o->entity_ != &e || o->context_.lock().get() != this) continue;
        if (o->relations_[size_t(r->index)].loaded) continue;
        if (o->inserted_) continue; // nothing stored: its first use loads nothing
        if (waiting.emplace(o->key_, o.get()).second) keys.push_back(o->key_);
    }
    if (keys.empty()) return;
    // One statement text for every chunk: a short chunk repeats its first key.
    constexpr size_t kChunk = 128;
    const LinkColumns l = linkColumns(*r);
    std::string marks;
    for (size_t i = 0; i < kChunk; ++i)
        marks += i ? ",?" : "?";
    auto st = db_->prepare("SELECT " + l.owner + ", " + l.member + " FROM " + l.table + " WHERE " + l.owner +
                           " IN (" + marks + ") ORDER BY " + l.owner + ", " + l.order);
    if (!st) return; // each object loads on first use, as before
    std::unordered_map<int64_t, std::vector<int64_t>> found;
    for (size_t at = 0; at < keys.size(); at += kChunk) {
        st->reset();
        for (size_t i = 0; i < kChunk; ++i)
            st->bindInteger(int(i) + 1, keys[at + (at + i < keys.size() ? i : 0)]);
        int rc;
        while ((rc = st->step()) == SQLITE_ROW)
            found[st->columnInteger(0)].push_back(st->columnInteger(1));
        st->reset();
        if (rc != SQLITE_DONE) return; // what was not set loads on first use
    }
    for (int64_t key : keys) {
        ManagedObject& o = *waiting[key];
        auto it = found.find(key);
        o.setLoadedRelation(*r, it == found.end() ? std::vector<int64_t>{} : std::move(it->second));
    }
}

core::Result<std::vector<std::shared_ptr<ManagedObject>>> Context::execute(const FetchRequest& request) {
    STORYAPP_DCHECK_CALLED_ON(thread_);
    const EntityDescription* e = model_->entityNamed(request.entityName);
    if (!e) return core::Error{"store", 1, "no entity " + request.entityName};
    if (!db_) return noDatabase();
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
        if (!a || a->transient) return core::Error{"store", 1, "cannot sort " + e->name + " by " + sd.key};
        std::string expr = "t0." + q(a->name);
        if (sd.comparison == Comparison::CaseInsensitive && a->type == AttributeType::String)
            expr = "store_fold(" + expr + ")";
        if (sd.comparison == Comparison::LocalizedStandard && a->type == AttributeType::String)
            expr += " COLLATE LOCALIZED";
        order += expr + (sd.ascending ? " ASC, " : " DESC, ");
    }
    order += "t0.Z_PK ASC";
    std::string sql = "SELECT " + selectColumns(*e) + " FROM " + q(e->tableName()) + " t0 WHERE " + where +
                      " ORDER BY " + order;
    if (!pendingHere && (request.fetchLimit || request.fetchOffset)) {
        sql += " LIMIT ? OFFSET ?";
        const int64_t limit = request.fetchLimit ? int64_t(request.fetchLimit) : -1;
        const int64_t offset = int64_t(request.fetchOffset);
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
    if (rc != SQLITE_DONE) {
        auto err = db_->lastError("fetch " + e->name);
        st->reset();
        return err;
    }
    st->reset();
    if (!pendingHere) return results;

    // Pending changes take part: drop what was deleted or no longer matches, add what now matches, and
    // order everything in memory by the same rules as the SQL.
    std::unordered_set<int64_t> seen;
    std::vector<std::shared_ptr<ManagedObject>> merged;
    for (auto& o : results) {
        seen.insert(o->key_);
        if (o->deleted_) continue;
        if (o->updated_ && request.predicate && !request.predicate->evaluate(*o)) continue;
        merged.push_back(std::move(o));
    }
    std::vector<std::shared_ptr<ManagedObject>> candidates;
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
            if (c != 0) return sd.ascending ? c < 0 : c > 0;
        }
        return a->key_ < b->key_;
    });
    size_t begin = std::min(request.fetchOffset, merged.size());
    size_t end = request.fetchLimit ? std::min(merged.size(), begin + request.fetchLimit) : merged.size();
    return std::vector<std::shared_ptr<ManagedObject>>(merged.begin() + long(begin),
                                                       merged.begin() + long(end));
}

core::Result<size_t> Context::count(const FetchRequest& request) {
    STORYAPP_DCHECK_CALLED_ON(thread_);
    const EntityDescription* e = model_->entityNamed(request.entityName);
    if (!e) return core::Error{"store", 1, "no entity " + request.entityName};
    if (!db_) return noDatabase();
    bool pendingHere = false;
    if (request.includesPendingChanges)
        for (const auto& o : pending_)
            if (o->entity_ == e) pendingHere = true;
    if (pendingHere || request.fetchLimit || request.fetchOffset) {
        auto all = execute(request);
        if (!all) return all.error();
        return all.value().size();
    }
    std::vector<Value> binds;
    auto whereSql = whereClause(request, *e, binds);
    if (!whereSql) return whereSql.error();
    const std::string& where = whereSql.value();
    core::Error error;
    auto st = db_->prepare("SELECT count(*) FROM " + q(e->tableName()) + " t0 WHERE " + where, &error);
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

std::shared_ptr<ManagedObject> Context::objectWithID(const ObjectID& id) {
    STORYAPP_DCHECK_CALLED_ON(thread_);
    if (!id.valid() || id.storeIdentifier != storeIdentifier_) return nullptr;
    const EntityDescription* e = model_->entityNamed(id.entity);
    if (!e) return nullptr;
    auto obj = objectForKey(*e, id.key);
    if (obj->entity_ != e) return nullptr; // the key belongs to another entity's row
    return obj;
}

core::Result<std::shared_ptr<ManagedObject>> Context::existingObjectWithID(const ObjectID& id) {
    STORYAPP_DCHECK_CALLED_ON(thread_);
    auto obj = objectWithID(id);
    if (obj) obj->fireFault();
    if (!obj || obj->missing_ || obj->deleted_)
        return core::Error{"store", kNoObjectError, "no object " + id.uri()};
    return obj;
}

void Context::deleteObject(const std::shared_ptr<ManagedObject>& object) {
    STORYAPP_DCHECK_CALLED_ON(thread_);
    if (!object || object->context_.lock().get() != this) return;
    if (object->deleted_) return;
    object->fireFault();
    object->deleted_ = true;
    noteChanged(*object);
    for (const auto& r : object->entity_->relationships) {
        if (r.deleteRule == DeleteRule::Deny || r.deleteRule == DeleteRule::NoAction) continue;
        auto keys = object->relation(r).keys;
        for (int64_t k : keys) {
            auto target = objectForKey(*r.destination, k);
            if (target->deleted_) continue;
            if (r.deleteRule == DeleteRule::Cascade) {
                deleteObject(target);
            } else if (r.inverse) {
                if (r.inverse->toMany) {
                    primitiveRemove(*target, *r.inverse, object->key_);
                } else {
                    auto& back = target->relation(*r.inverse);
                    if (!back.keys.empty() && back.keys.front() == object->key_)
                        primitiveSetOne(*target, *r.inverse, 0);
                }
            }
        }
    }
}

bool Context::storedRelationContains(ManagedObject& a, const RelationshipDescription& r, int64_t key) {
    if (!db_ || a.inserted_) return false;
    const LinkColumns l = linkColumns(r);
    const std::string sql =
        "SELECT 1 FROM " + l.table + " WHERE " + l.owner + " = ?1 AND " + l.member + " = ?2";
    auto st = db_->prepare(sql);
    if (!st) return false;
    st->reset();
    st->bindInteger(1, a.key_);
    st->bindInteger(2, key);
    const bool found = st->step() == SQLITE_ROW;
    st->reset();
    return found;
}

bool Context::relationContains(ManagedObject& a, const RelationshipDescription& r, int64_t key) {
    const auto& rel = a.relations_[size_t(r.index)];
    if (rel.loaded) return std::find(rel.keys.begin(), rel.keys.end(), key) != rel.keys.end();
    if (std::find(rel.added.begin(), rel.added.end(), key) != rel.added.end()) return true;
    if (std::find(rel.removed.begin(), rel.removed.end(), key) != rel.removed.end()) return false;
    return storedRelationContains(a, r, key);
}

// To-many changes are recorded twice: in the loaded content (when loaded) and as a change against what is
// stored (always), which the save writes.
void Context::primitiveAdd(ManagedObject& a, const RelationshipDescription& r, int64_t key) {
    if (relationContains(a, r, key)) return;
    auto& rel = a.relations_[size_t(r.index)];
    if (rel.loaded) rel.keys.push_back(key);
    rel.added.push_back(key); // a stored key taken out before is written again at the end
    rel.changed = true;
    a.markUpdated();
}

void Context::primitiveRemove(ManagedObject& a, const RelationshipDescription& r, int64_t key) {
    if (!relationContains(a, r, key)) return;
    auto& rel = a.relations_[size_t(r.index)];
    if (rel.loaded) rel.keys.erase(std::find(rel.keys.begin(), rel.keys.end(), key));
    auto it = std::find(rel.added.begin(), rel.added.end(), key);
    if (it != rel.added.end())
        rel.added.erase(it); // never stored here (or taken out before): nothing more to undo
    else
        rel.removed.push_back(key);
    rel.changed = true;
    a.markUpdated();
}

void Context::primitiveSetOne(ManagedObject& a, const RelationshipDescription& r, int64_t key) {
    auto& rel = a.relation(r);
    std::vector<int64_t> keys;
    if (key) keys.push_back(key);
    if (rel.keys == keys) return;
    rel.keys = std::move(keys);
    rel.changed = true;
    a.markUpdated();
}

void Context::setToOne(ManagedObject& a, const RelationshipDescription& r,
                       const std::shared_ptr<ManagedObject>& b) {
    int64_t bkey = b ? b->key_ : 0;
    auto& rel = a.relation(r);
    int64_t old = rel.keys.empty() ? 0 : rel.keys.front();
    if (old == bkey) return;
    if (old && r.inverse) {
        auto o = objectForKey(*r.destination, old);
        if (r.inverse->toMany)
            primitiveRemove(*o, *r.inverse, a.key_);
        else
            primitiveSetOne(*o, *r.inverse, 0);
    }
    primitiveSetOne(a, r, bkey);
    if (b && r.inverse) {
        if (r.inverse->toMany) {
            primitiveAdd(*b, *r.inverse, a.key_);
        } else {
            auto& back = b->relation(*r.inverse);
            int64_t partner = back.keys.empty() ? 0 : back.keys.front();
            if (partner && partner != a.key_) primitiveSetOne(*objectForKey(*a.entity_, partner), r, 0);
            primitiveSetOne(*b, *r.inverse, a.key_);
        }
    }
}

void Context::addToMany(ManagedObject& a, const RelationshipDescription& r,
                        const std::shared_ptr<ManagedObject>& b) {
    if (r.inverse && !r.inverse->toMany) {
        setToOne(*b, *r.inverse, a.shared_from_this());
        return;
    }
    primitiveAdd(a, r, b->key_);
    if (r.inverse) primitiveAdd(*b, *r.inverse, a.key_);
}

void Context::removeToMany(ManagedObject& a, const RelationshipDescription& r,
                           const std::shared_ptr<ManagedObject>& b) {
    if (r.inverse && !r.inverse->toMany) {
        auto& back = b->relation(*r.inverse);
        if (!back.keys.empty() && back.keys.front() == a.key_)
            setToOne(*b, *r.inverse, nullptr);
        else
            primitiveRemove(a, r, b->key_);
        return;
    }
    primitiveRemove(a, r, b->key_);
    if (r.inverse) primitiveRemove(*b, *r.inverse, a.key_);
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

void Context::reset() {
    STORYAPP_DCHECK_CALLED_ON(thread_);
    registry_.forEach([](int64_t, const ObjectRegistry::Ref& w) {
        if (auto o = w.lock()) o->context_.reset();
    });
    registry_.clear();
    for (auto& o : pending_)
        o->listed_ = false;
    pending_.clear();
}

void Context::mergeChanges(const ChangeSet& changes) {
    STORYAPP_DCHECK_CALLED_ON(thread_);
    if (changes.storeIdentifier != storeIdentifier_) return;
    bool unlisted = false;
    for (const auto& id : changes.deleted) {
        auto obj = registered(id.key);
        if (!obj) continue;
        if (obj->listed_) {
            obj->listed_ = false; // taken out of the list below, in one pass
            unlisted = true;
        }
        registry_.erase(id.key);
        obj->missing_ = true;
        obj->fault_ = false;
        obj->context_.reset();
    }
    if (unlisted) std::erase_if(pending_, [](const auto& o) { return !o->listed_; });
    for (const auto& id : changes.updated) {
        auto obj = registered(id.key);
        if (!obj || obj->fault_ || !db_) continue;
        const EntityDescription& e = *obj->entity_;
        auto st = db_->prepare("SELECT " + selectColumns(e) + " FROM " + q(e.tableName()) +
                               " t0 WHERE t0.Z_PK = ?");
        if (!st) continue;
        st->bindAll({id.key});
        if (st->step() == SQLITE_ROW) {
            fillFromRow(*obj, *st, true);
        } else {
            obj->missing_ = true;
        }
        st->reset();
        for (const auto& r : e.relationships) {
            auto& rel = obj->relations_[size_t(r.index)];
            if (r.toMany && !rel.changed) {
                rel.loaded = false;
                rel.keys.clear();
                rel.clearChanges();
            }
        }
    }
    if (didMerge_) {
        auto handler = didMerge_;
        handler(changes);
    }
}

} // namespace store
