// Deleting objects and changing relationships: both sides of a relationship change together, and to-many
// changes are kept against what is stored for the save to write.
#include "platform/store/Context.h"

#include <algorithm>

#include "platform/store/Context+Sql.h"

namespace store {

using context_sql::linkColumns;
using context_sql::LinkColumns;

// Marks the object deleted and then follows its relations, deleting cascade targets and taking
// this object out of the other targets' inverse sides. Null, an object of another context and one
// already deleted are ignored.
void Context::deleteObject(const std::shared_ptr<ManagedObject>& object) {
    STORYAPP_DCHECK_CALLED_ON(thread_);
    if (!object || object->context_.lock().get() != this) return;
    if (object->deleted_) return;
    object->fireFault();
    // Set before any relation is followed: in a cascade that leads back here, the nested call
    // finds the flag and returns instead of recursing without end.
    object->deleted_ = true;
    noteChanged(*object);
    for (const auto& r : object->entity_->relationships) {
        if (r.deleteRule == DeleteRule::Deny || r.deleteRule == DeleteRule::NoAction) continue;
        // A copy, since the nested calls can change this relation's keys during the loop.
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
                    // The target's to-one is cleared only while it still points here; key 0 stands
                    // for no target.
                    if (!back.keys.empty() && back.keys.front() == object->key_)
                        primitiveSetOne(*target, *r.inverse, 0);
                }
            }
        }
    }
}

// Asks the link table about a single pair, which avoids loading the whole relation. It sees stored
// links only, not unsaved changes.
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
    // Added must be tested before removed, because a key can be in both. Stored key 7 taken out
    // gives removed {7}; put back, added {7} and removed {7}, and it counts as present. Taken out
    // again, it leaves added and the remaining removed entry makes it absent.
    if (std::find(rel.added.begin(), rel.added.end(), key) != rel.added.end()) return true;
    if (std::find(rel.removed.begin(), rel.removed.end(), key) != rel.removed.end()) return false;
    return storedRelationContains(a, r, key);
}

// To-many changes are recorded twice: in the loaded content (when loaded) and as a change against what is
// stored (always), which the save writes.
void Context::primitiveAdd(ManagedObject& a, const RelationshipDescription& r, int64_t key) {
    // Adding a present key changes nothing and does not mark the object updated.
    if (relationContains(a, r, key)) return;
    auto& rel = a.relations_[size_t(r.index)];
    if (rel.loaded) rel.keys.push_back(key);
    rel.added.push_back(key); // a stored key taken out before is written again at the end
    rel.changed = true;
    a.markUpdated();
}

// Changes one side only, as primitiveAdd does; the caller sees to the inverse.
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

// Replaces the target on this side alone, with key 0 clearing it. Setting the same target again
// does not mark the object updated.
void Context::primitiveSetOne(ManagedObject& a, const RelationshipDescription& r, int64_t key) {
    auto& rel = a.relation(r);
    std::vector<int64_t> keys;
    if (key) keys.push_back(key);
    if (rel.keys == keys) return;
    rel.keys = std::move(keys);
    rel.changed = true;
    a.markUpdated();
}

// Works in three steps: release the old target's inverse, set this side, then enter this object in
// the new target's inverse. A null target stops after the second step.
void Context::setToOne(ManagedObject& a, const RelationshipDescription& r,
                       const std::shared_ptr<ManagedObject>& b) {
    int64_t bkey = b ? b->key_ : 0;
    auto& rel = a.relation(r);
    int64_t old = rel.keys.empty() ? 0 : rel.keys.front();
    // Without a change neither side is touched.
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
            // In a one-to-one relation the new target may already have a partner, which must let
            // go. With a1-b1 and a2-b2, setting a1 to b2 clears b1, points a1 at b2, clears a2 and
            // points b2 at a1.
            if (partner && partner != a.key_) primitiveSetOne(*objectForKey(*a.entity_, partner), r, 0);
            primitiveSetOne(*b, *r.inverse, a.key_);
        }
    }
}

void Context::addToMany(ManagedObject& a, const RelationshipDescription& r,
                        const std::shared_ptr<ManagedObject>& b) {
    // When the other side is to-one, the change is made from there, so that b first leaves its
    // previous owner. setToOne then adds b's key to this relation itself.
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
        // Clearing b's to-one also removes b from this relation. If b points elsewhere, only the
        // entry here is dropped and b's link to its other owner stays.
        if (!back.keys.empty() && back.keys.front() == a.key_)
            setToOne(*b, *r.inverse, nullptr);
        else
            primitiveRemove(a, r, b->key_);
        return;
    }
    // Many-to-many: each side holds its own list, so both are changed.
    primitiveRemove(a, r, b->key_);
    if (r.inverse) primitiveRemove(*b, *r.inverse, a.key_);
}

} // namespace store
