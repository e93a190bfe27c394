#pragma once
// The data model: entities with typed attributes and relationships, declared in C++ by the code that owns
// the entities. A model is built once (before a store opens it) and is then immutable and shared by every
// thread.
//
//   auto model = std::make_shared<store::Model>("CDLocalStorys");
//   model->entity("CDStory")
//       .attribute("storyID", store::AttributeType::Integer64)
//       .attribute("name", store::AttributeType::String)
//       .transient("stampDic", store::AttributeType::Transformable)
//       .toMany("folders", "CDFolder", "storys", store::DeleteRule::Nullify)
//       .index("storyID");
//   model->entity("CDFolder").toMany("storys", "CDStory", "folders", store::DeleteRule::Nullify);
//
// Names of entities, attributes and relationships become SQL identifiers, so they must be plain
// identifiers ([A-Za-z_][A-Za-z0-9_]*); finalize() checks this and the relationship inverses.
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/Error.h"
#include "platform/store/Value.h"

namespace store {

class ManagedObject;

enum class AttributeType {
    Integer16,
    Integer32,
    Integer64,
    Double,
    Float,
    Boolean,
    String,
    Date,
    Binary,
    Transformable
};

enum class DeleteRule { Nullify, Cascade, Deny, NoAction };

struct AttributeDescription {
    std::string name;
    AttributeType type = AttributeType::String;
    bool transient = false;
    Value defaultValue;
    int index = 0;   // position in a managed object's value array
    int column = -1; // position among the stored columns; -1 for transient attributes

    // Brings a value to this attribute's type: integers wrap to their width, booleans become 0/1,
    // floats lose precision as a 32-bit float would. A value of an unusable kind becomes null.
    Value coerce(Value v) const;
    // Whether coerce() would hand `v` back unchanged (null, or already of this type's kind), so a
    // caller may skip it and keep the value where it is.
    bool holdsAsIs(const Value& v) const {
        switch (type) {
        case AttributeType::Integer64:
            return v.isNull() || v.isInteger();
        case AttributeType::Double:
            return v.isNull() || v.isReal();
        case AttributeType::String:
            return v.isNull() || v.isString();
        case AttributeType::Binary:
            return v.isNull() || v.isBytes();
        case AttributeType::Transformable:
            return v.isNull() || v.isJson();
        default:
            return v.isNull();
        }
    }
    // `v = coerce(std::move(v))` without the temporaries for the common case of an integer given to an
    // integer or boolean attribute: it is wrapped where it is.
    void coerceInPlace(Value& v) const {
        if (holdsAsIs(v)) return;
        if (const int64_t* i = v.integerIf()) {
            switch (type) {
            case AttributeType::Integer16:
                v.assignInteger(int64_t(static_cast<int16_t>(static_cast<uint64_t>(*i))));
                return;
            case AttributeType::Integer32:
                v.assignInteger(int64_t(static_cast<int32_t>(static_cast<uint64_t>(*i))));
                return;
            case AttributeType::Boolean:
                v.assignInteger(*i != 0 ? 1 : 0);
                return;
            default:
                break;
            }
        }
        v = coerce(std::move(v));
    }
};

struct EntityDescription;

struct RelationshipDescription {
    std::string name;
    std::string destinationName;
    std::string inverseName; // empty: no inverse
    bool toMany = false;
    bool ordered = false;
    DeleteRule deleteRule = DeleteRule::Nullify;

    // Filled by Model::finalize().
    const EntityDescription* destination = nullptr;
    const RelationshipDescription* inverse = nullptr;
    int index = 0; // position in a managed object's relationship array
    // How the relationship is stored:
    //  - a to-one keeps the destination's key in a column of its own table (column "Z_<name>");
    //  - a to-many whose inverse is a to-one is read through that column;
    //  - any other to-many lives in a join table shared with its inverse; only the side that owns the
    //    table (ownsJoinTable) writes it.
    std::string joinTable;
    bool ownsJoinTable = false;
    bool storedInColumn() const { return !toMany; }
    bool storedByInverseColumn() const { return toMany && inverse && !inverse->toMany; }
    bool storedInJoinTable() const { return toMany && !storedByInverseColumn(); }
};

struct EntityDescription {
    using Factory = std::function<std::shared_ptr<ManagedObject>()>;

    std::string name;
    std::vector<AttributeDescription> attributes;
    std::vector<RelationshipDescription> relationships;
    Factory factory;                  // makes instances of the entity's class; empty: plain ManagedObject
    std::vector<std::string> indexes; // stored attributes with an index of their own
    std::vector<std::vector<std::string>> compoundIndexes; // indexes over several stored attributes

