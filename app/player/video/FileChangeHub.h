#pragma once
// FileChangeHub: one inotify instance and one watching thread for every reply of the loopback video server.
// A reply that waits for its file to grow subscribes with an eventfd of its own; a change of the file (data
// written, closed, moved, deleted) pokes the eventfd of every subscriber of that file. Replies of one file
// share one watch; a process has few inotify instances (128 by default) and the server would otherwise
// spend one on every waiting reply.
//
//     auto hub = FileChangeHub::create();          // nothing when inotify cannot be had
//     uint64_t token = hub->subscribe(path, wakeFD); // 0 when the file cannot be watched
//     ... poll(wakeFD) ...
//     hub->unsubscribe(token);                      // before closing wakeFD
//
// The one rule: unsubscribe before closing the eventfd; once unsubscribe() has returned the hub never
// writes to it again.
//
// Thread contract: any thread. The hub's own thread only reads inotify and writes eventfds; it ends (and is
// joined) in the destructor.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class FileChangeHub {
public:
    static std::shared_ptr<FileChangeHub> create();
    ~FileChangeHub();
    FileChangeHub(const FileChangeHub&) = delete;
    FileChangeHub& operator=(const FileChangeHub&) = delete;

    // Pokes `wakeFD` (an eventfd) on every change of the file at `path` from now on. 0 when it cannot be
    // watched (it does not exist, or the system refused the watch).
    uint64_t subscribe(const std::string& path, int wakeFD);
    void unsubscribe(uint64_t token);
    // Files watched at the moment (one per file, whatever the number of subscribers).
    size_t watchCount();

private:
    FileChangeHub(int inotifyFD, int stopFD);
    void run();

    struct Subscriber {
        int watch = -1;
        int wakeFD = -1;
    };
    const int inotifyFD_;
    const int stopFD_;
    std::mutex mutex_;
    uint64_t nextToken_ = 1;
    std::map<uint64_t, Subscriber> subscribers_;
    std::map<int, size_t> watchUsers_; // watch descriptor → subscribers
    std::thread thread_;
};
