/*
 * Reads, writes, moves and inspects files through POSIX calls and std::filesystem, turning errno
 * into an Error or an empty answer. The writing functions ask checkFault before the real system
 * call, so a test can make a chosen call fail as if the disk had refused it. That fault plan and
 * the replaceable free-space source are process-wide state, each under its own mutex. Whole-file
 * writes build a temporary file and rename it into place, while the lower-level helpers leave
 * ordering and closing to the caller.
 */
#include "platform/core/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <system_error>

#include "platform/core/Clock.h"
#include "platform/core/Log.h"

namespace core::files {

namespace fs = std::filesystem;

namespace {

// The errno becomes the error's code, which is what isDiskFull and isPathBlocked later classify.
Error ioError(const std::string& what, const std::string& path, int err) {
    return Error{kDomain, err, what + " " + path + ": " + std::strerror(err)};
}

// The fault plan: armed_ is read on every call, the rest only while armed, under its lock.
struct FaultState {
    std::atomic<bool> armed{false};
    std::mutex mutex;
    WriteFault fault;
    // Counts only calls that passed both the path filter and the kind filter.
    int seen = 0;
    bool fired = false;
    // Files opened while armed whose path matched the filter: their writes and flushes count.
    std::set<const void*> files;
    std::set<int> descriptors;
};

FaultState& faultState() {
    static auto* s = new FaultState; // never destroyed: writers on other threads may outlive statics
    return *s;
}

// The caller holds s.mutex. A path is decisive when given; otherwise the handle must have been
// remembered by trackOpened, so under a filter a file opened before the fault was set does not
// match.
bool matchesLocked(const FaultState& s, const char* path, const void* file, int fd) {
    if (s.fault.pathContains.empty()) return true;
    if (path) return std::string_view(path).find(s.fault.pathContains) != std::string_view::npos;
    if (file) return s.files.count(file) > 0;
    return fd >= 0 && s.descriptors.count(fd) > 0;
}

// 0, or the errno the call must fail with (then also set in errno). The call is on the file named by
// `path`, or by the handle `file` or `fd`.
int checkFault(WriteCall call, const char* path, const void* file = nullptr, int fd = -1) {
    auto& s = faultState();
    if (!s.armed.load(std::memory_order_relaxed)) return 0;
    std::lock_guard lock(s.mutex);
    // Asked again under the lock, since clearWriteFault may have run after the first look.
    if (!s.armed.load(std::memory_order_relaxed)) return 0;
    if (!matchesLocked(s, path, file, fd)) return 0;
    if (s.fault.call != WriteCall::Any && s.fault.call != call) return 0;
    ++s.seen;
    // With nth = 3, calls 1 and 2 pass and call 3 fails; call 4 and later ones fail only when the
    // fault is sticky.
    if (s.seen < s.fault.nth || (s.seen > s.fault.nth && !s.fault.sticky)) return 0;
    s.fired = true;
    // Callers read errno after a failure, so an injected one must leave it set just as the system
    // call would.
    errno = s.fault.error;
    return s.fault.error;
}

// Remembers a file just opened under a filtered fault, so that its later writes count.
void trackOpened(const std::string& path, const void* file, int fd) {
    auto& s = faultState();
    if (!s.armed.load(std::memory_order_relaxed)) return;
    std::lock_guard lock(s.mutex);
    // Without a filter every call matches anyway, so there is nothing to remember.
    if (s.fault.pathContains.empty() || path.find(s.fault.pathContains) == std::string::npos) return;
    if (file) s.files.insert(file);
    if (fd >= 0) s.descriptors.insert(fd);
}

// Each attempt, including a retry, counts as one Write call for the fault plan. Empty input
// succeeds without any write or count.
bool writeAllChecked(int fd, std::string_view bytes, const char* path) {
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        if (checkFault(WriteCall::Write, path, nullptr, fd)) return false;
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // A short write is continued: if 4 of 10 bytes went out, the next round offers the
        // remaining 6.
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

// "r+" counts as writing because of the plus sign; "rb" and a null mode do not.
bool writesToFile(const char* mode) {
    return mode && (std::strchr(mode, 'w') || std::strchr(mode, 'a') || std::strchr(mode, '+'));
}

std::mutex& sourceMutex() {
    static auto* m = new std::mutex; // never destroyed: used by threads that outlive statics
    return *m;
}
FreeSpaceSource& sourceSlot() {
    static auto* s = new FreeSpaceSource; // never destroyed, like its lock
    return *s;
}

} // namespace

// The order matters: write, flush, close, then rename. Renaming before the flush could, after a
// power loss, leave the final name on a file without its contents. If the path is a symbolic link,
// the rename replaces the link and not the file it points to.
Status writeAtomically(const std::string& path, std::string_view bytes, Flush flush) {
    fs::path target(path);
    std::string folder = target.has_parent_path() ? target.parent_path().string() : ".";
    // The temporary file shares the target's folder because rename cannot cross file systems. For
    // "/data/a.json" it is "/data/.a.json.tmp-" and six characters, which mkstemp fills in place,
    // so pattern later holds the real name.
    std::string pattern = folder + "/." + target.filename().string() + ".tmp-XXXXXX";
    int fd = checkFault(WriteCall::Create, path.c_str()) ? -1 : ::mkstemp(pattern.data());
    if (fd < 0) return ioError("cannot create a temporary file for", path, errno);
    // mkstemp makes the file 0600, which it keeps: what the app writes is private to its user.
    const bool toDisk = flush == Flush::ToDisk;
    bool ok = writeAllChecked(fd, bytes, path.c_str()) &&
              (!toDisk || (!checkFault(WriteCall::Sync, path.c_str()) && ::fsync(fd) == 0));
    // Saved before close, which may overwrite errno.
    int err = errno;
    // A close can report a delayed write error. It counts only when nothing failed earlier, so the
    // first cause is kept.
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && (checkFault(WriteCall::Rename, path.c_str()) || ::rename(pattern.c_str(), path.c_str()) != 0)) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(pattern.c_str());
        return ioError("cannot write", path, err);
    }
    if (!toDisk) return Status::success();
    // Make the rename itself durable.
    int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return Status::success();
}

