#pragma once
// File helpers that every rewrite and every name from outside goes through.
//
// Thread contract: every function may be called from any thread; none keeps state except the free-space
// source, which is swapped atomically. Two threads writing the same path atomically each leave one whole
// version (the last rename wins); callers that read-modify-write a file serialise that themselves.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Error.h"

namespace core::files {

inline constexpr const char* kDomain = "core.files";

// Writes the bytes to a temporary file in the same folder, flushes it to disk and renames it over the
// path. On any failure the temporary file is removed and whatever was at the path stays as it was. The
// file is private (mode 0600), whatever the umask.
Status writeAtomically(const std::string& path, std::string_view bytes);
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
