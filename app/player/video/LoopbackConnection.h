#pragma once
// LoopbackConnection: what the loopback video server answers. Each GET asks httpResponseForMethod() for a
// reply; a video cache file gets a GrowingFileReply, which the server drives as the body of a 200 (or of a
// 206 for a "Range", against the announced full length), anything else is answered 404.
//
//     auto connection = LoopbackConnection::create(MWUtilityClass::getVideoCacheFolderPath());
//     net::LoopbackServer server;
//     connection->install(server);     // before server.start()
//     server.start();
//     ...
//     connection->closeAll();          // before server.stop(): wakes every reply still waiting for bytes
//     server.stop();
//
// What waiting costs is bounded: the replies share one FileChangeHub (one inotify instance, one watch per
// file), and at most kMaxWaitingReplies replies wait for bytes at once. Past that a request whose start is
// not on disk yet is answered 503 with "Retry-After" (kRetryAfterSeconds), and a reply already sending
// that would have to wait closes its connection; a request for bytes on disk is served as always.
//
// Only names "<video id>_save.mp4" (a decimal id, with an optional leading "-" for a course video) that
// are regular files directly inside the document root are served: no folders, no other names, no symbolic
// links, nothing outside the root.
//
// The one rule: closeAll() before stopping the server. A reply waiting for a download holds its connection
// thread, and the server's stop would otherwise wait for it (up to the idle time-out).
//
// Thread contract: install() before the server starts, on any one thread; httpResponseForMethod() runs on
// the server's connection threads, several at once; closeAll() and the setters may be called from any
// thread.
#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace net {
class LoopbackServer;
}
class FileChangeHub;
class GrowingFileReply;

class LoopbackConnection : public std::enable_shared_from_this<LoopbackConnection> {
public:
    static constexpr size_t kMaxWaitingReplies = 32;
    static constexpr int kRetryAfterSeconds = 1;
    // The video server's connection threads: a few at start, and never more than every waiting reply plus
    // room for the requests for bytes on disk. A crowd of clients past that waits for a thread (and slow
    // request heads give way, net::LoopbackServer), so it can never grow the process's threads.
    static constexpr size_t kServerWorkers = 2;
    static constexpr size_t kServerMaxThreads = kMaxWaitingReplies + 8;

    static std::shared_ptr<LoopbackConnection> create(std::string documentRoot);
    LoopbackConnection(const LoopbackConnection&) = delete;
    LoopbackConnection& operator=(const LoopbackConnection&) = delete;

    const std::string& documentRoot() const { return documentRoot_; }

    // Registers the one route of the video server on `server` (its GET replies, HEAD included).
    void install(net::LoopbackServer& server);

    // The reply for a request path, or nothing (not found). The method is not looked at. Nothing once
    // closeAll() has run.
    std::shared_ptr<GrowingFileReply> httpResponseForMethod(const std::string& method,
                                                            const std::string& path);
    // The cache file a request path names, when it is one that may be served (see the file comment); the
    // file need not exist.
    std::optional<std::string> filePathForURI(const std::string& path) const;
    // The video id of a request path "/<id>_..." ("/<id>" when there is no "_"): a decimal number with an
    // optional leading "-"; nothing otherwise.
    static std::optional<std::string> videoIDFromRequestPath(const std::string& path);

    // Tells every live reply that its connection closed and refuses later requests.
    void closeAll();
    // The idle time-out given to new replies (GrowingFileReply::kDefaultIdleTimeoutSeconds by default).
    void setIdleTimeoutSeconds(double seconds);
    // Replies made and not yet released by the server.
    size_t liveReplyCount();

    // The watch the replies share (null when inotify could not be had: each reply then watches alone).
    const std::shared_ptr<FileChangeHub>& fileChangeHub() const { return hub_; }
    // A waiting slot for a reply's read: false when kMaxWaitingReplies are taken. endWaiting() gives it back.
    bool beginWaiting();
    void endWaiting();
    size_t waitingReplyCount() const { return waiting_.load(); }

private:
    explicit LoopbackConnection(std::string documentRoot);

    const std::string documentRoot_;
    std::mutex mutex_;
    bool closed_ = false;
    double idleTimeoutSeconds_;
    std::vector<std::weak_ptr<GrowingFileReply>> replies_;
    const std::shared_ptr<FileChangeHub> hub_;
    std::atomic<size_t> waiting_{0};
};
