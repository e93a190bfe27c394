#pragma once
// The cloud store's upload of one file (a recording's picture, or its music), in two steps:
//
//     auto address = std::make_shared<MWMCUploadAddService>(0, picName, picPath, record->objectID());
//     address->setDelegate(me); address->start();       // -> addressServiceSuccess(service, info)
//     auto upload = std::make_shared<MWMCUploadfileSerice>(info);
//     upload->setDelegate(me); upload->start();          // -> fileServiceUpload(progress)...,
//                                                        //    fileServiceSuccess or fileServiceFailed
//
// Step one reads the file's MD5 and SHA-1 on a thread of its own (a large file takes tens of milliseconds,
// which the main thread does not wait for), then asks the open API for an upload address, or reuses the
// recording's stored one for 86,400 s without a request; either answer comes on a later turn of the main
// loop. Step two posts the file in chunks of at most 128 KiB (FtnFraming.h) from the offset stored in the
// recording, always sending the chunk at the offset the store's previous reply named. The address, offset
// and completion flag are stored on the recording (on the serial work queue, not awaited), so an upload
// interrupted by a restart resumes where the store left it. Every reply that names a new offset asks for
// it to be stored; while one such write still waits on the queue, a newer offset replaces the one it will
// store (the recording always gets the newest offset, and a slow disk never leaves a backlog of older
// ones behind the upload).
//
// Bounds: a reply too short for what its status needs fails (-40001); a store that names an offset past
// the file fails (-40001); one that does not move forward for kMaxStalledReplies replies in a row, or keeps
// the upload going for more than twice the file's chunk count (plus a margin), fails (-40001): the loop
// always ends. The store decides the chunk sequence and when the file is whole: a "complete" marks the
// file stored at whatever chunk it answers (a store that already keeps the same bytes answers it at once).
// Certificate checks stay on for both requests. At most two chunks are in memory at a time (the one in
// flight and the next, read ahead while the store takes the first); the file is never loaded whole.
//
// Each chunk waits for the store's reply to the one before. The next chunk (read ahead) is handed to the
// HTTP client with the chunk in flight, to go only when the reply to that one names the offset it starts
// at (HttpRequest::startAsynchronousWhen): the client checks the reply on its own thread and sends the
// chunk at once, without a trip through the main loop. Any other reply, or none, leaves it unsent, and the
// main thread handles the reply as always. Either way the store sees the same requests; the main thread
// still takes every reply in order, stores each offset and reports progress as before.
//
// Thread contract: main thread only; the HTTP client reports on the main thread. Delegates are not retained.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/Clock.h"
#include "platform/core/Error.h"
#include "platform/store/ManagedObject.h"

namespace net {
class HttpRequest;
}

struct MWOneUploadFileInfo {
    std::string md5Str;  // 32 lower-case hex digits
    std::string sha1Str; // 40 lower-case hex digits
    int64_t fileSize = 0;
    std::string filePath;
    std::string csum;      // the store's check-sum, hex text
    std::string file_id;   // the store's file id
    std::string host_port; // "http://<host>:<port>/ftn_handler"
    int type = 0;          // 0 photo, 1 music
    store::ObjectID objectID;
};

// The digests every upload of a file carries: MD5 and SHA-1 as lower-case hex, and the size.
struct MWMCFileDigests {
    std::string md5Hex;
    std::string sha1Hex;
    int64_t fileSize = 0;
};
// Reads the file once per digest, the two on two threads at once; nothing when it cannot be read. Blocks
// for the reads: any thread but the main one.
std::optional<MWMCFileDigests> MWMCDigestsOfFile(const std::string& path);

class MWMCUploadAddService;
class MWMCUploadfileSerice;
struct MWMCPendingOffset;

class MWMCUploadAddServiceDelegate {
public:
    virtual ~MWMCUploadAddServiceDelegate() = default;
    virtual void addressServiceSuccess(const std::shared_ptr<MWMCUploadAddService>& service,
                                       const MWOneUploadFileInfo& info) {
        (void)service;
        (void)info;
    }
    virtual void addressServiceFailed(const std::shared_ptr<MWMCUploadAddService>& service,
                                      const core::Error& error) {
        (void)service;
        (void)error;
    }
};

class MWMCUploadFileServiceDelegate {
public:
    virtual ~MWMCUploadFileServiceDelegate() = default;
    virtual void fileServiceSuccess(const std::shared_ptr<MWMCUploadfileSerice>& service) { (void)service; }
    virtual void fileServiceFailed(const std::shared_ptr<MWMCUploadfileSerice>& service,
                                   const core::Error& error) {
        (void)service;
        (void)error;
    }
    virtual void fileServiceUpload(const std::shared_ptr<MWMCUploadfileSerice>& service, float progress) {
        (void)service;
        (void)progress;
    }
};

class MWMCUploadAddService : public std::enable_shared_from_this<MWMCUploadAddService> {
public:
    static constexpr double kAddressLifetimeSeconds = 86400.0;

