#include "app/foundation/MWHomeLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/core/Files.h"

core::Result<std::unique_ptr<MWHomeLock>> MWHomeLock::acquire(const std::string& home) {
    core::files::createFolders(home);
    const std::string path = home + "/" + kLockFileName;
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return core::Error{"home", errno, "cannot open the lock file " + path + ": " + std::strerror(errno)};
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        std::string holder(32, '\0');
        const ssize_t n = ::pread(fd, holder.data(), holder.size(), 0);
        holder.resize(n > 0 ? size_t(n) : 0);
        ::close(fd);
        if (err == EWOULDBLOCK)
            return core::Error{"home", err,
                               "another storyapp" +
                                   (holder.empty() ? std::string() : " (process " + holder + ")") +
                                   " is using the home " + home + "; only one may run on a home at a time"};
        return core::Error{"home", err, "cannot lock the home " + home + ": " + std::strerror(err)};
    }
    const std::string pid = std::to_string(::getpid());
    if (::ftruncate(fd, 0) == 0) (void)::pwrite(fd, pid.data(), pid.size(), 0);
    return std::unique_ptr<MWHomeLock>(new MWHomeLock(fd));
}

MWHomeLock::~MWHomeLock() {
    ::close(fd_);
}
