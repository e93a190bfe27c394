/*
 * Turns declared entities into a checked, numbered model that can be looked up by name. The
 * declaration helpers append attributes and relationships. finalize() then makes three passes: it
 * checks names, numbers columns and fills the lookup tables, next pairs inverses, and last picks
 * the join table of each to-many that needs one. Lookups also work earlier, by scanning, and
 * switch to the tables once these are filled. Declaring must be over before finalize(), which
 * keeps positions in the vectors and pointers into them.
 */
#include "platform/store/Model.h"

#include <cmath>

namespace store {

namespace {
core::Error modelError(const std::string& message) {
    return core::Error{"store.model", 1, message};
}
} // namespace

// Accepts 1 to 100 ASCII characters. The ranges are spelled out, so the result does not depend on
// the locale. A digit is refused only in first place: "a1" passes, "1a" does not.
bool isPlainIdentifier(const std::string& name) {
    if (name.empty() || name.size() > 100) return false;
    for (size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
        bool digit = c >= '0' && c <= '9';
        if (!letter && !(digit && i > 0)) return false;
    }
    return true;
}

// Null passes through for every type, so a null result can mean either a null input or a value of
// the wrong kind.
Value AttributeDescription::coerce(Value v) const {
    if (v.isNull()) return v;
    switch (type) {
    case AttributeType::Integer16:
        if (!v.isNumber()) return {};
        // The casts keep the low 16 bits and read them as signed: 70000 becomes 4464 and 40000
        // becomes -25536.
        return Value(int64_t(static_cast<int16_t>(static_cast<uint64_t>(v.toInteger()))));
    case AttributeType::Integer32:
        if (!v.isNumber()) return {};
        return Value(int64_t(static_cast<int32_t>(static_cast<uint64_t>(v.toInteger()))));
    case AttributeType::Integer64:
        if (v.isInteger()) return v;
        if (!v.isNumber()) return {};
        return Value(v.toInteger());
    case AttributeType::Boolean:
        if (!v.isNumber()) return {};
        return Value(v.toBool());
    case AttributeType::Double:
        if (v.isReal()) return v;
        if (!v.isNumber()) return {};
        return Value(v.toDouble());
    case AttributeType::Float:
        if (!v.isNumber()) return {};
        // The trip through float rounds to 32-bit precision, while the result is still held as a
        // double.
        return Value(double(float(v.toDouble())));
    case AttributeType::Date:
        if (!v.isNumber()) return {};
        return Value(v.toDouble());
    case AttributeType::String:
        // A plain `return v` moves; the conditional operator would copy the text.
        if (v.isString()) return v;
        return {};
    case AttributeType::Binary:
        if (v.isBytes()) return v;
        return v.isString() ? Value(v.toBytes()) : Value();
    case AttributeType::Transformable:
        // JSON is kept as it is; a bare string, integer or real is wrapped in a JSON value, and
        // other kinds end up null.
        if (v.isJson()) return v;
        if (v.isString()) return Value(core::Json(v.toString()));
        if (v.isInteger()) return Value(core::Json(v.toInteger()));
        if (v.isReal()) return Value(core::Json(v.toDouble()));
        return {};
    }
    return {};
}

EntityDescription& EntityDescription::attribute(const std::string& n, AttributeType type,
                                                Value defaultValue) {
    AttributeDescription a;
    a.name = n;
    a.type = type;
    a.defaultValue = std::move(defaultValue);
    attributes.push_back(std::move(a));
    return *this;
}

EntityDescription& EntityDescription::transient(const std::string& n, AttributeType type) {
    attribute(n, type);
    // Relies on attribute() having just appended the new entry at the back.
    attributes.back().transient = true;
    return *this;
}

EntityDescription& EntityDescription::toOne(const std::string& n, const std::string& destination,
                                            const std::string& inverse, DeleteRule rule) {
    RelationshipDescription r;
    r.name = n;
    r.destinationName = destination;
    r.inverseName = inverse;
    r.deleteRule = rule;
    relationships.push_back(std::move(r));
    return *this;
}

EntityDescription& EntityDescription::toMany(const std::string& n, const std::string& destination,
                                             const std::string& inverse, DeleteRule rule, bool ordered) {
    toOne(n, destination, inverse, rule);
    relationships.back().toMany = true;
    relationships.back().ordered = ordered;
    return *this;
}

// Reached from attributeNamed() when its guess misses. Probing starts at the name's hash and steps
// on, wrapping at the end, until it meets the name or an empty slot. It must end, because
// finalize() leaves at least half the slots empty.
const AttributeDescription* EntityDescription::attributeHashed(std::string_view n) const {
    if (!attributeSlots_.empty()) {
        const size_t mask = attributeSlots_.size() - 1;
        for (size_t i = nameHash(n) & mask;; i = (i + 1) & mask) {
            const int index = attributeSlots_[i];
            if (index < 0) return nullptr;
            const auto& a = attributes[size_t(index)];
            if (a.name == n) {
                // Points this thread's guess at the following attribute, so a caller reading in
                // declaration order is served by attributeNamed() without hashing.
                nextAttribute() = {this, size_t(index) + 1};
                return &a;
            }
        }
    }
    for (const auto& a : attributes) // before finalize()
        if (a.name == n) return &a;
    return nullptr;
}

const RelationshipDescription* EntityDescription::relationshipNamed(const std::string& n) const {
    // The index is empty before finalize(), and also for an entity without relationships; the scan
    // below gives the right answer in both cases.
    if (!relationshipIndex_.empty()) {
        auto it = relationshipIndex_.find(n);
        return it == relationshipIndex_.end() ? nullptr : &relationships[size_t(it->second)];
    }
    for (const auto& r : relationships)
        if (r.name == n) return &r;
    return nullptr;
}

// The returned reference stays good while more entities are declared: the vector owns each entity
// through a pointer, so growing it does not move the entity itself. byName_ only borrows that
// pointer.
EntityDescription& Model::entity(const std::string& n) {
    auto it = byName_.find(n);
    if (it != byName_.end()) return *it->second;
    entities_.push_back(std::make_unique<EntityDescription>());
    entities_.back()->name = n;
    byName_[n] = entities_.back().get();
    return *entities_.back();
}

const EntityDescription* Model::entityNamed(const std::string& n) const {
    auto it = byName_.find(n);
    return it == byName_.end() ? nullptr : it->second;
}

core::Status Model::finalize() {
    std::lock_guard lock(finalizeMutex_);
    if (finalized_) return status_;
    // Set before any checking, so the work runs once. A model that fails keeps its error, and
    // later calls return the same status.
    finalized_ = true;
    auto fail = [this](const std::string& m) {
        status_ = core::Status(modelError(name_ + ": " + m));
        return status_;
    };
    for (auto& e : entities_) {
        if (!isPlainIdentifier(e->name)) return fail("bad entity name '" + e->name + "'");
        // Shared by attributes and relationships, so a name may occur once per entity across both.
        std::map<std::string, int> seen;
        int column = 0;
        for (size_t i = 0; i < e->attributes.size(); ++i) {
            auto& a = e->attributes[i];
            if (!isPlainIdentifier(a.name) || seen[a.name]++)
                return fail("bad attribute " + e->name + "." + a.name);
            a.index = int(i);
            // Transient attributes take no column number, so stored ones stay contiguous: stored,
            // transient, stored gives 0, -1, 1 and a storedColumns_ of 2.
            a.column = a.transient ? -1 : column++;
            a.defaultValue = a.coerce(a.defaultValue);
            e->attributeIndex_[a.name] = int(i);
        }
        e->storedColumns_ = size_t(column);
        // A power of two, at least twice the attribute count, so that masking can replace a
        // modulo: 4 attributes get 8 slots, 5 get 16.
        size_t slots = 8;
        while (slots < e->attributes.size() * 2)
            slots *= 2;
        e->attributeSlots_.assign(slots, -1);
        for (const auto& a : e->attributes) {
            size_t i = EntityDescription::nameHash(a.name) & (slots - 1);
            while (e->attributeSlots_[i] >= 0)
                i = (i + 1) & (slots - 1);
            e->attributeSlots_[i] = a.index;
        }
        // Runs after the slots are filled, because attributeNamed() searches them. Transient
        // attributes are refused since they have no column.
        for (const auto& name : e->indexes) {
            const AttributeDescription* a = e->attributeNamed(name);
            if (!a || a->transient) return fail("cannot index " + e->name + "." + name);
        }
        for (const auto& names : e->compoundIndexes) {
            if (names.empty()) return fail("empty index on " + e->name);
            for (const auto& name : names) {
                const AttributeDescription* a = e->attributeNamed(name);
                if (!a || a->transient) return fail("cannot index " + e->name + "." + name);
            }
        }
        for (size_t i = 0; i < e->relationships.size(); ++i) {
            auto& r = e->relationships[i];
            if (!isPlainIdentifier(r.name) || seen[r.name]++)
                return fail("bad relationship " + e->name + "." + r.name);
            r.index = int(i);
            e->relationshipIndex_[r.name] = int(i);
            // The destination may be declared later than this entity, since byName_ already holds
            // them all.
            r.destination = entityNamed(r.destinationName);
            if (!r.destination) return fail("unknown destination " + r.destinationName);
            // Points into the relationships vector, so appending to it afterwards could leave this
            // pointer dangling.
            if (!r.toMany) e->toOnes_.push_back(&r);
        }
    }
    // A separate pass, because the check reads the inverse's own destination, which the first pass
    // may set only for a later entity.
    for (auto& e : entities_) {
        for (auto& r : e->relationships) {
            if (r.inverseName.empty()) continue;
            r.inverse = r.destination->relationshipNamed(r.inverseName);
            // Both sides must name each other; an inverse declared on one side only is an error.
            if (!r.inverse || r.inverse->destination != e.get() || r.inverse->inverseName != r.name)
                return fail("inverse of " + e->name + "." + r.name + " does not match");
        }
    }
    for (auto& e : entities_) {
        for (auto& r : e->relationships) {
            if (!r.storedInJoinTable()) continue;
            // One join table per pair of relationships; the ordered side owns it (its order is kept), else
            // the side whose "Entity.name" sorts first.
            const RelationshipDescription* inv = r.inverse;
            // Without an inverse there is no other side, so the relationship owns its table.
            bool owns = true;
            if (inv) {
                std::string mine = e->name + "." + r.name;
                std::string theirs = r.destination->name + "." + inv->name;
                if (r.ordered != inv->ordered)
                    owns = r.ordered;
                else
                    owns = mine <= theirs;
            }
            r.ownsJoinTable = owns;
            // Both sides arrive at the same name. inv is not null in the second branch, as owns
            // turns false only when there is an inverse.
            r.joinTable = owns ? "Z_" + e->name + "_" + r.name : "Z_" + r.destination->name + "_" + inv->name;
        }
    }
    return status_;
}

} // namespace store
