/*
 * Turns inotify events into eventfd wakeups. subscribe() and unsubscribe() edit two maps, tokens
 * to subscribers and watch descriptors to user counts, while one thread in run() sleeps in poll()
 * and writes to the eventfds whose watch has changed. mutex_ guards both maps between callers and
 * that thread. The destructor wakes the thread through a second eventfd and joins it before
 * closing either descriptor.
 */
#include "app/player/video/FileChangeHub.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/core/Log.h"

namespace {

constexpr const char* kHubLogTag = "FileChangeHub";
constexpr uint32_t kWatchedEvents = IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;

// An eventfd adds each eight-byte write to its counter, so pokes that pile up before a read merge
// into one wakeup.
void poke(int fd) {
    uint64_t one = 1;
    [[maybe_unused]] auto written = ::write(fd, &one, sizeof one);
}

} // namespace

std::shared_ptr<FileChangeHub> FileChangeHub::create() {
    // Non-blocking because run() reads until the queue is empty; a blocking read there would hang
    // and miss stopFD_.
    int inotifyFD = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (inotifyFD < 0) {
        LOG_ERROR(kHubLogTag, "no inotify instance (errno " << errno << ")");
        return nullptr;
    }
    int stopFD = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (stopFD < 0) {
        ::close(inotifyFD);
        return nullptr;
    }
    auto hub = std::shared_ptr<FileChangeHub>(new FileChangeHub(inotifyFD, stopFD));
    // The thread gets a raw pointer: a shared one would keep the hub alive, and the destructor
    // that stops the thread would not run.
    hub->thread_ = std::thread([raw = hub.get()] { raw->run(); });
    return hub;
}

FileChangeHub::FileChangeHub(int inotifyFD, int stopFD) : inotifyFD_(inotifyFD), stopFD_(stopFD) {}

FileChangeHub::~FileChangeHub() {
    poke(stopFD_);
    if (thread_.joinable()) thread_.join();
    ::close(inotifyFD_);
    ::close(stopFD_);
}

uint64_t FileChangeHub::subscribe(const std::string& path, int wakeFD) {
    std::lock_guard lock(mutex_);
    // The same file gives the same watch descriptor; the kernel keeps one watch for it.
    int watch = ::inotify_add_watch(inotifyFD_, path.c_str(), kWatchedEvents);
    if (watch < 0) {
        LOG_ERROR(kHubLogTag, "Unable to watch file. filePath: " << path << " errno(" << errno << ")");
        return 0;
    }
    uint64_t token = nextToken_++;
    subscribers_[token] = Subscriber{watch, wakeFD};
    // With two subscribers to one file the count is 2; the first unsubscribe() leaves 1 and the
    // watch stays, the second removes it.
    ++watchUsers_[watch];
    return token;
}

void FileChangeHub::unsubscribe(uint64_t token) {
    std::lock_guard lock(mutex_);
    auto it = subscribers_.find(token);
    if (it == subscribers_.end()) return;
    const int watch = it->second.watch;
    subscribers_.erase(it);
    auto users = watchUsers_.find(watch);
    if (users != watchUsers_.end() && --users->second == 0) {
        watchUsers_.erase(users);
        ::inotify_rm_watch(inotifyFD_, watch); // fails harmlessly when the file is gone
    }
}

size_t FileChangeHub::watchCount() {
    std::lock_guard lock(mutex_);
    return watchUsers_.size();
}

void FileChangeHub::run() {
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        pollfd fds[2] = {{inotifyFD_, POLLIN, 0}, {stopFD_, POLLIN, 0}};
        int ready = ::poll(fds, 2, -1);
        if (ready < 0 && errno == EINTR) continue;
        // Stop is tested before reading, so changes still queued at shutdown are dropped.
        if (ready < 0 || fds[1].revents) return;
        std::vector<int> changed;
        for (;;) {
            ssize_t n = ::read(inotifyFD_, buffer, sizeof buffer);
            if (n <= 0) break;
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                changed.push_back(event->wd);
                // Records vary in size: the header is followed by len bytes of name.
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        if (changed.empty()) continue;
        // Under the lock: a subscriber's eventfd stays open until it has unsubscribed.
        std::lock_guard lock(mutex_);
        for (const auto& [token, subscriber] : subscribers_) {
            for (int watch : changed) {
                // One poke per batch: with changed = {3, 3, 5}, a subscriber on watch 3 is woken
                // once.
                if (subscriber.watch == watch) {
                    poke(subscriber.wakeFD);
                    break;
                }
            }
        }
    }
}
