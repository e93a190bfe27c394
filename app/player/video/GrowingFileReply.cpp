// Reading a cache file that a download may still be writing: only bytes on disk are handed out, a read past
// them sleeps on an inotify watch of the file (regular files are always "readable" to poll and epoll, so
// the descriptor itself cannot tell that the file grew), and an idle time-out on core::Clock bounds the wait.
#include "app/player/video/GrowingFileReply.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "app/foundation/MWUtilityClass.h"
#include "app/player/video/FileChangeHub.h"
#include "app/player/video/LoopbackConnection.h"
#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/core/Numbers.h"

namespace {

constexpr const char* kReplyLogTag = "GrowingFileReply";

// The announced length of a video: its stored full length, read as a signed decimal; 0 when none is
// stored or it is not a positive number.
uint64_t replyStoredFullLength(const std::string& requestPath) {
    auto videoID = LoopbackConnection::videoIDFromRequestPath(requestPath);
    if (!videoID) return 0;
    core::Json stored = MWUtilityClass::getVideoContentLengthWithID(*videoID);
    if (stored.is_null()) return 0;
    int64_t value = core::Numbers::integerValue(stored);
    return value > 0 ? static_cast<uint64_t>(value) : 0;
}

void drainReplyFD(int fd) {
    char scratch[4096];
    while (::read(fd, scratch, sizeof scratch) > 0) {
    }
}

} // namespace

std::shared_ptr<GrowingFileReply> GrowingFileReply::create(const std::string& filePath,
                                                           const std::optional<std::string>& requestPath,
                                                           std::weak_ptr<LoopbackConnection> connection) {
    if (filePath.empty()) {
        LOG_WARN(kReplyLogTag, "Init failed - Nil filePath");
        return nullptr;
    }
    struct stat st {};
    if (::stat(filePath.c_str(), &st) != 0) {
        LOG_WARN(kReplyLogTag, "Init failed - Unable to get file attributes. filePath: " << filePath);
        return nullptr;
    }
    uint64_t length = requestPath ? replyStoredFullLength(*requestPath) : static_cast<uint64_t>(st.st_size);
    return std::shared_ptr<GrowingFileReply>(new GrowingFileReply(filePath, length, std::move(connection)));
}

GrowingFileReply::GrowingFileReply(std::string filePath, uint64_t fileLength,
                                   std::weak_ptr<LoopbackConnection> connection)
    : filePath_(std::move(filePath)), fileLength_(fileLength), connection_(std::move(connection)) {}

GrowingFileReply::~GrowingFileReply() {
    if (clockObserver_) core::Clock::removeMoveObserver(clockObserver_);
    clockObserver_ = 0;
    std::lock_guard lock(mutex_);
    closeFilesLocked();
}

bool GrowingFileReply::openFileIfNeeded() {
    if (aborted_.load() || closed_.load()) return false;
    std::lock_guard lock(mutex_);
    if (fileFD_ >= 0) return true;
    if (wakeFD_ < 0) wakeFD_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFD_ < 0) {
        LOG_ERROR(kReplyLogTag, "Unable to open file. filePath: " << filePath_);
        return false;
    }
    // The watch comes first: a write that lands between it and the first size check still wakes the reader.
    // The connection's hub shares one watch per file among its replies and pokes wakeFD_.
    auto connection = connection_.lock();
    hub_ = connection ? connection->fileChangeHub() : nullptr;
    bool watching = false;
    if (hub_) {
        hubToken_ = hub_->subscribe(filePath_, wakeFD_);
        watching = hubToken_ != 0;
    } else {
        watchFD_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        watching = watchFD_ >= 0 && ::inotify_add_watch(watchFD_, filePath_.c_str(),
                                                        IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB |
                                                            IN_DELETE_SELF | IN_MOVE_SELF) >= 0;
    }
    if (!watching) {
        LOG_ERROR(kReplyLogTag, "Unable to watch file. filePath: " << filePath_ << " errno(" << errno << ")");
        closeFilesLocked();
        return false;
    }
    fileFD_ = ::open(filePath_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fileFD_ < 0) {
        LOG_ERROR(kReplyLogTag, "Unable to open file. filePath: " << filePath_);
        closeFilesLocked();
        return false;
    }
    // The observer only pokes the eventfd, which stays open until the observer has been removed (the
    // destructor). The observer takes no lock of ours, so registering under mutex_ cannot deadlock.
    if (!clockObserver_) {
        int wake = wakeFD_;
        clockObserver_ = core::Clock::addMoveObserver([wake] {
            uint64_t one = 1;
            [[maybe_unused]] auto written = ::write(wake, &one, sizeof one);
        });
    }
    return true;
}

void GrowingFileReply::closeFilesLocked() {
    // The eventfd stays open while the clock observer may still poke it; the destructor closes it last.
    if (hubToken_) hub_->unsubscribe(hubToken_); // before the eventfd it pokes can close
    hubToken_ = 0;
    if (fileFD_ >= 0) ::close(fileFD_);
    if (watchFD_ >= 0) ::close(watchFD_);
    fileFD_ = -1;
    watchFD_ = -1;
    if (!clockObserver_ && wakeFD_ >= 0) {
        ::close(wakeFD_);
        wakeFD_ = -1;
    }
}

