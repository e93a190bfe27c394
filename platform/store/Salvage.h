#pragma once
// Salvage of a damaged database: the rows that still read are copied, table by table, into a fresh store
// of the same model before the damaged file is given up (it stays moved aside, untouched).
//
// SQLite here has no recovery extension, so this reads what reads: each table is scanned in key order
// until the scan meets a damaged page, then from the top down to it; rows of a table with an integer key
// that lie between the two are looked up one by one (a lookup skips a damaged page that a scan stops at),
// resuming a scan after each row found. A link table is read from its covering index as well. Rows that
// cannot be read are lost; a row never appears twice.
//
// Only the model's tables and the columns both files have are copied. The source is opened read-only.
#include <cstddef>
#include <string>

#include "platform/store/Database.h"
#include "platform/store/Model.h"

namespace store {

struct SalvageReport {
    size_t tables = 0;        // tables that had anything to read
    size_t rows = 0;          // rows copied
    size_t damagedTables = 0; // tables whose scan met damage
};

// Copies what reads from the file at `damagedPath` into `into` (already migrated to `model`), in one
// transaction. Never fails: what cannot be read is skipped and logged.
SalvageReport salvageDatabase(const std::string& damagedPath, Database& into, const Model& model);

} // namespace store
