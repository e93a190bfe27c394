/*
 * Unpacks a zip archive in two steps. stage writes the entries into a new folder while checking
 * names, types, sizes and checksums, and commit then renames the files into the destination, so an
 * archive refused in staging changes nothing there. unpack runs both and clears the staging
 * folder; a caller using stage alone must remove that folder after an error. fileNames only lists
 * the archive's directory.
 */
#include "app/companion/MWZipUnpacker.h"

#include <sys/stat.h>
#include <unzip.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>

#include "platform/core/Files.h"

namespace fs = std::filesystem;

namespace {

core::Error zipError(int code, const std::string& message) {
    return core::Error{MWZipUnpacker::kErrorDomain, code, message};
}

// Closes the archive on every path out, including the many early error returns.
struct UnzCloser {
    void operator()(void* handle) const {
        if (handle) unzClose(handle);
    }
};

// The high byte of an entry's version field names the system that made it. For 3, Unix, the upper
// 16 bits of the external attributes hold the file mode.
constexpr uint16_t kHostUnix = 3;
// The mask leaves only the file type: mode 0100644 gives 0100000, a regular file, while a symbolic
// link's 0120777 gives 0120000 and is refused in stage.
constexpr uint32_t kTypeMask = 0170000;
constexpr uint32_t kRegular = 0100000;
constexpr uint32_t kDirectory = 0040000;

} // namespace

// Accepts names such as "a/b.png" and refuses "/a", "a//b", "a/../b" and "a/". Because of the
// last, stage takes off a folder's closing slash before it asks.
bool MWZipUnpacker::isSafeRelativePath(std::string_view name) {
    if (name.empty() || name.front() == '/') return false;
    if (name.size() >= 2 && name[1] == ':') return false; // a drive prefix ("C:")
    // A backslash is refused because some systems take it as a separator, while the split below
    // knows only the forward slash.
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f || c == '\\') return false;
    size_t start = 0;
    // The comparison includes the end of the name so that a trailing slash yields one more, empty
    // part and is refused.
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string_view::npos) end = name.size();
        const std::string_view part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        start = end + 1;
    }
    return true;
}

core::Result<std::vector<std::string>>
MWZipUnpacker::stage(const std::string& zipPath, const std::string& staging, const Limits& limits) {
    std::unique_ptr<void, UnzCloser> zip(unzOpen64(zipPath.c_str()));
    if (!zip) return zipError(kOpenFailed, "not a zip archive: " + zipPath);
    unz_global_info64 global{};
    if (unzGetGlobalInfo64(zip.get(), &global) != UNZ_OK) return zipError(kOpenFailed, "unreadable archive");
    if (global.number_entry > limits.maxEntries)
        return zipError(kTooMany, "archive lists " + std::to_string(global.number_entry) + " entries");

    std::error_code ec;
    // Staging must begin empty, so that leftovers cannot mix with this archive's files; unpack
    // removes an old folder first.
    if (fs::exists(staging, ec)) return zipError(kWriteFailed, "staging folder exists");
    if (!fs::create_directories(staging, ec)) return zipError(kWriteFailed, "cannot make staging folder");

    std::vector<std::string> files;
    std::set<std::string> seen;
    uint64_t total = 0;
    uint64_t count = 0;
    std::vector<char> buffer(64 * 1024);
    for (int rc = unzGoToFirstFile(zip.get()); rc == UNZ_OK; rc = unzGoToNextFile(zip.get())) {
        // The total checked above is only what the archive states; this counts the entries really
        // walked.
        if (++count > limits.maxEntries) return zipError(kTooMany, "too many entries");
        unz_file_info64 info{};
        char nameBuffer[1024];
        if (unzGetCurrentFileInfo64(zip.get(), &info, nameBuffer, sizeof nameBuffer, nullptr, 0, nullptr,
                                    0) != UNZ_OK)
            return zipError(kReadFailed, "unreadable entry");
        // The reported length is that of the full name even when the buffer cut it short, so a
        // name of 1024 bytes or more is refused and not read past the buffer.
        if (info.size_filename >= sizeof nameBuffer) return zipError(kBadEntry, "entry name too long");
        std::string name(nameBuffer, info.size_filename);
        // For other systems the mode is taken as 0. Type 0 passes the check below, and only a
        // trailing slash can then mark a folder.
        const uint32_t unixMode = (info.version >> 8) == kHostUnix ? (info.external_fa >> 16) : 0;
        const uint32_t type = unixMode & kTypeMask;
        bool isFolder = !name.empty() && name.back() == '/';
        if (isFolder) name.pop_back();
        if (!isSafeRelativePath(name)) return zipError(kBadEntry, "refused entry name \"" + name + "\"");
        if (type != 0 && type != kRegular && type != kDirectory)
            return zipError(kBadEntry, "entry \"" + name + "\" is a link or special file");
        if (type == kDirectory) isFolder = true;
        // Bit 0 of the flags marks an encrypted entry.
        if (info.flag & 1) return zipError(kBadEntry, "entry \"" + name + "\" is encrypted");

        const fs::path target = fs::path(staging) / name;
        if (!core::files::isInsideFolder(target.string(), staging))
            return zipError(kBadEntry, "entry \"" + name + "\" leaves the folder");
        // Folders are made in staging but not listed, so commit creates only those that hold files
        // and an empty folder does not reach the destination.
        if (isFolder) {
            fs::create_directories(target, ec);
            if (ec) return zipError(kWriteFailed, "cannot make folder " + name);
            continue;
        }
        // Turns away an entry by its stated size before anything is written; the loop below counts
        // the real bytes.
        if (info.uncompressed_size > limits.maxEntryBytes)
            return zipError(kTooLarge, "entry \"" + name + "\" too large");
        fs::create_directories(target.parent_path(), ec);
        if (ec || !core::files::isInsideFolder(target.string(), staging))
            return zipError(kWriteFailed, "cannot make folder for " + name);
        if (unzOpenCurrentFile(zip.get()) != UNZ_OK)
            return zipError(kReadFailed, "cannot open entry " + name);
        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        // Private before the first byte lands, whatever the umask.
        ::chmod(target.c_str(), 0600);
        uint64_t written = 0;
        int n = 0;
        bool ok = static_cast<bool>(out);
        while (ok &&
               (n = unzReadCurrentFile(zip.get(), buffer.data(), static_cast<unsigned>(buffer.size()))) > 0) {
            written += static_cast<uint64_t>(n);
            total += static_cast<uint64_t>(n);
            // Checked before the chunk is written. With an entry limit of 100000 bytes and full
            // chunks of 65536, the second chunk brings the count to 131072 and stops there. The
            // total runs across all entries, so many small files are limited too.
            if (written > limits.maxEntryBytes || total > limits.maxTotalBytes) {
                unzCloseCurrentFile(zip.get());
                return zipError(kTooLarge, "entry \"" + name + "\" inflates past the limit");
            }
            out.write(buffer.data(), n);
            ok = static_cast<bool>(out);
        }
        const int closed = unzCloseCurrentFile(zip.get()); // checks the CRC
        // A negative count is a read error. A failed write leaves the loop with a positive count
        // and is reported further down as a write error instead.
        if (n < 0 || closed != UNZ_OK) return zipError(kReadFailed, "entry \"" + name + "\" is damaged");
        // Closing flushes the last buffered bytes, so a full disk may show only now; the stream is
        // tested after it.
        out.close();
        if (!ok || !out) return zipError(kWriteFailed, "cannot write " + name);
        // A repeated name overwrites the staged file but is listed once; a second rename in commit
        // would find its source gone.
        if (seen.insert(name).second) files.push_back(name);
    }
    return files;
}

