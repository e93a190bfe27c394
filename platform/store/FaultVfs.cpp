/*
 * Puts a layer between SQLite and its default VFS that can make writes, truncates and syncs fail
 * on demand. Each open file is a ShimFile with the system's own file directly behind it; SQLite
 * calls in through kMethods, and the shim finds the system file by address and forwards the call.
 * Writes, truncates and syncs first ask core::files for an injected error under the file's name.
 * Calls on the VFS itself go to the system VFS kept in pAppData. The one-shot log flush hook is
 * shared by the files of this VFS and guarded by its own mutex.
 */
#include "platform/store/FaultVfs.h"

#include <sqlite3.h>

#include <cerrno>
#include <mutex>
#include <string_view>

#include "platform/core/Files.h"

namespace store::detail {

namespace {

using core::files::WriteCall;

constexpr const char* kName = "storyapp-fault-aware";

// Our file, with the system VFS's file right after it (szOsFile covers both).
struct ShimFile {
    // Must stay the first member: SQLite only holds a sqlite3_file pointer, and shim() casts that
    // same address back to ShimFile.
    sqlite3_file base;
    const char* name; // SQLite keeps it valid until the file is closed; null for temporary files
    // The first byte after this struct. If ShimFile takes 16 bytes and the system file 120, SQLite
    // allocates 136 and the system file starts at byte 16.
    sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

ShimFile* shim(sqlite3_file* f) {
    return reinterpret_cast<ShimFile*>(f);
}
sqlite3_file* real(sqlite3_file* f) {
    return shim(f)->real();
}
sqlite3_vfs* realVfs(sqlite3_vfs* vfs) {
    return static_cast<sqlite3_vfs*>(vfs->pAppData);
}

// What the system VFS answers for the same errno.
int writeFailure(int err) {
    return core::files::isDiskFull(err) ? SQLITE_FULL : SQLITE_IOERR_WRITE;
}

int xClose(sqlite3_file* f) {
    int rc = real(f)->pMethods ? real(f)->pMethods->xClose(real(f)) : SQLITE_OK;
    f->pMethods = nullptr;
    return rc;
}
// Reads have no injected fault. The system's result, a short read included, reaches SQLite
// unchanged.
int xRead(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset) {
    return real(f)->pMethods->xRead(real(f), buffer, amount, offset);
}
int xWrite(sqlite3_file* f, const void* buffer, int amount, sqlite3_int64 offset) {
    // A non-zero errno ends the call before the system file is touched, so a failed write leaves
    // no partial data behind.
    if (int err = core::files::injectedWriteError(WriteCall::Write, shim(f)->name)) return writeFailure(err);
    return real(f)->pMethods->xWrite(real(f), buffer, amount, offset);
}
int xTruncate(sqlite3_file* f, sqlite3_int64 size) {
    // Truncates count as WriteCall::Write, so a fault set for writes reaches them too.
    if (core::files::injectedWriteError(WriteCall::Write, shim(f)->name)) return SQLITE_IOERR_TRUNCATE;
    return real(f)->pMethods->xTruncate(real(f), size);
}
std::mutex& logFlushHookMutex() {
    static std::mutex mutex;
    return mutex;
}
// Read or replace it only while holding logFlushHookMutex().
std::function<void()>& logFlushHook() {
    static std::function<void()> hook;
    return hook;
}

// A temporary file has a null name and is no log. "log.sqlite-wal" matches, while a bare "-wal" is
// too short.
bool isLogFile(const char* name) {
    const std::string_view n = name ? name : "";
    return n.size() > 4 && n.substr(n.size() - 4) == "-wal";
}

int xSync(sqlite3_file* f, int flags) {
    if (isLogFile(shim(f)->name)) {
        std::function<void()> hook;
        {
            // Swapping empties the slot under the lock, which is what makes the hook run once. The
            // lock is released before the hook is called, because the hook may itself flush a WAL
            // and come back here; that inner flush then finds no hook and does not wait on a mutex
            // its own thread holds.
            std::lock_guard lock(logFlushHookMutex());
            hook.swap(logFlushHook());
        }
        if (hook) hook();
    }
    // Checked after the hook, so the hook runs even when this sync is then made to fail.
    if (core::files::injectedWriteError(WriteCall::Sync, shim(f)->name)) return SQLITE_IOERR_FSYNC;
    return real(f)->pMethods->xSync(real(f), flags);
}
int xFileSize(sqlite3_file* f, sqlite3_int64* size) {
    return real(f)->pMethods->xFileSize(real(f), size);
}
int xLock(sqlite3_file* f, int level) {
    return real(f)->pMethods->xLock(real(f), level);
}
int xUnlock(sqlite3_file* f, int level) {
    return real(f)->pMethods->xUnlock(real(f), level);
}
int xCheckReservedLock(sqlite3_file* f, int* out) {
    return real(f)->pMethods->xCheckReservedLock(real(f), out);
}
int xFileControl(sqlite3_file* f, int op, void* arg) {
    return real(f)->pMethods->xFileControl(real(f), op, arg);
}
int xSectorSize(sqlite3_file* f) {
    return real(f)->pMethods->xSectorSize(real(f));
}
int xDeviceCharacteristics(sqlite3_file* f) {
    return real(f)->pMethods->xDeviceCharacteristics(real(f));
}
int xShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
    return real(f)->pMethods->xShmMap(real(f), region, size, extend, out);
}
int xShmLock(sqlite3_file* f, int offset, int n, int flags) {
    return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
}
void xShmBarrier(sqlite3_file* f) {
    real(f)->pMethods->xShmBarrier(real(f));
}
int xShmUnmap(sqlite3_file* f, int deleteFlag) {
    return real(f)->pMethods->xShmUnmap(real(f), deleteFlag);
}
int xFetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
    return real(f)->pMethods->xFetch(real(f), offset, amount, out);
}
// The page came from the system file's xFetch, so it has to be released to that same file.
int xUnfetch(sqlite3_file* f, sqlite3_int64 offset, void* page) {
    return real(f)->pMethods->xUnfetch(real(f), offset, page);
}

// The system VFS's files are version 3 (WAL shared memory and memory-mapped reads); ours pass both on.
const sqlite3_io_methods kMethods = {
    3,
    xClose,
    xRead,
    xWrite,
    xTruncate,
    xSync,
    xFileSize,
    xLock,
    xUnlock,
    xCheckReservedLock,
    xFileControl,
    xSectorSize,
    xDeviceCharacteristics,
    xShmMap,
    xShmLock,
    xShmBarrier,
    xShmUnmap,
    xFetch,
    xUnfetch,
};

int xOpen(sqlite3_vfs* vfs, const char* name, sqlite3_file* f, int flags, int* outFlags) {
    // Cleared first, so that a failed open leaves no method table unless the system file set one.
    f->pMethods = nullptr;
    shim(f)->name = name;
    // The system VFS is passed to itself, not our vfs, since it expects its own structure and its
    // own pAppData.
    int rc = realVfs(vfs)->xOpen(realVfs(vfs), name, real(f), flags, outFlags);
    // SQLite closes a file whose pMethods is set even when the open failed; the system file then says so.
    if (real(f)->pMethods) f->pMethods = &kMethods;
    return rc;
}
int xDelete(sqlite3_vfs* vfs, const char* name, int syncDir) {
    return realVfs(vfs)->xDelete(realVfs(vfs), name, syncDir);
}
int xAccess(sqlite3_vfs* vfs, const char* name, int flags, int* out) {
    return realVfs(vfs)->xAccess(realVfs(vfs), name, flags, out);
}
int xFullPathname(sqlite3_vfs* vfs, const char* name, int size, char* out) {
    return realVfs(vfs)->xFullPathname(realVfs(vfs), name, size, out);
}
void* xDlOpen(sqlite3_vfs* vfs, const char* name) {
    return realVfs(vfs)->xDlOpen(realVfs(vfs), name);
}
void xDlError(sqlite3_vfs* vfs, int size, char* out) {
    realVfs(vfs)->xDlError(realVfs(vfs), size, out);
}
// A function taking the VFS, a library handle and a symbol name, and returning a pointer to a
// function without arguments.
void (*xDlSym(sqlite3_vfs* vfs, void* handle, const char* symbol))(void) {
    return realVfs(vfs)->xDlSym(realVfs(vfs), handle, symbol);
}
void xDlClose(sqlite3_vfs* vfs, void* handle) {
    realVfs(vfs)->xDlClose(realVfs(vfs), handle);
}
int xRandomness(sqlite3_vfs* vfs, int size, char* out) {
    return realVfs(vfs)->xRandomness(realVfs(vfs), size, out);
}
int xSleep(sqlite3_vfs* vfs, int microseconds) {
    return realVfs(vfs)->xSleep(realVfs(vfs), microseconds);
}
int xCurrentTime(sqlite3_vfs* vfs, double* out) {
    return realVfs(vfs)->xCurrentTime(realVfs(vfs), out);
}
int xGetLastError(sqlite3_vfs* vfs, int size, char* out) {
    return realVfs(vfs)->xGetLastError(realVfs(vfs), size, out);
}
int xCurrentTimeInt64(sqlite3_vfs* vfs, sqlite3_int64* out) {
    return realVfs(vfs)->xCurrentTimeInt64(realVfs(vfs), out);
}

} // namespace