    // Declaration helpers (before finalize()).
    EntityDescription& attribute(const std::string& name, AttributeType type, Value defaultValue = {});
    EntityDescription& transient(const std::string& name, AttributeType type);
    EntityDescription& toOne(const std::string& name, const std::string& destination,
                             const std::string& inverse = {}, DeleteRule rule = DeleteRule::Nullify);
    EntityDescription& toMany(const std::string& name, const std::string& destination,
                              const std::string& inverse = {}, DeleteRule rule = DeleteRule::Nullify,
                              bool ordered = false);
    EntityDescription& orderedToMany(const std::string& name, const std::string& destination,
                                     const std::string& inverse = {}, DeleteRule rule = DeleteRule::Nullify) {
        return toMany(name, destination, inverse, rule, true);
    }
    // Declares an index on a stored attribute (lookups by it then cost a search, not a scan). The index
    // is added to existing files when they open.
    EntityDescription& index(const std::string& attributeName) {
        indexes.push_back(attributeName);
        return *this;
    }
    // Declares one index over several stored attributes, in that order (a sorted read by them, or by a
    // leading part of them, then walks the index instead of sorting every row).
    EntityDescription& compoundIndex(std::vector<std::string> attributeNames) {
        compoundIndexes.push_back(std::move(attributeNames));
        return *this;
    }
    template <typename T> EntityDescription& objectClass() {
        factory = [] { return std::make_shared<T>(); };
        return *this;
    }

    const AttributeDescription* attributeNamed(std::string_view name) const {
        // Code that fills or reads a whole object goes through the attributes in declaration order: the one
        // after this thread's last hit is tried before hashing.
        NextAttribute& guess = nextAttribute();
        if (guess.entity == this && guess.index < attributes.size()) {
            const AttributeDescription& a = attributes[guess.index];
            if (std::string_view(a.name) == name) {
                ++guess.index;
                return &a;
            }
        }
        return attributeHashed(name);
    }
    const RelationshipDescription* relationshipNamed(const std::string& name) const;
    std::string tableName() const { return "Z" + name; }
    size_t storedColumnCount() const { return storedColumns_; }
    size_t toOneCount() const { return toOnes_.size(); }
    // The to-one relationships, in column order (after the attributes).
    const std::vector<const RelationshipDescription*>& toOnes() const { return toOnes_; }

private:
    friend class Model;
    size_t storedColumns_ = 0;
    std::vector<const RelationshipDescription*> toOnes_;
    std::unordered_map<std::string, int> attributeIndex_, relationshipIndex_; // filled by finalize()
    // Attribute positions by name hash (open addressing, -1 empty; a power of two long). Accessors look
    // names up on every read and write, so this is one short hash and one comparison.
    std::vector<int> attributeSlots_;
    struct NextAttribute {
        const EntityDescription* entity = nullptr;
        size_t index = 0;
    };
    static NextAttribute& nextAttribute() {
        thread_local NextAttribute next;
        return next;
    }
    const AttributeDescription* attributeHashed(std::string_view name) const;
    static uint32_t nameHash(std::string_view name) {
        uint32_t h = 2166136261u;
        for (unsigned char c : name)
            h = (h ^ c) * 16777619u;
        return h;
    }
};

class Model {
public:
    explicit Model(std::string name) : name_(std::move(name)) {}
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;

    const std::string& name() const { return name_; }
    // Declares (or continues declaring) an entity. Only before finalize().
    EntityDescription& entity(const std::string& name);
    // Resolves destinations and inverses, numbers attributes, and checks names. Idempotent. A store
    // finalizes its model when it opens; an invalid model makes the open fail with this error.
    core::Status finalize();
    bool finalized() const { return finalized_; }

    const EntityDescription* entityNamed(const std::string& name) const;
    const std::vector<std::unique_ptr<EntityDescription>>& entities() const { return entities_; }

    // Whether a store reads every page of its file when it opens (SQLite's quick check), so that damage
    // anywhere in the file is found then, as at the file's head, rather than by a later fetch that only
    // fails. For the stores that hold what the user made; a few milliseconds a launch for a small file.
    void setCheckedOnOpen(bool checked) { checkedOnOpen_ = checked; }
    bool checkedOnOpen() const { return checkedOnOpen_; }

private:
    std::string name_;
    bool checkedOnOpen_ = false;
    std::vector<std::unique_ptr<EntityDescription>> entities_;
    std::map<std::string, EntityDescription*> byName_;
    std::mutex finalizeMutex_; // stores on several threads may open with one model
    std::atomic<bool> finalized_{false};
    core::Status status_;
};

bool isPlainIdentifier(const std::string& name);

} // namespace store
