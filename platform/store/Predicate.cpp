/*
 * Builds condition trees and reads each one in two ways: as SQL text with bound parameters, or as
 * a test on one object in memory. Key's methods and the logical operators only create nodes, so
 * names and operand types are not checked until an entity or object is supplied. compileNode() and
 * evalNode() walk the same tree and must agree, so a change to an operator's rule in evalCompare()
 * also belongs in compileCompare() or compileObjectCompare(). The compile functions append to
 * `binds` in the order their question marks appear in the text, and that order must be kept.
 */
#include "platform/store/Predicate.h"

#include <algorithm>

#include "platform/store/Collation.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/Model.h"

namespace store {

// One tree node; `kind` decides which of the other fields mean anything. Predicates hold nodes as
// shared pointers to const, so a subtree can belong to several predicates at once and must not
// change after it is built.
struct Predicate::Node {
    Kind kind = Kind::True;
    // Compare
    std::string key;
    Op op = Op::Equal;
    // Operators other than In read only the first operand in attribute comparisons; compare()
    // guarantees that it exists for them.
    std::vector<Value> operands;
    // When true, the operands are object keys and `key` names a relationship or "self"; when
    // false, `key` is looked up as an attribute.
    bool objectOperands = false;
    int options = 0;
    // And / Or / Not
    std::vector<std::shared_ptr<const Node>> children;
};

namespace {

using Node = Predicate::Node;
using Op = Predicate::Op;
using Kind = Predicate::Kind;

core::Error predicateError(const std::string& message) {
    return core::Error{"store.predicate", 1, message};
}

// Spelling for error messages and describe() only. The SQL operators are written out where the
// comparison is compiled, so changing a word here does not alter a query.
const char* opText(Op op) {
    switch (op) {
    case Op::Equal:
        return "==";
    case Op::NotEqual:
        return "!=";
    case Op::Less:
        return "<";
    case Op::LessEqual:
        return "<=";
    case Op::Greater:
        return ">";
    case Op::GreaterEqual:
        return ">=";
    case Op::In:
        return "IN";
    case Op::BeginsWith:
        return "BEGINSWITH";
    case Op::EndsWith:
        return "ENDSWITH";
    case Op::Contains:
        return "CONTAINS";
    }
    return "?";
}

// Names come only from the entity description (checked to be plain identifiers); quoted all the same,
// since attribute names such as "index" are SQL keywords.
std::string quoted(const std::string& name) {
    return "\"" + name + "\"";
}

// Kind families for comparison: values of different families never compare equal or ordered.
int family(const Value& v) {
    // Callers deal with null before asking for a family. The numbers must match those of the
    // overload for attribute types below, because compileCompare() compares one with the other.
    if (v.isNumber()) return 1;
    if (v.isString()) return 2;
    if (v.isBytes()) return 3;
    return 4;
}

int family(AttributeType t) {
    switch (t) {
    case AttributeType::String:
        return 2;
    case AttributeType::Binary:
        return 3;
    case AttributeType::Transformable:
        return 4;
    // Types without a case of their own count as numbers, so a new attribute type that holds
    // something else needs its own case.
    default:
        return 1;
    }
}

// Needs two non-null values of one family: only `a` is inspected to choose the branch, and
// whatever is neither number nor string is read as bytes.
int compareSameFamily(const Value& a, const Value& b) {
    if (a.isNumber()) {
        // Two integers are compared as integers because a double cannot hold them all:
        // 9007199254740993 and 9007199254740992 would become the same double and compare equal.
        if (a.isInteger() && b.isInteger()) {
            int64_t x = a.toInteger(), y = b.toInteger();
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (a.isString()) {
        int c = a.toString().compare(b.toString());
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    Bytes x = a.toBytes(), y = b.toBytes();
    return x < y ? -1 : (x > y ? 1 : 0);
}

bool valuesEqual(const Value& a, const Value& b, bool ci) {
    // Null equals only null. This must come before the family test, which is meant for real
    // values.
    if (a.isNull() || b.isNull()) return a.isNull() && b.isNull();
    if (family(a) != family(b)) return false;
    if (ci && a.isString()) return foldCase(a.toString()) == foldCase(b.toString());
    return compareSameFamily(a, b) == 0;
}

// The in-memory counterpart of compileCompare() and compileObjectCompare(). An unknown name gives
// false here, where the compilers return an error.
bool evalCompare(const Node& n, ManagedObject& object) {
    const EntityDescription& entity = object.entity();
    bool ci = (n.options & kCaseInsensitive) != 0;
    if (n.objectOperands) {
        // Both forms are reduced to a list of keys, so the operators below need no separate code
        // for "self", to-one and to-many: "self" is a list with one key, and an empty relationship
        // is an empty list.
        std::vector<int64_t> keys;
        if (n.key == "self") {
            keys.push_back(object.key());
        } else {
            const RelationshipDescription* rel = entity.relationshipNamed(n.key);
            if (!rel) return false;
            keys = object.relatedKeys(*rel);
        }
        auto has = [&](const Value& id) {
            return std::find(keys.begin(), keys.end(), id.toInteger()) != keys.end();
        };
        switch (n.op) {
        case Op::Equal:
            if (n.operands.front().isNull()) return keys.empty();
            return has(n.operands.front());
        case Op::NotEqual:
            // Against null, "not equal" means that something is linked; against a real id it means
            // that this id is not among the keys, which also holds for an empty relationship.
            if (n.operands.front().isNull()) return !keys.empty();
            return !has(n.operands.front());
        case Op::In:
        case Op::Contains:
            return std::any_of(n.operands.begin(), n.operands.end(), has);
        default:
            return false;
        }
    }
    const AttributeDescription* attr = entity.attributeNamed(n.key);
    if (!attr) return false;
    Value v = object.value(n.key);
    switch (n.op) {
    case Op::Equal:
        return valuesEqual(v, n.operands.front(), ci);
    case Op::NotEqual:
        return !valuesEqual(v, n.operands.front(), ci);
    case Op::In:
        // A null attribute is in no list, even one that contains null; without this line
        // valuesEqual() would match the two nulls.
        if (v.isNull()) return false;
        return std::any_of(n.operands.begin(), n.operands.end(),
                           [&](const Value& o) { return valuesEqual(v, o, ci); });
    case Op::BeginsWith:
    case Op::EndsWith:
    case Op::Contains: {
        if (!v.isString() || !n.operands.front().isString()) return false;
        std::string s = v.toString(), p = n.operands.front().toString();
        if (ci) {
            s = foldCase(s);
            p = foldCase(p);
        }
        // compare() clips the range to the string's end, so a prefix longer than the text simply
        // fails to match instead of throwing.
        if (n.op == Op::BeginsWith) return s.compare(0, p.size(), p) == 0 && s.size() >= p.size();
        // The size test has to come first: with a suffix longer than the text the unsigned
        // subtraction would wrap round and compare() would throw.
        if (n.op == Op::EndsWith)
            return s.size() >= p.size() && s.compare(s.size() - p.size(), p.size(), p) == 0;
        return s.find(p) != std::string::npos;
    }
    // The four ordering operators share one three-way result `c`. Null on either side or a
    // difference of family fails them all, so "not less" is not the same as "greater or equal".
    default: {
        const Value& o = n.operands.front();
        if (v.isNull() || o.isNull() || family(v) != family(o)) return false;
        int c;
        if (ci && v.isString())
            c = foldCase(v.toString()).compare(foldCase(o.toString()));
        else
            c = compareSameFamily(v, o);
        switch (n.op) {
        case Op::Less:
            return c < 0;
        case Op::LessEqual:
            return c <= 0;
        case Op::Greater:
            return c > 0;
        default:
            return c >= 0;
        }
    }
    }
}

bool evalNode(const Node& n, ManagedObject& object) {
    switch (n.kind) {
    case Kind::True:
        return true;
    case Kind::False:
        return false;
    case Kind::Compare:
        return evalCompare(n, object);
    // Stops at the first child that settles the answer, so later children may never read the
    // object.
    case Kind::And:
        for (const auto& c : n.children)
            if (!evalNode(*c, object)) return false;
        return true;
    case Kind::Or:
        for (const auto& c : n.children)
            if (evalNode(*c, object)) return true;
        return false;
    case Kind::Not:
        return !evalNode(*n.children.front(), object);
    }
    return false;
}

// Gives "?,?,?" for 3 and an empty string for 0; callers handle an empty list before they get
// here.
std::string placeholders(size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i)
        s += i ? ",?" : "?";
    return s;
}

// Compiles a comparison with object keys. "self" and relationships kept in a column of the
// entity's own row become a plain column test; the others become an EXISTS subquery tied to the
// outer row t0.
core::Result<std::string> compileObjectCompare(const Node& n, const EntityDescription& entity,
                                               std::vector<Value>& binds) {
    std::string column;
    const RelationshipDescription* rel = nullptr;
    if (n.key == "self") {
        column = "t0.Z_PK";
    } else {
        rel = entity.relationshipNamed(n.key);
        if (!rel) return predicateError("no relationship " + entity.name + "." + n.key);
        if (rel->storedInColumn()) column = "t0." + quoted("Z_" + rel->name);
    }
    if (!column.empty()) {
        if (n.op == Op::Equal || n.op == Op::NotEqual) {
            bool eq = n.op == Op::Equal;
            // Returns before anything is bound, because IS NULL has no question mark to match a
            // parameter.
            if (n.operands.front().isNull()) return column + (eq ? " IS NULL" : " IS NOT NULL");
            binds.push_back(n.operands.front());
            // IS NOT also keeps rows whose column is null. With <> SQLite would answer NULL for
            // them and the WHERE clause would drop them.
            return column + (eq ? " = ?" : " IS NOT ?");
        }
        if (n.op == Op::In) {
            // No operands means no placeholders and nothing to match, so the constant false stands
            // in and `binds` stays as it was.
            if (n.operands.empty()) return std::string("0");
            binds.insert(binds.end(), n.operands.begin(), n.operands.end());
            return column + " IN (" + placeholders(n.operands.size()) + ")";
        }
        return predicateError(std::string("operator ") + opText(n.op) + " on " + n.key);
    }
    // A to-many: membership through the inverse's column or the join table.
    if (n.op != Op::Contains && n.op != Op::In && n.op != Op::Equal && n.op != Op::NotEqual)
        return predicateError(std::string("operator ") + opText(n.op) + " on to-many " + n.key);
    // The text is left open on purpose: it ends with the column that holds the other object's key,
    // ready for " IN (...)" to be appended.
    std::string sub;
    if (rel->storedByInverseColumn()) {
        sub = "SELECT 1 FROM " + quoted(rel->destination->tableName()) + " d WHERE d." +
              quoted("Z_" + rel->inverse->name) + " = t0.Z_PK AND d.Z_PK";
    } else {
        // The side that owns the join table has its keys in Z_SRC and the other side in Z_DST, so
        // the two columns swap when the relationship is followed from the other end.
        const char* mine = rel->ownsJoinTable ? "Z_SRC" : "Z_DST";
        const char* theirs = rel->ownsJoinTable ? "Z_DST" : "Z_SRC";
        sub = "SELECT 1 FROM " + quoted(rel->joinTable) + " j WHERE j." + mine + " = t0.Z_PK AND j." + theirs;
    }
    // The null test needs only the link to t0, so the last " AND " and the open column after it
    // are cut: "... WHERE j.Z_SRC = t0.Z_PK AND j.Z_DST" becomes "... WHERE j.Z_SRC = t0.Z_PK".
    if ((n.op == Op::Equal || n.op == Op::NotEqual) && n.operands.front().isNull()) {
        // "rel == nil": an empty to-many.
        std::string s = "EXISTS (" + sub.substr(0, sub.rfind(" AND ")) + ")";
        return n.op == Op::Equal ? "NOT " + s : s;
    }
    std::vector<Value> ids = n.operands;
    if (ids.empty()) return std::string("0");
    binds.insert(binds.end(), ids.begin(), ids.end());
    std::string s = "EXISTS (" + sub + " IN (" + placeholders(ids.size()) + "))";
    // Not equal negates the whole EXISTS, so it also accepts rows that have no links at all.
    return n.op == Op::NotEqual ? "NOT " + s : s;
}

core::Result<std::string> compileCompare(const Node& n, const EntityDescription& entity,
                                         std::vector<Value>& binds) {
    // Object keys are unique across a store's entities, so an id of another entity simply matches nothing.
    if (n.objectOperands) return compileObjectCompare(n, entity, binds);
    const AttributeDescription* attr = entity.attributeNamed(n.key);
    if (!attr) return predicateError("no attribute " + entity.name + "." + n.key);
    // A transient attribute has no column to name in the SQL, though evaluate() can still read it
    // from the object.
    if (attr->transient) return predicateError("transient attribute " + n.key + " is not stored");
    if (attr->type == AttributeType::Transformable)
        return predicateError("cannot compare transformable " + n.key);
    // The option is dropped for attributes that are not text, so their columns are compared
    // unfolded.
    bool ci = (n.options & kCaseInsensitive) != 0 && attr->type == AttributeType::String;
    std::string col = "t0." + quoted(attr->name);
    // SQLite has no store_fold of its own, so it must be registered on the connection that runs
    // the query. Its result has to agree with foldCase(), which folds the operand.
    if (ci) col = "store_fold(" + col + ")";
    // Each call adds one parameter and must pair with one question mark, in the same order.
    auto bindValue = [&](const Value& v) {
        binds.push_back(ci && v.isString() ? Value(foldCase(v.toString())) : v);
    };
    // Families are checked here rather than left to SQLite, which may convert text to a number or
    // rank text above numbers, and would then disagree with evalCompare().
    int fam = family(attr->type);
    // The reference keeps the temporary alive to the end of the function. Only In can have no
    // operands, and its branch does not use `first`.
    const Value& first = n.operands.empty() ? Value() : n.operands.front();
    switch (n.op) {
    case Op::Equal:
    case Op::NotEqual: {
        bool eq = n.op == Op::Equal;
        if (first.isNull()) return col + (eq ? " IS NULL" : " IS NOT NULL");
        // Values of different families are never equal, so the answer is the same for each row,
        // null columns included: false for ==, true for !=.
        if (family(first) != fam) return std::string(eq ? "0" : "1");
        bindValue(first);
        return col + (eq ? " = ?" : " IS NOT ?");
    }
    case Op::In: {
        // Nulls are left out because SQL's IN answers NULL instead of false when the list holds a
        // null and nothing matches. Operands of another family could not match anyway.
        std::vector<Value> usable;
        for (const auto& v : n.operands)
            if (!v.isNull() && family(v) == fam) usable.push_back(v);
        if (usable.empty()) return std::string("0");
        for (const auto& v : usable)
            bindValue(v);
        return col + " IN (" + placeholders(usable.size()) + ")";
    }
    case Op::BeginsWith:
    case Op::EndsWith:
    case Op::Contains: {
        if (attr->type != AttributeType::String)
            return predicateError(std::string(opText(n.op)) + " on non-text " + n.key);
        if (!first.isString()) return std::string("0");
        if (n.op == Op::Contains) {
            bindValue(first);
            // instr() counts from 1 and gives 0 when the text is absent: "an" in "Banana" is at 2.
            // A prefix is therefore a match at exactly 1, and an empty pattern is found at 1 in
            // any non-null text.
            return "instr(" + col + ", ?) > 0";
        }
        if (n.op == Op::BeginsWith) {
            bindValue(first);
            return "instr(" + col + ", ?) = 1";
        }
        // Ends with: compare the tail, counted in characters as SQLite counts them.
        bindValue(first);
        // Bound three times, once for each question mark below. For "10" on "Story 10" the length
        // is 2, substr(..., -2) gives "10" and the row matches. An empty suffix has its own test
        // because a start of -0 does not select an empty tail.
        bindValue(first);
        bindValue(first);
        return "(" + col + " IS NOT NULL AND (length(?) = 0 OR substr(" + col + ", -length(?)) = ?))";
    }
    default: {
        if (first.isNull() || family(first) != fam) return std::string("0");
        bindValue(first);
        const char* o = n.op == Op::Less        ? " < ?"
                        : n.op == Op::LessEqual ? " <= ?"
                        : n.op == Op::Greater   ? " > ?"
                                                : " >= ?";
        // A null column makes the comparison NULL, which WHERE treats as no match, as
        // evalCompare() does.
        return col + o;
    }
    }
}

// Children are compiled from left to right, which keeps `binds` in step with the text. After an
// error `binds` may already hold operands of earlier children, so it is usable only with a
// successful result.
core::Result<std::string> compileNode(const Node& n, const EntityDescription& entity,
                                      std::vector<Value>& binds) {
    switch (n.kind) {
    case Kind::True:
        return std::string("1");
    case Kind::False:
        return std::string("0");
    case Kind::Compare:
        return compileCompare(n, entity, binds);
    case Kind::Not: {
        auto inner = compileNode(*n.children.front(), entity, binds);
        if (!inner) return inner;
        // NOT of a comparison with a null column must be true, as in memory: coalesce the unknown.
        return "NOT coalesce((" + inner.value() + "), 0)";
    }
    case Kind::And:
    case Kind::Or: {
        std::string out;
        for (const auto& c : n.children) {
            auto part = compileNode(*c, entity, binds);
            if (!part) return part;
            if (!out.empty()) out += n.kind == Kind::And ? " AND " : " OR ";
            // The brackets keep the tree's grouping: (a OR b) AND c would otherwise be read as a
            // OR (b AND c).
            out += "(" + part.value() + ")";
        }
        return out;
    }
    }
    return predicateError("bad predicate");
}

std::string describeNode(const Node& n) {
    switch (n.kind) {
    case Kind::True:
        return "TRUEPREDICATE";
    case Kind::False:
        return "FALSEPREDICATE";
    case Kind::Not:
        return "NOT (" + describeNode(*n.children.front()) + ")";
    case Kind::And:
    case Kind::Or: {
        std::string out;
        for (const auto& c : n.children) {
            if (!out.empty()) out += n.kind == Kind::And ? " AND " : " OR ";
            out += "(" + describeNode(*c) + ")";
        }
        return out;
    }
    case Kind::Compare: {
        std::string out = n.key + " " + opText(n.op) + ((n.options & kCaseInsensitive) ? "[c] " : " ");
        if (n.op == Op::In) out += "{";
        for (size_t i = 0; i < n.operands.size(); ++i) {
            if (i) out += ", ";
            // Object keys get a "p" in front so that a log tells them from plain numbers; a null
            // operand keeps its own text.
            out += n.objectOperands && !n.operands[i].isNull() ? "p" + n.operands[i].describe()
                                                               : n.operands[i].describe();
        }
        if (n.op == Op::In) out += "}";
        return out;
    }
    }
    return "?";
}

} // namespace

Predicate Predicate::truePredicate() {
    auto n = std::make_shared<Node>();
    n->kind = Kind::True;
    return Predicate(n);
}

Predicate Predicate::falsePredicate() {
    auto n = std::make_shared<Node>();
    n->kind = Kind::False;
    return Predicate(n);
}

Predicate Predicate::compare(std::string key, Op op, std::vector<Value> operands, bool objectOperands,
                             int options) {
    auto n = std::make_shared<Node>();
    n->kind = Kind::Compare;
    n->key = std::move(key);
    n->op = op;
    n->operands = std::move(operands);
    // Operators other than In get a null operand when none is given, so evaluation and compilation
    // can call operands.front() without a check. In keeps its empty list, which matches nothing.
    if (n->op != Op::In && n->operands.empty()) n->operands.emplace_back();
    n->objectOperands = objectOperands;
    n->options = options;
    return Predicate(n);
}

Predicate::Kind Predicate::kind() const {
    return node_->kind;
}
std::string Predicate::describe() const {
    return describeNode(*node_);
}

core::Result<std::string> Predicate::toSql(const EntityDescription& entity, std::vector<Value>& binds) const {
    return compileNode(*node_, entity, binds);
}

std::optional<std::string> Predicate::toCountSql(const EntityDescription& entity,
                                                 std::vector<Value>& binds) const {
    const Node& n = *node_;
    // Exactly one operand, because a row linked to two of the listed objects would come out of the
    // join twice and be counted twice. Each refusal here returns before `binds` is touched.
    if (n.kind != Kind::Compare || !n.objectOperands || n.operands.size() != 1) return std::nullopt;
    // NotEqual cannot start from the links, since it also matches rows without any.
    if (n.op != Op::Contains && n.op != Op::In && n.op != Op::Equal) return std::nullopt;
    if (n.operands.front().isNull()) return std::nullopt;
    const RelationshipDescription* rel = entity.relationshipNamed(n.key);
    if (!rel || !rel->toMany || !rel->storedInJoinTable()) return std::nullopt;
    // A link's pair is the join table's key, so each member is counted once; the join with the entity's table
    // leaves out a link whose member row is gone.
    const char* mine = rel->ownsJoinTable ? "Z_SRC" : "Z_DST";
    const char* theirs = rel->ownsJoinTable ? "Z_DST" : "Z_SRC";
    binds.push_back(n.operands.front());
    // With ownsJoinTable set this reads: J j JOIN T t0 ON t0.Z_PK = j.Z_SRC WHERE j.Z_DST = ?,
    // where J is the join table and T the entity's table.
    return quoted(rel->joinTable) + " j JOIN " + quoted(entity.tableName()) + " t0 ON t0.Z_PK = j." + mine +
           " WHERE j." + theirs + " = ?";
}

bool Predicate::evaluate(ManagedObject& object) const {
    return evalNode(*node_, object);
}

// An overloaded && builds both sides before the call and does not short-circuit; that happens
// later, in evalNode(). The new node shares both operand trees instead of copying them.
Predicate operator&&(const Predicate& a, const Predicate& b) {
    auto n = std::make_shared<Node>();
    n->kind = Kind::And;
    n->children = {a.node_, b.node_};
    return Predicate(n);
}

Predicate operator||(const Predicate& a, const Predicate& b) {
    auto n = std::make_shared<Node>();
    n->kind = Kind::Or;
    n->children = {a.node_, b.node_};
    return Predicate(n);
}

Predicate operator!(const Predicate& a) {
    auto n = std::make_shared<Node>();
    n->kind = Kind::Not;
    n->children = {a.node_};
    return Predicate(n);
}

// Passes no options, so text compares by exact bytes; equals() is the way to ask for
// case-insensitive equality.
Predicate Key::cmp(Predicate::Op op, const Value& v) const {
    return Predicate::compare(name_, op, {v});
}

Predicate Key::equals(const Value& v, int options) const {
    return Predicate::compare(name_, Predicate::Op::Equal, {v}, false, options);
}

Predicate Key::in(std::vector<Value> values) const {
    return Predicate::compare(name_, Predicate::Op::In, std::move(values));
}

Predicate Key::beginsWith(const std::string& s, int options) const {
    return Predicate::compare(name_, Predicate::Op::BeginsWith, {Value(s)}, false, options);
}

Predicate Key::endsWith(const std::string& s, int options) const {
    return Predicate::compare(name_, Predicate::Op::EndsWith, {Value(s)}, false, options);
}

Predicate Key::contains(const std::string& s, int options) const {
    return Predicate::compare(name_, Predicate::Op::Contains, {Value(s)}, false, options);
}

namespace {
Predicate objectPredicate(const std::string& key, Predicate::Op op, const std::vector<ObjectID>& ids) {
    std::vector<Value> keys;
    keys.reserve(ids.size());
    for (const auto& id : ids) {
        // An invalid id becomes a null operand, which turns == into a test for "nothing linked"
        // and != into "something linked".
        if (id.valid())
            keys.emplace_back(id.key);
        else
            keys.emplace_back();
    }
    return Predicate::compare(key, op, std::move(keys), true);
}
} // namespace

Predicate Key::operator==(const ObjectID& id) const {
    return objectPredicate(name_, Predicate::Op::Equal, {id});
}

Predicate Key::operator!=(const ObjectID& id) const {
    return objectPredicate(name_, Predicate::Op::NotEqual, {id});
}
Predicate Key::inObjects(const std::vector<ObjectID>& ids) const {
    return objectPredicate(name_, Predicate::Op::In, ids);
}
Predicate Key::contains(const ObjectID& id) const {
    return objectPredicate(name_, Predicate::Op::Contains, {id});
}

// Orders in the ascending sense only; a descending sort has to reverse the result itself.
int compareForSort(const Value& a, const Value& b, Comparison comparison) {
    if (a.isNull() || b.isNull()) return a.isNull() == b.isNull() ? 0 : (a.isNull() ? -1 : 1);
    // Mixed families are ranked by number (numbers, strings, bytes, the rest), so a sort has a
    // fixed order even where the predicates call two values unordered.
    int fa = family(a), fb = family(b);
    if (fa != fb) return fa < fb ? -1 : 1;
    if (a.isString() && comparison == Comparison::LocalizedStandard)
        return localizedStandardCompare(a.toString(), b.toString());
    if (a.isString() && comparison == Comparison::CaseInsensitive) {
        int c = foldCase(a.toString()).compare(foldCase(b.toString()));
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    // The last family has no order, so its values tie. This must stay ahead of
    // compareSameFamily(), which would read them as bytes.
    if (fa == 4) return 0;
    return compareSameFamily(a, b);
}

} // namespace store