// Callers arriving together wait in call_once until the registration is done, so the returned name
// can be opened at once.
const char* faultAwareVfsName() {
    static std::once_flag once;
    std::call_once(once, [] {
        sqlite3_vfs* system = sqlite3_vfs_find(nullptr);
        // Never freed: SQLite keeps the pointer for the whole run.
        auto* vfs = new sqlite3_vfs{};
        // Version 2 is the structure up to xCurrentTimeInt64; the system call overrides of version
        // 3 are not offered.
        vfs->iVersion = 2;
        vfs->szOsFile = static_cast<int>(sizeof(ShimFile)) + system->szOsFile;
        vfs->mxPathname = system->mxPathname;
        vfs->zName = kName;
        vfs->pAppData = system;
        vfs->xOpen = xOpen;
        vfs->xDelete = xDelete;
        vfs->xAccess = xAccess;
        vfs->xFullPathname = xFullPathname;
        vfs->xDlOpen = xDlOpen;
        vfs->xDlError = xDlError;
        vfs->xDlSym = xDlSym;
        vfs->xDlClose = xDlClose;
        vfs->xRandomness = xRandomness;
        vfs->xSleep = xSleep;
        vfs->xCurrentTime = xCurrentTime;
        vfs->xGetLastError = xGetLastError;
        vfs->xCurrentTimeInt64 = xCurrentTimeInt64;
        // The 0 keeps the system VFS as the default: only connections that ask for this name go
        // through the shim.
        sqlite3_vfs_register(vfs, 0);
    });
    return kName;
}

// Replaces a hook that has not run yet; an empty function takes it away. A hook stays set until
// some WAL file is flushed.
void runOnceInLogFlush(std::function<void()> hook) {
    std::lock_guard lock(logFlushHookMutex());
    logFlushHook() = std::move(hook);
}

} // namespace store::detail
