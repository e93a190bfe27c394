#pragma once
// MWZipUnpacker: unpacks a zip archive from outside (a suit package) into a folder, refusing anything that
// could reach outside that folder or exhaust the disk.
//
//   MWZipUnpacker::Limits limits;                       // the defaults suit packages use
//   if (auto st = MWZipUnpacker::unpack(zipPath, folder, limits); !st) log(st.error());
//
// Refused (the whole archive, before the folder is touched): an entry name that is absolute, holds "..",
// ".", an empty component, a backslash, a drive prefix or a control character; an entry that is a symbolic
// link or any other non-regular file; more entries than maxEntries; an entry or a total that grows past
// maxEntryBytes / maxTotalBytes (counted on the bytes actually inflated, so a lying size in the directory
// does not help a zip bomb); an encrypted or otherwise unreadable entry. Every target is checked to
// resolve inside the folder.
//
// The archive is unpacked into a fresh staging folder next to `folder` and only moved into `folder`
// (overwriting files of the same name) when every entry came out whole, so a refused archive leaves
// `folder` as it was. Files are private to the user (0600, as the rest of the app's home) and never
// executable; nothing unpacked is ever run.
//
// Thread contract: any thread; no shared state (callers serialise unpacks into one folder themselves).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Error.h"

class MWZipUnpacker {
public:
    struct Limits {
        uint64_t maxEntries = 4096;
        uint64_t maxEntryBytes = 32ull << 20; // 32 MiB
        uint64_t maxTotalBytes = 96ull << 20; // 96 MiB
    };
    static constexpr const char* kErrorDomain = "MWZipUnpacker";
    enum Code {
        kOpenFailed = 1,
        kBadEntry = 2,
        kTooMany = 3,
        kTooLarge = 4,
        kReadFailed = 5,
        kWriteFailed = 6
    };

    // Whether a name from outside may be used as a relative path under a folder (rules above).
    static bool isSafeRelativePath(std::string_view name);

    // Unpacks into `folder` (created when missing). Answers the relative paths of the files unpacked.
    static core::Result<std::vector<std::string>> unpack(const std::string& zipPath,
                                                         const std::string& folder, const Limits& limits);
    // Stages the archive only: unpacks into `staging` (must not exist; created) and checks everything.
    // The caller moves the staged files with commit() or removes the staging folder.
    static core::Result<std::vector<std::string>> stage(const std::string& zipPath,
                                                        const std::string& staging, const Limits& limits);
    // The names of the archive's file entries (folders left out), read from its directory only; for
    // archives of our own bundle, so the names are not checked.
    static core::Result<std::vector<std::string>> fileNames(const std::string& zipPath);
    // Moves every staged file into `folder` (overwriting), then removes `staging`.
    static core::Status commit(const std::string& staging, const std::vector<std::string>& files,
                               const std::string& folder);
};
