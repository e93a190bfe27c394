#pragma once
// One row of an entity as seen by one context. A context holds at most one ManagedObject per row (identity
// per context); other threads reach the same row through its ObjectID.
//
// An object may be a fault: its values load from the database on first read. Relationships load on first
// access. Changing a relationship also changes its inverse on the objects at the other end, in memory,
// so both sides agree before the save.
//
// Entity classes of the app derive from ManagedObject (declared with EntityDescription::objectClass<T>())
// and add typed accessors over value()/setValue().
//
// Thread contract: an object is used only on its context's thread. Reading an unknown name logs an error
// and answers null; setting one logs and changes nothing. An object whose context is gone (reset, or the
// context destroyed) keeps the values it had loaded and changes nothing.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/store/Model.h"
#include "platform/store/ObjectID.h"
#include "platform/store/Value.h"

namespace store {

class Context;

class ManagedObject : public std::enable_shared_from_this<ManagedObject> {
public:
    ManagedObject() = default;
    virtual ~ManagedObject() = default;
    ManagedObject(const ManagedObject&) = delete;
    ManagedObject& operator=(const ManagedObject&) = delete;

    const EntityDescription& entity() const { return *entity_; }
    ObjectID objectID() const {
        return ObjectID{storeIdentifier_ ? *storeIdentifier_ : std::string(), entity_->name, key_};
    }
    // The row's key, unique among all rows of the store.
    int64_t key() const { return key_; }
    std::shared_ptr<Context> managedObjectContext() const { return context_.lock(); }

    bool isInserted() const { return inserted_; }
    bool isUpdated() const { return updated_; }
    bool isDeleted() const { return deleted_; }
    bool isFault() const { return fault_; }
    bool hasChanges() const { return inserted_ || updated_ || deleted_; }
    // The row is gone from the store (deleted elsewhere, or the id named nothing).
    bool isMissing() const { return missing_; }

    // Attributes (stored and transient).
    // Keys are views: a literal name costs no string.
    Value value(std::string_view key);
    void setValue(std::string_view key, Value value);
    // The attribute's value in place, for a caller that compares before it sets (a copy of a text or a
    // JSON value costs allocations): valid until the object next changes or reloads. A null value for an
    // unknown name (logged).
    const Value& primitiveValue(std::string_view key);
    int64_t integer(const std::string& key, int64_t fallback = 0) { return value(key).toInteger(fallback); }
    double real(const std::string& key, double fallback = 0) { return value(key).toDouble(fallback); }
    bool boolean(const std::string& key, bool fallback = false) { return value(key).toBool(fallback); }
    std::string string(const std::string& key, const std::string& fallback = {}) {
        return value(key).toString(fallback);
    }
    std::optional<core::TimePoint> date(const std::string& key);
    Bytes bytes(const std::string& key) { return value(key).toBytes(); }
    core::Json json(const std::string& key) { return value(key).toJson(); }
    // Names of the stored attributes changed since the last save (or fetch).
    std::vector<std::string> changedKeys() const;

    // To-one relationships.
    std::shared_ptr<ManagedObject> object(const std::string& relationship);
    void setObject(const std::string& relationship, const std::shared_ptr<ManagedObject>& target);
    // To-many relationships (ordered ones in their order, others in key order). Deleted objects are left
    // out.
    std::vector<std::shared_ptr<ManagedObject>> objects(const std::string& relationship);
    size_t count(const std::string& relationship);
    bool containsObject(const std::string& relationship, const std::shared_ptr<ManagedObject>& target);
    void addObject(const std::string& relationship, const std::shared_ptr<ManagedObject>& target);
    void removeObject(const std::string& relationship, const std::shared_ptr<ManagedObject>& target);
    // Replaces the whole content (in the given order for an ordered relationship).
    void setObjects(const std::string& relationship,
                    const std::vector<std::shared_ptr<ManagedObject>>& targets);

    template <typename T> std::shared_ptr<T> objectAs(const std::string& relationship) {
        return std::dynamic_pointer_cast<T>(object(relationship));
    }

    // The keys of the related rows (fires the relationship's fault). For predicates and the context.
    std::vector<int64_t> relatedKeys(const RelationshipDescription& relationship);

private:
    friend class Context;
    // A relationship's content. A to-many need not be loaded to change it or to ask whether it holds an
    // object: the changes since the last save are kept apart (added, removed) and written as such, so one
    // change costs the same however many objects the relationship holds.
    struct Relation {
        bool loaded = false;
        bool changed = false;
        bool rewrite = false;         // the order changed: the whole content is written again (needs loaded)
        std::vector<int64_t> keys;    // when loaded: the content in order; to-one: zero or one key
        std::vector<int64_t> added;   // to-many: keys to store after the stored ones, in order
        std::vector<int64_t> removed; // to-many: stored keys to take out
        void clearChanges() {
            changed = rewrite = false;
            added.clear();
            removed.clear();
        }
    };

    void fireFault();
    const AttributeDescription* attributeOrLog(std::string_view key) const {
        const AttributeDescription* a = entity_->attributeNamed(key);
        if (!a) logNoAttribute(key);
        return a;
    }
    void logNoAttribute(std::string_view key) const;
    const RelationshipDescription* relationshipOrLog(const std::string& key, bool toMany) const;
    Relation& relation(const RelationshipDescription& r); // loaded
    // Takes `stored` as the to-many's content in the file, with this object's unsaved changes on top.
    void setLoadedRelation(const RelationshipDescription& r, std::vector<int64_t> stored);
    void markUpdated();

    const EntityDescription* entity_ = nullptr;
    // Keeps entity_ valid for the object's whole life: an object may outlive its context and the store
    // (a background operation still holding one while the store is closed).
    std::shared_ptr<const Model> model_;
    std::weak_ptr<Context> context_;
    std::shared_ptr<const std::string> storeIdentifier_;
    int64_t key_ = 0;
    std::vector<Value> values_;
    // Attributes changed since the last save, by index: the first 64 as bits in place (no allocation per
    // object), any further ones in a vector that stays empty until one of them changes.
    uint64_t changedBits_ = 0;
    std::vector<bool> changedMore_;
    bool isChanged(size_t index) const {
        if (index < 64) return (changedBits_ >> index) & 1u;
        return index - 64 < changedMore_.size() && changedMore_[index - 64];
    }
    void setChanged(size_t index) {
        if (index < 64)
            changedBits_ |= uint64_t(1) << index;
        else
            setChangedBeyond64(index);
    }
    void setChangedBeyond64(size_t index);
    void clearChanged() {
        changedBits_ = 0;
        changedMore_.clear();
    }
    std::vector<Relation> relations_;
    bool fault_ = true;
    bool inserted_ = false;
    bool updated_ = false;
    bool deleted_ = false;
    bool missing_ = false;
    bool listed_ = false; // in the context's list of pending objects
};

} // namespace store
