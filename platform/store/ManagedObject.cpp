/*
 * Holds one row's values and relationships in memory and leaves to the Context whatever needs the
 * database or another object. Attribute calls look up the name, load the row if it is still a
 * fault, and work on the slot of values_ at the attribute's index; a real change is flagged and
 * reported to the context through markUpdated(). Relationship reads go through relation(), which
 * loads on first use. Relationship writes are checked here and then handed to the context. Once
 * the context is gone, reads use what is in memory, and relationship writes do nothing.
 */
#include "platform/store/ManagedObject.h"

#include <algorithm>
#include <unordered_set>

#include "platform/core/Log.h"
#include "platform/store/Context.h"

namespace store {

void ManagedObject::logNoAttribute(std::string_view key) const {
    LOG_ERROR("store", "entity " << entity_->name << " has no attribute " << key);
}

// Reached from setChanged() for indexes of 64 and up only. With 70 attributes the vector gets 6
// flags, and index 69 sets flag 5.
void ManagedObject::setChangedBeyond64(size_t index) {
    if (changedMore_.empty()) changedMore_.assign(entity_->attributes.size() - 64, false);
    changedMore_[index - 64] = true;
}

// A name of the other kind is treated like an unknown one, so callers may rely on a non-null
// result having the asked-for kind.
const RelationshipDescription* ManagedObject::relationshipOrLog(const std::string& key, bool toMany) const {
    const RelationshipDescription* r = entity_->relationshipNamed(key);
    if (!r || r->toMany != toMany) {
        LOG_ERROR("store", "entity " << entity_->name << " has no " << (toMany ? "to-many" : "to-one")
                                     << " relationship " << key);
        return nullptr;
    }
    return r;
}

void ManagedObject::fireFault() {
    if (!fault_) return;
    if (auto ctx = context_.lock()) {
        ctx->loadObject(*this);
    } else {
        // With no context nothing can be loaded any more: the values stay as they are, and later
        // reads skip this path.
        fault_ = false;
    }
}

Value ManagedObject::value(std::string_view key) {
    const AttributeDescription* a = attributeOrLog(key);
    if (!a) return {};
    // A transient attribute is not stored, so reading it needs no load.
    if (!a->transient) fireFault();
    return values_[size_t(a->index)];
}

const Value& ManagedObject::primitiveValue(std::string_view key) {
    static const Value* const kNull = new Value(); // reached until exit
    const AttributeDescription* a = attributeOrLog(key);
    if (!a) return *kNull;
    if (!a->transient) fireFault();
    return values_[size_t(a->index)];
}

std::optional<core::TimePoint> ManagedObject::date(const std::string& key) {
    Value v = value(key);
    // A null or non-numeric value gives no date, rather than a date at time zero.
    if (!v.isNumber()) return std::nullopt;
    return v.toDouble();
}

void ManagedObject::setValue(std::string_view key, Value v) {
    const AttributeDescription* a = attributeOrLog(key);
    if (!a) return;
    // Coercion runs only when the value does not fit as it stands. A value it turns into null is
    // logged and then still stored as null.
    if (!a->holdsAsIs(v)) {
        a->coerceInPlace(v);
        if (v.isNull()) LOG_ERROR("store", "a value of the wrong kind for " << entity_->name << "." << key);
    }
    auto& slot = values_[size_t(a->index)];
    // Returns before any flag is set, so a transient change alone never makes the object pending.
    if (a->transient) {
        slot = std::move(v);
        return;
    }
    // An inserted object has no stored row to load. For others the load must come first, because
    // the comparison below needs the stored value. Without a context the slot is set but no change
    // is recorded.
    if (!inserted_) {
        fireFault();
        if (!context_.lock()) {
            slot = std::move(v);
            return;
        }
    }
    // Setting an equal value leaves the object unchanged and gives the save nothing to write.
    if (slot == v) return;
    if (const int64_t* i = v.integerIf())
        slot.assignInteger(*i); // most attributes are numbers: no move of the whole variant
    else
        slot = std::move(v);
    setChanged(size_t(a->index));
    if (!hasChanges()) markUpdated(); // an object already pending stays as it is
}

// Names come in the order of the entity's attributes.
std::vector<std::string> ManagedObject::changedKeys() const {
    std::vector<std::string> out;
    for (const auto& a : entity_->attributes)
        if (isChanged(size_t(a.index))) out.push_back(a.name);
    return out;
}

void ManagedObject::markUpdated() {
    if (inserted_ || updated_ || deleted_) return; // already pending
    auto ctx = context_.lock();
    if (!ctx) return;
    fireFault(); // a pending object holds its values (merges keep its changes over them)
    // Set before the context is told, so a further call on this object returns at the first check.
    updated_ = true;
    ctx->noteChanged(*this);
}

// A relationship stored in a column arrives with the row, so firing the fault is enough; others
// are queried through the context. With the context gone, the keys at hand are taken as the
// content. The reference is held across the load, so relations_ must not be resized meanwhile.
ManagedObject::Relation& ManagedObject::relation(const RelationshipDescription& r) {
    Relation& rel = relations_[size_t(r.index)];
    if (rel.loaded) return rel;
    if (r.storedInColumn()) {
        fireFault();
    } else if (auto ctx = context_.lock()) {
        setLoadedRelation(r, ctx->loadRelation(*this, r));
        return rel;
    }
    rel.loaded = true;
    return rel;
}

// With stored keys 1, 2, 3, removed 2 and added 3 and 5, the result is 1, 3, 5: key 3 is already
// present and not repeated. Removals go first, so a key in both lists ends up at the end. Both
// lists are kept, as they are still to be saved.
void ManagedObject::setLoadedRelation(const RelationshipDescription& r, std::vector<int64_t> stored) {
    Relation& rel = relations_[size_t(r.index)];
    rel.keys = std::move(stored);
    // Changes made before the load apply on top of what is stored.
    if (!rel.removed.empty()) {
        std::unordered_set<int64_t> gone(rel.removed.begin(), rel.removed.end());
        std::erase_if(rel.keys, [&](int64_t k) { return gone.count(k) != 0; });
    }
    if (!rel.added.empty()) {
        std::unordered_set<int64_t> present(rel.keys.begin(), rel.keys.end());
        for (int64_t k : rel.added)
            if (present.insert(k).second) rel.keys.push_back(k);
    }
    rel.loaded = true;
}

// Returns a copy, which stays valid if the relationship changes afterwards. Unlike objects(), it
// does not check for deleted rows.
std::vector<int64_t> ManagedObject::relatedKeys(const RelationshipDescription& r) {
    return relation(r).keys;
}

std::shared_ptr<ManagedObject> ManagedObject::object(const std::string& key) {
    const RelationshipDescription* r = relationshipOrLog(key, false);
    if (!r) return nullptr;
    Relation& rel = relation(*r);
    auto ctx = context_.lock();
    if (rel.keys.empty() || !ctx) return nullptr;
    return ctx->objectForKey(*r->destination, rel.keys.front());
}

void ManagedObject::setObject(const std::string& key, const std::shared_ptr<ManagedObject>& target) {
    const RelationshipDescription* r = relationshipOrLog(key, false);
    auto ctx = context_.lock();
    if (!r || !ctx) return;
    // Entities are compared by address, so both objects must share one model's descriptions. A
    // null target skips this check and is passed on to setToOne().
    if (target && (&target->entity() != r->destination || target->context_.lock() != ctx)) {
        LOG_ERROR("store", "cannot relate " << entity_->name << "." << key
                                            << " to an object of another entity or context");
        return;
    }
    ctx->setToOne(*this, *r, target);
}

std::vector<std::shared_ptr<ManagedObject>> ManagedObject::objects(const std::string& key) {
    std::vector<std::shared_ptr<ManagedObject>> out;
    const RelationshipDescription* r = relationshipOrLog(key, true);
    if (!r) return out;
    // A copy, so that calls into the context during the loop cannot change the list being walked.
    auto keys = relation(*r).keys;
    auto ctx = context_.lock();
    if (!ctx) return out;
    out.reserve(keys.size());
    for (int64_t k : keys) {
        auto o = ctx->objectForKey(*r->destination, k);
        if (o && !o->deleted_ && !o->missing_) out.push_back(std::move(o));
    }
    return out;
}

// Builds the whole list to leave out deleted and missing objects, so its cost grows with the
// relationship.
size_t ManagedObject::count(const std::string& key) {
    return objects(key).size();
}

bool ManagedObject::containsObject(const std::string& key, const std::shared_ptr<ManagedObject>& target) {
    const RelationshipDescription* r = relationshipOrLog(key, true);
    if (!r || !target || target->deleted_) return false;
    // The context can answer without the whole relationship being loaded; the search below serves
    // objects whose context is gone.
    if (auto ctx = context_.lock()) return ctx->relationContains(*this, *r, target->key_);
    const auto& keys = relation(*r).keys;
    return std::find(keys.begin(), keys.end(), target->key_) != keys.end();
}

void ManagedObject::addObject(const std::string& key, const std::shared_ptr<ManagedObject>& target) {
    const RelationshipDescription* r = relationshipOrLog(key, true);
    auto ctx = context_.lock();
    if (!r || !ctx || !target) return;
    if (&target->entity() != r->destination || target->context_.lock() != ctx) {
        LOG_ERROR("store", "cannot add to " << entity_->name << "." << key
                                            << " an object of another entity or context");
        return;
    }
    ctx->addToMany(*this, *r, target);
}

void ManagedObject::removeObject(const std::string& key, const std::shared_ptr<ManagedObject>& target) {
    const RelationshipDescription* r = relationshipOrLog(key, true);
    auto ctx = context_.lock();
    // An object of another context is ignored without a log, as is a null one.
    if (!r || !ctx || !target || target->context_.lock() != ctx) return;
    ctx->removeToMany(*this, *r, target);
}

void ManagedObject::setObjects(const std::string& key,
                               const std::vector<std::shared_ptr<ManagedObject>>& targets) {
    const RelationshipDescription* r = relationshipOrLog(key, true);
    auto ctx = context_.lock();
    if (!r || !ctx) return;
    // All targets are checked before anything changes, so one bad entry leaves the relationship as
    // it was. Repeats keep their first place: A, B, A becomes A, B.
    std::vector<int64_t> wanted;
    for (const auto& t : targets) {
        if (!t || &t->entity() != r->destination || t->context_.lock() != ctx) {
            LOG_ERROR("store",
                      "cannot put into " << entity_->name << "." << key << " a null or foreign object");
            return;
        }
        if (std::find(wanted.begin(), wanted.end(), t->key_) == wanted.end()) wanted.push_back(t->key_);
    }
    // Copied because removeToMany() may edit the relationship's own keys during the loop.
    auto current = relation(*r).keys;
    for (int64_t k : current)
        if (std::find(wanted.begin(), wanted.end(), k) == wanted.end())
            ctx->removeToMany(*this, *r, ctx->objectForKey(*r->destination, k));
    for (const auto& t : targets)
        ctx->addToMany(*this, *r, t);
    // Adding and removing settle which keys are held, not their order. Going from 1, 2 to 2, 1
    // changes no membership, so the new order is written here, and rewrite asks the save to store
    // the whole content again.
    Relation& rel = relation(*r);
    if (r->ordered && rel.keys != wanted) {
        rel.keys = wanted;
        rel.changed = true;
        rel.rewrite = true;
        markUpdated();
    }
}

} // namespace store
