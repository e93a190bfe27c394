#pragma once
// The store's SQLite files go through a thin VFS over the system's own, so that a full disk made to order in
// the file layer (core::files::setWriteFault) reaches the database, its journal and its WAL as it reaches
// every other file: a write or truncate then fails as SQLite's own VFS fails on a full disk (SQLITE_FULL),
// a sync as a failed fsync. With no fault set each call is passed straight through.
//
// Thread contract: registered once, on first use, from any thread.

#include <functional>

namespace store::detail {

// The VFS's registered name, for sqlite3_open_v2.
const char* faultAwareVfsName();

// For tests: runs `hook` once, inside the next flush of a WAL file by any connection of this VFS, before the
// flush itself (while that connection holds whatever locks its flush is made under, a checkpoint's say).
void runOnceInLogFlush(std::function<void()> hook);

} // namespace store::detail
