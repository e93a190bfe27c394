#pragma once
// Text comparison shared by the SQL side and the in-memory side of the store, so that a fetch sorted or
// filtered in SQLite agrees with the same request evaluated on unsaved objects.
//
// - localizedStandardCompare: the platform's "localized standard" order (ICU collation of the default
//   locale, digits compared as numbers: "Story 2" < "Story 10"). Registered in SQLite as the collation
//   "LOCALIZED".
// - foldCase: Unicode case folding, used by case-insensitive string operators. Registered in SQLite as the
//   function store_fold(text).
// Any thread.
#include <string>
#include <string_view>

struct sqlite3;

namespace store {

int localizedStandardCompare(std::string_view a, std::string_view b);
std::string foldCase(std::string_view text);
// Installs the collation and the function on a connection. Answers false when SQLite refused them.
bool registerTextFunctions(sqlite3* db);

} // namespace store
