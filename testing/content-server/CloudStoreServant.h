#pragma once
// The content server playing the QQ cloud store for the app's picture and music uploads:
// - GET "/weiyun/upload_photo" and "/weiyun/upload_music": checks the query (app id, access token, openid,
//   format json, sha and md5 as hex, size, a stored name, upload_type control) and answers an upload
//   address: {"ret": 0, "data": {"csum", "file_id", "host": "127.0.0.1", "port": this server's port}}.
// - POST "/ftn_handler": one chunk in the FTN framing (16-byte header, 340-byte upload block, the chunk;
//   big-endian). It checks the magic, the command 1000, the lengths, the check-sum of an address it gave
//   and the SHA-1 of that upload, and that the chunk starts at the offset it asked for; then it keeps the
//   bytes and answers status 0 with the next offset, or 1 once the file is whole (and its SHA-1 matches).
//   A store decides for itself when it holds a file: a chunk of an upload whose bytes it already keeps
//   whole (another upload of the same SHA-1 and size that completed) is answered 1 at once, at whatever
//   offset it comes, and the upload shares that upload's bytes.
//   Uploads survive between requests (and between runs of the app) by their check-sum. The bytes of an
//   upload are kept in a file of its own under the data folder (".cloud-store"), as a store keeps them,
//   and its SHA-1 grows with every chunk: a large upload costs the server no memory and is not read again
//   to be checked. Writing and hashing run on a keeper thread behind the replies, as a store's disks do
//   behind its front end: a chunk is answered once it is checked and queued, the last one once every byte
//   before it is written and hashed. A chunk that could not be written fails the upload at the next chunk
//   (status 2). At most kQueuedChunks chunks wait for the keeper; a chunk arriving past that waits.
//
// Faults a test can set (shared(), reset by installing): drop the next chunk (ask for it again), restart
// the upload (forget its bytes, ask for offset 0), answer an offset past the file, never advance, close
// the connection in the middle of the reply, refuse (status 2), answer a reply too short for its status,
// or fail the address request with a return code. Each fault applies to `times` chunks (-1: every one).
//
// Thread contract: every member may be called from any thread.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Digest.h"

namespace content_server {

class ContentServer;

class CloudStoreServant {
public:
    static constexpr uint32_t kMagic = 0xABCD9876u;
    static constexpr size_t kQueuedChunks = 32;

    enum class ChunkFault {
        None,
        DropChunk,
        Restart,
        WrongOffset,
        NeverAdvance,
        CloseMidReply,
        Refuse,
        ShortReply
    };

    struct Session {
        std::string fileId;
        std::string sha1Hex;
        std::string md5Hex;
        uint64_t size = 0;
        std::string name;
        std::string bytes; // received so far, in order (read from the upload's file by session())
        bool complete = false;
    };
    // One chunk request as read.
    struct Chunk {
        uint32_t offset = 0;
        uint32_t length = 0;
        std::optional<std::string> problem;
    };

    static void install(ContentServer& server);
    static CloudStoreServant& shared();

    void reset();
    void setChunkFault(ChunkFault fault, int times = 1);
    // Fails the next address requests with this "ret" (0: normal answers).
    void setAddressReturnCode(int64_t code);
    // Accepts only this many chunks, then refuses every later one (status 2) until cleared with -1.
    void setRefuseAfterChunks(int chunks);

    // The address queries that arrived (parameter -> value), and every chunk request.
    std::vector<std::map<std::string, std::string>> addressRequests() const;
    std::vector<Chunk> chunks() const;
    // The upload behind a file id.
    std::optional<Session> session(const std::string& fileId) const;

private:
    struct Routes;
    // Where an upload's bytes go: its file (opened by the keeper on first use) and the SHA-1 of what was
    // written. Touched by the keeper while chunks of it are queued, by others only after waitForKeeper().
    struct Sink {
        std::string path;
        int fd = -1;
        core::digest::Sha1Stream sha1;
        std::atomic<bool> failed{false}; // a write did not complete
        ~Sink();
    };
    // An upload as the store keeps it: its session (without its bytes), how many arrived (checked and
    // queued), and where they go.
    struct Upload {
        Session session;
        uint64_t received = 0;
        std::shared_ptr<Sink> sink;
    };
    struct Job {
        std::shared_ptr<Sink> sink;
        uint64_t offset = 0;
        std::string bytes;
    };

    // A completed upload of the same SHA-1 and size as `session` (itself not complete), or none. Under
    // mutex_.
    const Upload* wholeUploadLike(const Session& session) const;
    // Queues a chunk's bytes for the keeper (waits while kQueuedChunks are queued).
    void queueWrite(Job job);
    // Returns once every queued chunk is written and hashed.
    void waitForKeeper() const;
    void keeperMain();

    mutable std::mutex mutex_;
    ChunkFault fault_ = ChunkFault::None;
    int faultTimes_ = 0;
    int64_t addressCode_ = 0;
    int refuseAfter_ = -1;
    int accepted_ = 0;
    int nextFile_ = 1;
    std::string folder_; // the uploads' files (under the data folder of the server installed last)
    // By the check-sum field the chunks carry (the check-sum's bytes, zero-filled to 304): one lookup a
    // chunk.
    std::map<std::string, Upload> uploads_;
    std::vector<std::map<std::string, std::string>> addressRequests_;
    std::vector<Chunk> chunks_;

    mutable std::mutex keeperMutex_; // never taken while waiting for mutex_
    mutable std::condition_variable keeperChanged_;
    std::deque<Job> jobs_;
    bool keeperBusy_ = false;
    std::thread keeper_; // started with the first chunk; runs for the life of the process
};

} // namespace content_server
