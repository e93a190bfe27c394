#pragma once
// Fetch predicates as expression trees, and the fetch request that carries one.
//
//   using store::Key;
//   auto p = Key("folderType") == 1 && Key("innerType") == 4;
//   auto q = Key("storyID").in({1, 2, 3});
//   auto r = Key("folders").contains(folder->objectID());      // relationship membership
//   auto s = store::self() == record->objectID();              // "self = %@"
//   auto t = Key("name").beginsWith("abc", store::kCaseInsensitive);
//
// A predicate is compiled to SQL against an entity: names are looked up in the entity's description (an
// unknown name is an error, never text in the SQL) and every operand is a bound parameter. The same
// predicate is evaluated in memory on unsaved objects with the same rules, so a fetch that mixes stored
// rows and pending changes gives one consistent answer:
//  - == and != with a null operand test for null; a null attribute is != every value and fails every
//    ordering and string operator;
//  - numbers compare numerically (integer with real), strings by UTF-8 bytes, unless an operator says
//    case-insensitive (Unicode case folding); values of different kinds are never equal or ordered;
//  - IN with an empty list matches nothing.
// Immutable values; any thread.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Error.h"
#include "platform/store/ObjectID.h"
#include "platform/store/Value.h"

namespace store {

struct EntityDescription;
class ManagedObject;

inline constexpr int kCaseInsensitive = 1;

class Predicate {
public:
    enum class Kind { True, False, Compare, And, Or, Not };
    enum class Op {
        Equal,
        NotEqual,
        Less,
        LessEqual,
        Greater,
        GreaterEqual,
        In,
        BeginsWith,
        EndsWith,
        Contains
    };

    static Predicate truePredicate();
    static Predicate falsePredicate();
    static Predicate compare(std::string key, Op op, std::vector<Value> operands, bool objectOperands = false,
                             int options = 0);

    Kind kind() const;
    // A readable form for logs and test messages.
    std::string describe() const;

    // SQL for a WHERE clause over the entity's table (aliased t0); appends the parameters to `binds`.
    core::Result<std::string> toSql(const EntityDescription& entity, std::vector<Value>& binds) const;
    // For counting: when the predicate is only "a to-many kept in a join table contains one object" (a
    // folder's members), the FROM and WHERE of a count that starts from that object's links and joins the
    // entity's table (aliased t0) on them — one index range, where the WHERE of toSql() tests every row of
    // the table. Nothing for any other predicate. Appends the parameters to `binds`.
    std::optional<std::string> toCountSql(const EntityDescription& entity, std::vector<Value>& binds) const;
    // Evaluates on one object (fires its fault). An invalid predicate evaluates to false.
    bool evaluate(ManagedObject& object) const;

    friend Predicate operator&&(const Predicate& a, const Predicate& b);
    friend Predicate operator||(const Predicate& a, const Predicate& b);
    friend Predicate operator!(const Predicate& a);

    struct Node;

private:
    explicit Predicate(std::shared_ptr<const Node> node) : node_(std::move(node)) {}
    std::shared_ptr<const Node> node_;
};

// The left side of a comparison: an attribute, a relationship, or "self".
class Key {
public:
    explicit Key(std::string name) : name_(std::move(name)) {}

    Predicate operator==(const Value& v) const { return cmp(Predicate::Op::Equal, v); }
    Predicate operator!=(const Value& v) const { return cmp(Predicate::Op::NotEqual, v); }
    Predicate operator<(const Value& v) const { return cmp(Predicate::Op::Less, v); }
    Predicate operator<=(const Value& v) const { return cmp(Predicate::Op::LessEqual, v); }
    Predicate operator>(const Value& v) const { return cmp(Predicate::Op::Greater, v); }
    Predicate operator>=(const Value& v) const { return cmp(Predicate::Op::GreaterEqual, v); }
    Predicate equals(const Value& v, int options) const;
    Predicate in(std::vector<Value> values) const;
    Predicate beginsWith(const std::string& s, int options = 0) const;
    Predicate endsWith(const std::string& s, int options = 0) const;
    Predicate contains(const std::string& s, int options = 0) const;

    // Object operands: "self" or a to-one relationship equal to an object, a to-many containing one.
    Predicate operator==(const ObjectID& id) const;
    Predicate operator!=(const ObjectID& id) const;
    Predicate inObjects(const std::vector<ObjectID>& ids) const;
    Predicate contains(const ObjectID& id) const;

private:
    Predicate cmp(Predicate::Op op, const Value& v) const;
    std::string name_;
};

inline Key self() {
    return Key("self");
}

enum class Comparison { Default, CaseInsensitive, LocalizedStandard };

struct SortDescriptor {
    std::string key;
    bool ascending = true;
    Comparison comparison = Comparison::Default;
};

struct FetchRequest {
    std::string entityName;
    std::optional<Predicate> predicate;
    std::vector<SortDescriptor> sortDescriptors;
    size_t fetchLimit = 0; // 0: no limit
    size_t fetchOffset = 0;
    // Unsaved inserts, changes and deletions of the context take part (the platform's default).
    bool includesPendingChanges = true;

    FetchRequest() = default;
    explicit FetchRequest(std::string entity) : entityName(std::move(entity)) {}
};

// Orders two attribute values as a sort descriptor does (null first). Answers <0, 0, >0.
int compareForSort(const Value& a, const Value& b, Comparison comparison);

} // namespace store