// O_APPEND places each write at the current end of the file, even with other writers. After a
// failure partway, the bytes already written stay.
Status append(const std::string& path, std::string_view bytes) {
    int fd = openForWriting(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return ioError("cannot open", path, errno);
    bool ok = writeAllChecked(fd, bytes, path.c_str());
    int err = errno;
    ::close(fd);
    if (!ok) return ioError("cannot append to", path, err);
    return Status::success();
}

// The caller owns the descriptor and must close it. O_CLOEXEC is added whatever the flags, so
// programs started later do not inherit it.
int openForWriting(const std::string& path, int flags, unsigned mode) {
    if ((flags & O_CREAT) && checkFault(WriteCall::Create, path.c_str())) return -1;
    int fd = ::open(path.c_str(), flags | O_CLOEXEC, static_cast<mode_t>(mode));
    if (fd >= 0) trackOpened(path, nullptr, fd);
    return fd;
}

std::FILE* openFile(const std::string& path, const char* mode) {
    const bool writes = writesToFile(mode);
    // A mode such as "r+" counts as a Create call too, although it does not create a missing file.
    if (writes && checkFault(WriteCall::Create, path.c_str())) return nullptr;
    std::FILE* file = std::fopen(path.c_str(), mode);
    if (file && writes) trackOpened(path, file, -1);
    return file;
}

bool writeAll(int fd, std::string_view bytes) {
    // No path is known here, so a filtered fault recognises the file by its descriptor.
    return writeAllChecked(fd, bytes, nullptr);
}

// The bytes may only reach the stdio buffer, so a full disk can first show in flushFile; success
// here does not mean they were written. A size of 0 returns early and is not counted by the fault
// plan.
bool writeFile(std::FILE* out, const void* bytes, size_t size) {
    if (size == 0) return true;
    if (checkFault(WriteCall::Write, nullptr, out)) return false;
    return std::fwrite(bytes, 1, size, out) == size;
}

// Counts as a Sync call but only hands the buffer to the system; waiting for the disk takes
// syncFile.
bool flushFile(std::FILE* out) {
    if (checkFault(WriteCall::Sync, nullptr, out)) return false;
    return std::fflush(out) == 0;
}

bool syncFile(int fd) {
    if (checkFault(WriteCall::Sync, nullptr, nullptr, fd)) return false;
    return ::fsync(fd) == 0;
}

Status rename(const std::string& from, const std::string& to) {
    if (checkFault(WriteCall::Rename, to.c_str()) || ::rename(from.c_str(), to.c_str()) != 0) {
        // Taken before the message is built, since allocating strings may change errno.
        const int err = errno;
        return Error{kDomain, err, "cannot move " + from + " to " + to + ": " + std::strerror(err)};
    }
    return Status::success();
}

bool isDiskFull(int err) {
    return err == ENOSPC || err == EDQUOT || err == EFBIG;
}

bool isDiskFull(const Error& error) {
    // The domain is checked first because a code from another domain need not be an errno.
    return error.domain == kDomain && isDiskFull(static_cast<int>(error.code));
}

bool isPathBlocked(int err) {
    return err == EISDIR || err == ENOTDIR || err == EACCES || err == EPERM || err == EROFS;
}

bool isPathBlocked(const Error& error) {
    return error.domain == kDomain && isPathBlocked(static_cast<int>(error.code));
}

// Starts a new plan: the count, the fired mark and the remembered handles of the previous one are
// dropped. Arming comes last.
void setWriteFault(WriteFault fault) {
    auto& s = faultState();
    std::lock_guard lock(s.mutex);
    s.fault = std::move(fault);
    s.seen = 0;
    s.fired = false;
    s.files.clear();
    s.descriptors.clear();
    s.armed.store(true, std::memory_order_relaxed);
}

// Only disarms; the fired mark stays, so writeFaultFired can still be asked afterwards.
void clearWriteFault() {
    auto& s = faultState();
    std::lock_guard lock(s.mutex);
    s.armed.store(false, std::memory_order_relaxed);
}

bool writeFaultFired() {
    auto& s = faultState();
    std::lock_guard lock(s.mutex);
    return s.fired;
}

int injectedWriteError(WriteCall call, const char* path) {
    // With no path, the empty string matches only a fault without a filter.
    return checkFault(call, path ? path : "");
}

std::optional<std::string> readAll(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    // Checks the open descriptor and not the path, so the file checked is the one read even if the
    // path is replaced meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    std::string out;
    // The size is only a hint: reading goes on until read answers 0, so a file that grows
    // meanwhile is still taken in.
    out.reserve(static_cast<size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        out.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return out;
}

Result<std::string> safeName(std::string_view text) {
    auto refuse = [&](const char* why) { return Error{kDomain, EINVAL, std::string("unsafe name: ") + why}; };
    if (text.empty()) return refuse("empty");
    if (text == "." || text == "..") return refuse("dot entry");
    // Unsigned, so that UTF-8 bytes from 0x80 up are not negative and refused as control
    // characters.
    for (unsigned char c : text) {
        if (c == '/' || c == '\\') return refuse("path separator");
        if (c < 0x20 || c == 0x7F) return refuse("control character");
    }
    return std::string(text);
}

bool isSafeName(std::string_view text) {
    return safeName(text).ok();
}

// Compares whole path components, so "/data/ab" is not inside "/data/a" as a text prefix would
// suggest. A path that cannot be resolved counts as outside.
bool isInsideFolder(const std::string& path, const std::string& folder) {
    std::error_code ec;
    fs::path base = fs::weakly_canonical(folder, ec);
    if (ec) return false;
    fs::path candidate = fs::weakly_canonical(path, ec);
    if (ec) return false;
    auto b = base.begin(), be = base.end();
    auto c = candidate.begin(), ce = candidate.end();
    // weakly_canonical may leave a trailing empty element for a trailing separator.
    if (be != b && std::prev(be)->empty()) --be;
    if (ce != c && std::prev(ce)->empty()) --ce;
    for (; b != be; ++b, ++c) {
        if (c == ce || *b != *c) return false;
    }
    // Nothing left over means the path is the folder itself.
    return c != ce;
}

std::optional<std::string> moveAside(const std::string& path) {
    std::time_t t = static_cast<std::time_t>(Clock::current());
    std::tm parts{};
    ::gmtime_r(&t, &parts);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &parts);
    std::string base = path + ".corrupt-" + stamp;
    std::string target = base;
    std::error_code ec;
    // Looks for a free name because rename would replace an existing file: first
    // "x.corrupt-20140309-153045" (the stamp is in UTC), then the same with "-1", "-2" and so on.
    // symlink_status makes a dangling link count as taken.
    for (int i = 1; fs::exists(fs::symlink_status(target, ec)) && i < 1000; ++i) {
        target = base + "-" + std::to_string(i);
    }
    if (::rename(path.c_str(), target.c_str()) != 0) {
        LOG_ERROR("files", "cannot move aside " << path << ": " << std::strerror(errno));
        return std::nullopt;
    }
    LOG_WARN("files", "moved a damaged file aside: " << target);
    return target;
}

std::optional<uint64_t> freeSpace(const std::string& path) {
    FreeSpaceSource source;
    {
        std::lock_guard lock(sourceMutex());
        // Copied under the lock but called after it is released, so a slow source blocks nobody
        // and may itself call setFreeSpaceSource.
        source = sourceSlot();
    }
    if (source) return source(path);
    struct statvfs st {};
    if (::statvfs(path.c_str(), &st) != 0) return std::nullopt;
    // f_bavail counts blocks of f_frsize bytes: 1000 blocks of 4096 make 4096000. Both are widened
    // first so that the product is computed in 64 bits.
    return static_cast<uint64_t>(st.f_bavail) * static_cast<uint64_t>(st.f_frsize);
}

void setFreeSpaceSource(FreeSpaceSource source) {
    std::lock_guard lock(sourceMutex());
    sourceSlot() = std::move(source);
}

std::optional<uint64_t> fileSize(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return static_cast<uint64_t>(st.st_size);
}

bool exists(const std::string& path) {
    struct stat st {};
    // stat follows symbolic links, so a link whose target is missing counts as not existing.
    return ::stat(path.c_str(), &st) == 0;
}

bool isDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::vector<std::string> list(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    // The error code is tested each round; a failure partway ends the loop and keeps the names
    // found so far.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        names.push_back(it->path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool createFolders(const std::string& path) {
    std::error_code ec;
    fs::create_directories(path, ec);
    // create_directories answers false for a folder that is already there, so the result is asked
    // of the file system instead.
    return fs::is_directory(path, ec);
}

bool remove(const std::string& path) {
    std::error_code ec;
    // For a missing path fs::remove answers false without an error. A symbolic link is removed
    // itself, not its target.
    return fs::remove(path, ec) && !ec;
}

} // namespace core::files