    MWMCUploadAddService(int type, std::string name, std::string path, store::ObjectID objectID);
    ~MWMCUploadAddService();

    // Reads the digests off the main thread, then reuses the stored address or asks for one. A start while
    // the digests or the address request are on their way does nothing.
    void start();
    void cancel();

    std::weak_ptr<MWMCUploadAddServiceDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<MWMCUploadAddServiceDelegate> d) { delegate_ = std::move(d); }
    const MWOneUploadFileInfo& info() const { return info_; }

    // The open API's base: "url.qq_openapi" from the configuration, or the JSON host over http when unset
    // (the local content server plays the open API).
    static std::string openApiBaseURL();
    // The stored name: "a.b.jpg" -> "a.b" + YYYYMMddHHmmss + ".jpg"; without a dot, time + "." + name.
    static std::string storedName(const std::string& name, core::TimePoint now);
    // The address request's URL for the info (query escaped by MWMCCommon::generateURL).
    std::string addressURL(core::TimePoint now) const;

private:
    void finished(const std::shared_ptr<net::HttpRequest>& request);
    void failed(const std::shared_ptr<net::HttpRequest>& request);
    void fail(const core::Error& error);
    // Main thread, with what the digest thread read: reuse the stored address or send the request.
    void digestsRead(const std::optional<MWMCFileDigests>& digests);

    int type_;
    std::string name_;
    std::string path_;
    store::ObjectID objectID_;
    MWOneUploadFileInfo info_;
    std::shared_ptr<net::HttpRequest> request_;
    bool digesting_ = false;
    bool cancelled_ = false;
    std::weak_ptr<MWMCUploadAddServiceDelegate> delegate_;
};

class MWMCUploadfileSerice : public std::enable_shared_from_this<MWMCUploadfileSerice> {
public:
    static constexpr int kMaxStalledReplies = 3;

    explicit MWMCUploadfileSerice(MWOneUploadFileInfo info);
    ~MWMCUploadfileSerice();

    // Sends the chunk at dataUpLoadOffset(), or reports success at once when the record says the file is
    // stored.
    void start();
    void cancel();

    std::weak_ptr<MWMCUploadFileServiceDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<MWMCUploadFileServiceDelegate> d) { delegate_ = std::move(d); }
    const MWOneUploadFileInfo& info() const { return info_; }
    uint32_t dataUpLoadOffset() const { return dataUpLoadOffset_; }
    int type() const { return type_; }
    // Chunk requests sent by this service.
    int requestsSent() const { return requestsSent_; }

private:
    // One chunk request's body, read and framed: the offset it starts at and where it ends.
    struct ChunkBody {
        uint32_t offset = 0;
        uint64_t end = 0;
        std::string bytes;
    };
    // The chunk that goes next without the main thread, when the store's reply to request_ names `offset`.
    struct Follower {
        std::shared_ptr<net::HttpRequest> request;
        uint32_t offset = 0;
        uint64_t end = 0;
    };
    // Sends the chunk at dataUpLoadOffset_ (the store's last answer), then reads the one after it.
    void sendChunk();
    // The request for a read chunk, its handlers set, not started.
    std::shared_ptr<net::HttpRequest> chunkRequest(std::string body);
    // Reads the chunk after the one in flight and hands it to the client behind request_ (or keeps it as
    // readAhead_ when it cannot go without the main thread's say).
    void readNext();
    // Drops the follower unsent (the reply did not ask for it, or the upload ends).
    void dropFollower();
    // The framing, then the file's bytes at `offset` (at most one chunk) read straight after it.
    std::optional<ChunkBody> chunkBody(uint32_t offset);
    void finished(const std::shared_ptr<net::HttpRequest>& request);
    void failed(const std::shared_ptr<net::HttpRequest>& request);
    void fail(const core::Error& error);
    void progress(uint64_t sent);
    int maxRequests() const;
    // Stores `offset` on the recording (see the header's comment on the newest offset).
    void storeOffset(int64_t offset);

    MWOneUploadFileInfo info_;
    int file_ = -1; // the file, opened by the first chunk and kept open for the rest
    int type_ = 0;
    uint32_t dataUpLoadOffset_ = 0;
    // Where the chunk in flight ends (the next one, read ahead, starts there).
    uint64_t sentChunkEnd_ = 0;
    // The chunk after the one in flight, read while the store takes that one: the store nearly always
    // asks for it next, and then it goes out without waiting for the disk. Dropped when it asks for
    // another offset.
    std::optional<ChunkBody> readAhead_;
    // The next chunk's request, waiting in the client behind request_.
    std::optional<Follower> follower_;
    int stalled_ = 0;
    int requestsSent_ = 0;
    std::shared_ptr<net::HttpRequest> request_;
    std::weak_ptr<MWMCUploadFileServiceDelegate> delegate_;
    std::shared_ptr<MWMCPendingOffset> pendingOffset_; // shared with the queued write
};
