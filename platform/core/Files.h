#pragma once
// File helpers that every rewrite and every name from outside goes through.
//
// Thread contract: every function may be called from any thread; none keeps state except the free-space
// source, which is swapped atomically. Two threads writing the same path atomically each leave one whole
// version (the last rename wins); callers that read-modify-write a file serialise that themselves.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Error.h"

namespace core::files {

inline constexpr const char* kDomain = "core.files";

// Whether a whole-file write waits for the disk (the file and the rename flushed) or leaves the bytes to the
// system's file cache, which keeps them through a process that ends but not through a power loss: for files
// that only help to rebuild what is kept elsewhere.
enum class Flush { ToDisk, CacheOnly };

// Writes the bytes to a temporary file in the same folder, flushes it to disk (unless `flush` says
// CacheOnly) and renames it over the path. On any failure the temporary file is removed and whatever was at
// the path stays as it was; a reader sees the old file or the new one, whole. The file is private (mode
// 0600), whatever the umask.
Status writeAtomically(const std::string& path, std::string_view bytes, Flush flush = Flush::ToDisk);
// Appends the bytes at the end of the file, creating it private (0600) when missing (not atomic: for logs).
Status append(const std::string& path, std::string_view bytes);
// The whole file; nothing when it cannot be read (missing, a folder, no permission).
std::optional<std::string> readAll(const std::string& path);

// A name that came from outside (the server, a package, a request path), checked before it is used as one
// path component: empty names, ".", "..", path separators ('/' and '\\') and control characters (below
// 0x20, and 0x7F) are refused. Answers the name unchanged when it is acceptable.
Result<std::string> safeName(std::string_view outsideText);
bool isSafeName(std::string_view outsideText);

// Whether the path, once resolved (symbolic links followed, "." and ".." removed), lies inside the folder
// (also resolved). The folder itself does not count as inside. Paths that do not exist yet are resolved as
// far as they exist.
bool isInsideFolder(const std::string& path, const std::string& folder);

// Moves a damaged file out of the way, next to where it was, under "<name>.corrupt-<yyyyMMdd-HHmmss>"
// (with a counter when that name is taken). Answers the new path, or nothing when the move failed.
std::optional<std::string> moveAside(const std::string& path);

// --- Writing through the layer ---------------------------------------------------------------------------
// Every place that writes a file the app keeps goes through these (or through writeAtomically and append),
// so that a full disk can be made to order in tests (see WriteFault). They behave as the system calls they
// wrap: false or nullptr with errno set on failure.
//
//     std::FILE* out = files::openFile(path, "wb");
//     bool ok = out && files::writeFile(out, data, size) && files::flushFile(out);
//     if (!ok && files::isDiskFull(errno)) ...tell the user, keep nothing marked complete...

// open(2) with O_WRONLY or O_RDWR (a Create call when it may create the file).
int openForWriting(const std::string& path, int flags, unsigned mode = 0600);
// fopen(3) for writing or appending ("w", "a", "r+" with or without "b"); reading modes pass unchecked.
std::FILE* openFile(const std::string& path, const char* mode);
// Writes all the bytes, retrying short writes and EINTR.
bool writeAll(int fd, std::string_view bytes);
bool writeFile(std::FILE* out, const void* bytes, size_t size);
bool flushFile(std::FILE* out);
bool syncFile(int fd);
// rename(2), as an error carrying errno (code) when it fails.
Status rename(const std::string& from, const std::string& to);

// Whether the error (an errno, or an error of this layer) means the disk has no room: ENOSPC, EDQUOT, EFBIG.
bool isDiskFull(int err);
bool isDiskFull(const Error& error);
// Whether the error means the path itself cannot hold the file, whatever the room: a folder or a file in
// its way, a folder that may not be written, a read-only file system (EISDIR, ENOTDIR, EACCES, EPERM,
// EROFS). Only the user can clear such a path; trying again changes nothing.
bool isPathBlocked(int err);
bool isPathBlocked(const Error& error);

// --- Write faults (tests) ---------------------------------------------------------------------------------
// A full disk made to order, the way a file-system test would: from the moment it is set, the `nth` call
// (from 1) of the chosen kind through this layer fails with `error`, and when `sticky` every later one too
// (the disk stays full) until clearWriteFault() frees the room again. Tests walk nth = 1, 2, ... until
// writeFaultFired() answers false: then the operation ran to its end with every earlier call failing once.
// Off, each call costs one relaxed atomic load. Process-wide; the SQLite store reaches it through its VFS.
enum class WriteCall { Create, Write, Sync, Rename, Any };
struct WriteFault {
    WriteCall call = WriteCall::Any;
    int nth = 1;
    int error = ENOSPC;
    bool sticky = true;
    // Only calls on files whose path contains this (empty: every file). Writes and flushes count for a
    // file opened through openFile/openForWriting or the store's VFS after the fault was set.
    std::string pathContains;
};
void setWriteFault(WriteFault fault);
void clearWriteFault();
// Whether the fault set last has failed a call since it was set.
bool writeFaultFired();
// For layers that write without this file's helpers (the store's VFS): answers the errno the call of that
// kind on that file must fail with, or 0; counts the call.
int injectedWriteError(WriteCall call, const char* path);

// Sets the fault for a scope and clears it when the scope ends.
class ScopedWriteFault {
public:
    explicit ScopedWriteFault(WriteFault fault) { setWriteFault(fault); }
    ~ScopedWriteFault() { clearWriteFault(); }
    ScopedWriteFault(const ScopedWriteFault&) = delete;
    ScopedWriteFault& operator=(const ScopedWriteFault&) = delete;
};

// Free bytes for an unprivileged user of the file system holding the path; nothing when it cannot be told
// (which is not the same as none).
std::optional<uint64_t> freeSpace(const std::string& path);
// Tests (and the program, for a fake disk) may replace the source; nullptr restores statvfs.
using FreeSpaceSource = std::function<std::optional<uint64_t>(const std::string& path)>;
void setFreeSpaceSource(FreeSpaceSource source);

std::optional<uint64_t> fileSize(const std::string& path); // regular files only
bool exists(const std::string& path);
bool isDirectory(const std::string& path);
bool isRegularFile(const std::string& path);
// Names (not paths) of the folder's entries, sorted; empty when the folder cannot be listed.
std::vector<std::string> list(const std::string& folder);
// Creates the folder and its parents; true when it exists afterwards.
bool createFolders(const std::string& path);
// Removes a file or an empty folder; true when it existed and is gone.
bool remove(const std::string& path);

} // namespace core::files
