#pragma once
// Context's SQL helpers shared by its source files (Context*.cpp) and by nothing else: column quoting and
// where a to-many's links are stored.
#include <string>

#include "platform/store/Coordinator.h"
#include "platform/store/Model.h"

namespace store::context_sql {

inline std::string q(const std::string& name) {
    return Coordinator::quote(name);
}

// Where a to-many's links are stored: the table, the column naming the owner and the one naming each member,
// and the members' order under one owner.
struct LinkColumns {
    std::string table, owner, member, order;
};
inline LinkColumns linkColumns(const RelationshipDescription& r) {
    if (r.storedByInverseColumn())
        return {q(r.destination->tableName()), q("Z_" + r.inverse->name), "Z_PK", "Z_PK"};
    if (r.ownsJoinTable) return {q(r.joinTable), "Z_SRC", "Z_DST", "Z_ORD, Z_DST"};
    return {q(r.joinTable), "Z_DST", "Z_SRC", "Z_SRC"};
}

} // namespace store::context_sql