void GrowingFileReply::setOffset(uint64_t position) {
    if (!openFileIfNeeded()) return;
    readOffset_ = position;
    fileOffset_.store(position);
}

size_t GrowingFileReply::readDataOfLength(char* buffer, size_t length) {
    if (!openFileIfNeeded()) return 0;
    {
        std::lock_guard lock(mutex_);
        if (fileFD_ < 0) return 0;
        readerActive_ = true;
    }
    struct ReaderScope {
        GrowingFileReply* self;
        std::shared_ptr<LoopbackConnection> waitingIn; // the connection whose waiting slot this read holds
        ~ReaderScope() {
            if (waitingIn) waitingIn->endWaiting();
            std::lock_guard lock(self->mutex_);
            self->readerActive_ = false;
            if (self->closed_.load()) self->closeFilesLocked();
        }
    } scope{this, nullptr};

    if (readOffset_ >= fileLength_) return 0;
    const size_t wanted = static_cast<size_t>(
        std::min<uint64_t>({static_cast<uint64_t>(std::min(length, kMaxChunk)), fileLength_ - readOffset_}));
    if (wanted == 0) return 0;
    double waitingSince = core::Clock::current();
    while (!aborted_.load() && !closed_.load()) {
        struct stat st {};
        if (::stat(filePath_.c_str(), &st) != 0) {
            LOG_ERROR(kReplyLogTag, "File vanished. filePath: " << filePath_);
            abort();
            return 0;
        }
        auto onDisk = static_cast<uint64_t>(st.st_size);
        if (onDisk > readOffset_) {
            size_t toRead = static_cast<size_t>(std::min<uint64_t>(wanted, onDisk - readOffset_));
            ssize_t n = ::pread(fileFD_, buffer, toRead, static_cast<off_t>(readOffset_));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                LOG_ERROR(kReplyLogTag, "Error(" << errno << ") reading file(" << filePath_ << ")");
                abort();
                return 0;
            }
            if (n == 0) {
                LOG_ERROR(kReplyLogTag, "Read EOF on file(" << filePath_ << ")");
                abort();
                return 0;
            }
            readOffset_ += static_cast<uint64_t>(n);
            fileOffset_.store(readOffset_);
            return static_cast<size_t>(n);
        }
        double idle = core::Clock::current() - waitingSince;
        double limit = idleTimeoutSeconds_.load();
        if (idle >= limit) {
            LOG_WARN(kReplyLogTag, "No data for " << limit << " s at " << readOffset_ << " of " << fileLength_
                                                  << ", giving up. filePath: " << filePath_);
            abort();
            return 0;
        }
        if (!scope.waitingIn) {
            // A slot among the connection's waiting replies, held until this read returns; none left: give
            // up.
            std::shared_ptr<LoopbackConnection> connection;
            {
                std::lock_guard lock(mutex_);
                connection = connection_.lock();
            }
            if (connection) {
                if (!connection->beginWaiting()) {
                    LOG_WARN(kReplyLogTag, "Too many replies waiting, giving up. filePath: " << filePath_);
                    abort();
                    return 0;
                }
                scope.waitingIn = std::move(connection);
            }
        }
        waitForChange(limit - idle);
    }
    return 0;
}

void GrowingFileReply::waitForChange(double seconds) {
    // A manual clock moves only when told, and announces it through the eventfd: wait for that instead.
    int timeoutMs = -1;
    if (!core::Clock::shared()->isManual()) {
        timeoutMs = static_cast<int>(std::clamp(std::ceil(seconds * 1000.0), 1.0, 3600000.0));
    }
    // The socket is watched for its peer's close only (POLLRDHUP): a next request pipelined on the same
    // connection does not wake the reader.
    // Without a watch of its own (the hub pokes wakeFD_) the first entry is ignored by poll.
    pollfd fds[3] = {{watchFD_, POLLIN, 0}, {wakeFD_, POLLIN, 0}, {peerSocket_, POLLRDHUP, 0}};
    int ready = ::poll(fds, peerSocket_ >= 0 ? 3 : 2, timeoutMs);
    if (ready > 0) {
        if (watchFD_ >= 0 && fds[0].revents) drainReplyFD(watchFD_);
        if (fds[1].revents) drainReplyFD(wakeFD_);
        if (peerSocket_ >= 0 && fds[2].revents) {
            LOG_DEBUG(kReplyLogTag,
                      "the client closed the connection while waiting. filePath: " << filePath_);
            closed_.store(true);
        }
    }
}

void GrowingFileReply::connectionDidClose() {
    closed_.store(true);
    std::lock_guard lock(mutex_);
    connection_.reset();
    if (!readerActive_) {
        closeFilesLocked();
    } else if (wakeFD_ >= 0) {
        uint64_t one = 1;
        [[maybe_unused]] auto written = ::write(wakeFD_, &one, sizeof one);
    }
}

void GrowingFileReply::abort() {
    aborted_.store(true);
    std::lock_guard lock(mutex_);
    if (wakeFD_ >= 0) {
        uint64_t one = 1;
        [[maybe_unused]] auto written = ::write(wakeFD_, &one, sizeof one);
    }
}
