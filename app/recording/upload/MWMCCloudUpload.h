#pragma once
// The cloud store's upload of one file (a recording's picture, or its music), in two steps:
//
//     auto address = std::make_shared<MWMCUploadAddService>(0, picName, picPath, record->objectID());
//     address->setDelegate(me); address->start();       // -> addressServiceSuccess(service, info)
//     auto upload = std::make_shared<MWMCUploadfileSerice>(info);
//     upload->setDelegate(me); upload->start();          // -> fileServiceUpload(progress)...,
//                                                        //    fileServiceSuccess or fileServiceFailed
//
// Step one asks the open API for an upload address (reused for 86,400 s from the recording's stored one);
// step two posts the file in chunks of at most 128 KiB (FtnFraming.h) from the offset stored in the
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
// always ends. A "complete" that does not answer a chunk ending at the file's size (the store claims bytes
// it was never sent), or that comes after the file's size changed, fails (-40001) and stores nothing.
// Certificate checks stay on for both requests.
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
    bool fillInfoFromFile();

    int type_;
    std::string name_;
    std::string path_;
    store::ObjectID objectID_;
    MWOneUploadFileInfo info_;
    std::shared_ptr<net::HttpRequest> request_;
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
    // Sends the chunk at dataUpLoadOffset_ (the store's last answer).
    void sendChunk();
    // The chunk request's body: the framing, then the file's bytes at the offset read straight after it.
    std::optional<std::string> chunkBody(size_t count);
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
    // Where the chunk in flight ends: a "complete" is believed only once the store has been sent the
    // file's last byte in a chunk it took.
    uint64_t sentChunkEnd_ = 0;
    int stalled_ = 0;
    int requestsSent_ = 0;
    std::shared_ptr<net::HttpRequest> request_;
    std::weak_ptr<MWMCUploadFileServiceDelegate> delegate_;
    std::shared_ptr<MWMCPendingOffset> pendingOffset_; // shared with the queued write
};
