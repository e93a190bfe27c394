#pragma once
// GrowingFileReply: the body of one loopback reply for a video cache file that a download may still be
// writing. It announces the video's full length from the start (the length stored for the video id when
// the download's first response came) and hands out only bytes that are already on disk; a read beyond the
// written part waits until the file grows past it.
//
//     auto reply = GrowingFileReply::create(path, "/123_save.mp4", connection);
//     reply->setOffset(rangeStart);
//     size_t n = reply->readDataOfLength(buffer, 262144);   // blocks until bytes are on disk
//     if (n == 0) { /* gave up: close the connection */ }
//
// Waiting costs nothing: the reader sleeps until the file changes (inotify: through the connection's
// FileChangeHub, one watch per file for every reply, else an instance of its own), the client closes its side
// of the connection, the shared clock moves (tests) or connectionDidClose() wakes it. It never waits without
// end: a reply that has handed out nothing for idleTimeoutSeconds() of core::Clock time gives up (a download
// that stopped for good). Waiting replies are bounded: a read that must wait while the connection already
// has LoopbackConnection::kMaxWaitingReplies waiting gives up at once.
//
// The one rule: call connectionDidClose() when the connection ends or the server stops; a reader blocked in
// readDataOfLength() is woken and answers 0 at once.
//
// Thread contract: setOffset() and readDataOfLength() are called by one connection thread at a time (never
// two at once); connectionDidClose(), abort() and the getters may be called from any thread.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class FileChangeHub;
class LoopbackConnection;

class GrowingFileReply {
public:
    // Seconds of core::Clock time without a byte handed out after which a waiting read gives up.
    static constexpr double kDefaultIdleTimeoutSeconds = 30.0;
    // The largest chunk one read hands out.
    static constexpr size_t kMaxChunk = 262144;

    // A reply for the file at `filePath`. With a request path ("/<video id>_save.mp4") the announced length
    // is the full length stored for that id (0 when none is stored); without one it is the file's size.
    // Nothing when the path is empty or the file's attributes cannot be read (logged as a warning).
    static std::shared_ptr<GrowingFileReply> create(const std::string& filePath,
                                                    const std::optional<std::string>& requestPath,
                                                    std::weak_ptr<LoopbackConnection> connection = {});
    ~GrowingFileReply();
    GrowingFileReply(const GrowingFileReply&) = delete;
    GrowingFileReply& operator=(const GrowingFileReply&) = delete;

    // The length announced to the client.
    uint64_t contentLength() const { return fileLength_; }
    // Bytes handed out so far, counted from the file's start.
    uint64_t offset() const { return fileOffset_.load(); }
    // Moves the reply to a position. Opens the file if needed; a failing open or seek aborts the reply.
    void setOffset(uint64_t position);
    // Copies up to `length` bytes (at most kMaxChunk, never past contentLength()) from the current offset
    // into `buffer`, waiting until at least one of them is on disk. Answers the count; 0 when the reply
    // gave up (aborted, closed, idle time-out, the file vanished or ended early) or is done.
    size_t readDataOfLength(char* buffer, size_t length);
    // Exactly when every announced byte has been handed out.
    bool isDone() const { return fileOffset_.load() == fileLength_; }
    const std::string& filePath() const { return filePath_; }
    bool isAsynchronous() const { return true; }
    // Stops all reading: a waiting read answers 0, the file is closed as soon as no read uses it.
    void connectionDidClose();
    // Gives up: no further read hands out data and the file is not opened again.
    void abort();
    bool isAborted() const { return aborted_.load(); }

    // The connection's socket (-1: unknown). A waiting read watches it and gives up as soon as the client
    // closes its side. Set by the connection thread before the first read; never read, written or closed
    // here.
    void setPeerSocket(int fd) { peerSocket_ = fd; }

    double idleTimeoutSeconds() const { return idleTimeoutSeconds_.load(); }
    void setIdleTimeoutSeconds(double seconds) { idleTimeoutSeconds_.store(seconds); }

private:
    GrowingFileReply(std::string filePath, uint64_t fileLength, std::weak_ptr<LoopbackConnection> connection);
    bool openFileIfNeeded();
    void closeFilesLocked();
    // Sleeps until the file changes, the clock moves, the reply is woken or `seconds` pass.
    void waitForChange(double seconds);

    const std::string filePath_;
    const uint64_t fileLength_;
    std::weak_ptr<LoopbackConnection> connection_;
    std::atomic<uint64_t> fileOffset_{0};
    uint64_t readOffset_ = 0; // the reading thread only
    std::atomic<bool> aborted_{false};
    std::atomic<bool> closed_{false};
    std::atomic<double> idleTimeoutSeconds_{kDefaultIdleTimeoutSeconds};

    std::mutex mutex_; // guards the descriptors and readerActive_
    int fileFD_ = -1;
    int watchFD_ = -1; // inotify instance watching the file
    int wakeFD_ = -1;  // eventfd that connectionDidClose() and clock moves write
    bool readerActive_ = false;
    int peerSocket_ = -1;
    uint64_t clockObserver_ = 0;
    std::shared_ptr<FileChangeHub> hub_; // the shared watch, when the connection has one
    uint64_t hubToken_ = 0;
};