// Returns names as the archive holds them, repeats included and folders left out.
core::Result<std::vector<std::string>> MWZipUnpacker::fileNames(const std::string& zipPath) {
    std::unique_ptr<void, UnzCloser> zip(unzOpen64(zipPath.c_str()));
    if (!zip) return zipError(kOpenFailed, "not a zip archive: " + zipPath);
    std::vector<std::string> names;
    int rc = unzGoToFirstFile(zip.get());
    for (; rc == UNZ_OK; rc = unzGoToNextFile(zip.get())) {
        unz_file_info64 info{};
        char nameBuffer[1024];
        if (unzGetCurrentFileInfo64(zip.get(), &info, nameBuffer, sizeof nameBuffer, nullptr, 0, nullptr,
                                    0) != UNZ_OK ||
            info.size_filename >= sizeof nameBuffer)
            return zipError(kReadFailed, "unreadable entry in " + zipPath);
        std::string name(nameBuffer, info.size_filename);
        if (!name.empty() && name.back() != '/') names.push_back(std::move(name));
    }
    // Tells the true end of the directory from a read error, so a damaged archive gives an error
    // and not a shortened list.
    if (rc != UNZ_END_OF_LIST_OF_FILE) return zipError(kReadFailed, "unreadable directory in " + zipPath);
    return names;
}

// Moves the files one by one and removes the staging folder whether it succeeds or fails. Files
// placed before a failure stay in the destination.
core::Status MWZipUnpacker::commit(const std::string& staging, const std::vector<std::string>& files,
                                   const std::string& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    for (const auto& name : files) {
        const fs::path to = fs::path(folder) / name;
        fs::create_directories(to.parent_path(), ec);
        // A link planted in the folder must not carry the file elsewhere.
        if (!core::files::isInsideFolder(to.parent_path().string() + "/x", folder) ||
            fs::is_symlink(to, ec) || fs::is_directory(to, ec)) {
            fs::remove_all(staging, ec);
            return zipError(kWriteFailed, "cannot place " + name);
        }
        // Replaces an existing file of that name. A rename works only within one file system,
        // which is why unpack stages beside the destination.
        fs::rename(fs::path(staging) / name, to, ec);
        if (ec) {
            fs::remove_all(staging, ec);
            return zipError(kWriteFailed, "cannot move " + name + ": " + ec.message());
        }
    }
    fs::remove_all(staging, ec);
    return {};
}

core::Result<std::vector<std::string>>
MWZipUnpacker::unpack(const std::string& zipPath, const std::string& folder, const Limits& limits) {
    // For "pets/cat" the staging folder is "pets/cat.unpacking", a neighbour of the destination.
    const std::string staging = folder + ".unpacking";
    std::error_code ec;
    // An interrupted run may have left this folder behind, and stage refuses to start while it
    // exists.
    fs::remove_all(staging, ec);
    auto staged = stage(zipPath, staging, limits);
    if (!staged) {
        fs::remove_all(staging, ec);
        return staged.error();
    }
    // No cleanup is needed here, since commit has already removed the staging folder.
    if (auto st = commit(staging, staged.value(), folder); !st) return st.error();
    return staged.value();
}
