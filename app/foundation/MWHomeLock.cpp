/*
 * Takes a home for one process in a fixed order: make the folder, open the lock file, lock it,
 * check that the folder takes new files, then write the process id. The id goes in last, so a
 * refused process leaves the holder's id in the file. On success the object owns the descriptor,
 * and closing it in the destructor lets the lock go.
 */
#include "app/foundation/MWHomeLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/core/Files.h"

namespace {

core::Error homeNotWritable(const std::string& home, const std::string& why) {
    return core::Error{MWHomeLock::kErrorDomain, MWHomeLock::kNotWritable,
                       "the home " + home + " cannot be written (" + why +
                           "); storyapp keeps its data there: give it a writable folder with --home or "
                           "STORYAPP_HOME"};
}

} // namespace

core::Result<std::unique_ptr<MWHomeLock>> MWHomeLock::acquire(const std::string& home) {
    // A folder that cannot be made shows up in the open below, whose errno supplies the reason.
    core::files::createFolders(home);
    const std::string path = home + "/" + kLockFileName;
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return homeNotWritable(home, "cannot open " + path + ": " + std::strerror(errno));
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Kept at once, since pread and close may overwrite errno before it is tested.
        const int err = errno;
        std::string holder(32, '\0');
        const ssize_t n = ::pread(fd, holder.data(), holder.size(), 0);
        holder.resize(n > 0 ? size_t(n) : 0);
        ::close(fd);
        if (err == EWOULDBLOCK)
            return core::Error{kErrorDomain, kHeldByAnother,
                               "another storyapp" +
                                   (holder.empty() ? std::string() : " (process " + holder + ")") +
                                   " is using the home " + home + "; only one may run on a home at a time"};
        return homeNotWritable(home, "cannot lock " + path + ": " + std::strerror(err));
    }
    // A lock file left writable in a folder that no longer is (or a file system mounted read-only since)
    // still locks: the home itself must take new files.
    if (::access(home.c_str(), W_OK | X_OK) != 0) {
        const int err = errno;
        ::close(fd);
        return homeNotWritable(home, std::strerror(err));
    }
    const std::string pid = std::to_string(::getpid());
    // Emptied first, or a shorter id would leave old digits behind: 812 written over 40517 would
    // read 81217.
    if (::ftruncate(fd, 0) == 0) (void)::pwrite(fd, pid.data(), pid.size(), 0);
    return std::unique_ptr<MWHomeLock>(new MWHomeLock(fd));
}

MWHomeLock::~MWHomeLock() {
    ::close(fd_);
}
