#include "app/recording/upload/MWMCCloudUpload.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <thread>

#include "app/account/MWAccountCommonMethod.h"
#include "app/foundation/CDRecord.h"
#include "app/foundation/MWDictionaryActionData.h"
#include "app/foundation/MWMCCommon.h"
#include "app/foundation/MWSingleOperationQueue.h"
#include "app/protocol/transport/MWBaseService.h"
#include "app/recording/upload/FtnFraming.h"
#include "app/recording/upload/MWUploadManager.h"
#include "platform/core/Config.h"
#include "platform/core/Dates.h"
#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"
#include "platform/core/ThreadChecker.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/NetError.h"

namespace {

constexpr const char* kCloudUploadTag = "cloud-upload";

std::string typedDescription(const char* text, int type) {
    std::string s = text;
    const auto at = s.find("%d");
    if (at != std::string::npos) s.replace(at, 2, std::to_string(type));
    return s;
}

core::Error cloudUploadError(int64_t code, const char* description, int type) {
    return MWUploadErrors::error(code, typedDescription(description, type));
}

// Runs `change` on the record (looked up by id on the serial work queue's thread) and saves; not awaited.
void changeRecordOnQueue(const store::ObjectID& id, std::function<void(CDRecord&)> change) {
    MWSingleOperationQueue::addOperation(MWSingleOperationQueue::operationWithBlock(
        [id, change = std::move(change)] {
            auto record = CDRecord::getCurrentThreadRecordWithID(id);
            if (!record) return;
            change(*record);
            if (auto status = CDRecord::saveCurrentContext(); !status) {
                LOG_WARN(kCloudUploadTag, "cannot save the upload state: " << status.error().message);
            }
        },
        {}));
}

} // namespace

// --- Address -------------------------------------------------------------------------------------------

MWMCUploadAddService::MWMCUploadAddService(int type, std::string name, std::string path,
                                           store::ObjectID objectID)
    : type_(type), name_(std::move(name)), path_(std::move(path)), objectID_(objectID) {
    info_.objectID = objectID_;
}

MWMCUploadAddService::~MWMCUploadAddService() {
    if (request_) request_->clearDelegatesAndCancel();
}

std::string MWMCUploadAddService::openApiBaseURL() {
    auto configured = core::Config::shared().string("url.qq_openapi");
    if (!configured.empty()) return configured;
    return "http://" + core::Config::shared().string("host.json");
}

std::string MWMCUploadAddService::storedName(const std::string& name, core::TimePoint now) {
    // "YYYY" is the week-based year, as the store has always been sent it.
    const std::string stamp = core::formatDate(now, "YYYYMMddHHmmss");
    const auto dot = name.rfind('.');
    if (dot == std::string::npos) return stamp + "." + name;
    return name.substr(0, dot) + stamp + name.substr(dot);
}

std::string MWMCUploadAddService::addressURL(core::TimePoint now) const {
    const std::string base =
        openApiBaseURL() + (type_ == 0 ? "/weiyun/upload_photo" : "/weiyun/upload_music");
    core::Json params = core::Json::object();
    params["oauth_consumer_key"] = core::Config::shared().string("sdk.qq.app_id");
    params["access_token"] = MWAccountCommonMethod::tencentAccessToken().value_or("");
    params["openid"] = MWAccountCommonMethod::tencentOpenID().value_or("");
    params["format"] = "json";
    params["sha"] = info_.sha1Str;
    params["md5"] = info_.md5Str;
    params["size"] = std::to_string(info_.fileSize);
    params["name"] = storedName(name_, now);
    params["upload_type"] = "control";
    return MWMCCommon::generateURL(base, params);
}

std::optional<MWMCFileDigests> MWMCDigestsOfFile(const std::string& path) {
    // The two digests each read the file through; side by side they take as long as the slower one.
    std::optional<std::string> md5;
    std::thread md5Thread([&md5, &path] { md5 = MWMCCommon::md5WithFilePath(path); });
    auto sha1 = MWMCCommon::SHA1WithFilePath(path);
    md5Thread.join();
    if (!md5 || !sha1) return std::nullopt;
    return MWMCFileDigests{std::move(*md5), std::move(*sha1),
                           static_cast<int64_t>(MWMCCommon::fileSizeWithFilePath(path))};
}

namespace {

// Drops a running request of the cloud store without telling anyone.
void cancelCloudRequest(std::shared_ptr<net::HttpRequest>& slot) {
    if (!slot) return;
    auto request = std::move(slot);
    slot.reset();
    request->clearDelegatesAndCancel();
}

core::Error cloudRequestError(const net::HttpRequest& request) {
    return request.error().value_or(core::Error{net::kHttpErrorDomain, 0, "request failed"});
}

} // namespace

void MWMCUploadAddService::start() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (request_) return;
    cancelled_ = false;
    if (digesting_) return; // the digests on their way answer this start
    digesting_ = true;
    // Digests of a large file take tens of milliseconds: they are read on a thread of their own, which
    // hands them back to the main loop (dropped when this service is gone by then).
    std::weak_ptr<MWMCUploadAddService> weak = weak_from_this();
    auto mainLoop = core::RunLoop::main();
    std::thread([weak, mainLoop, path = path_] {
        auto digests = MWMCDigestsOfFile(path);
        mainLoop->post([weak, digests = std::move(digests)] {
            if (auto self = weak.lock()) self->digestsRead(digests);
        });
    }).detach();
}

void MWMCUploadAddService::digestsRead(const std::optional<MWMCFileDigests>& digests) {
    STORYAPP_DCHECK_MAIN_THREAD();
    digesting_ = false;
    if (cancelled_) return;
    auto keep = shared_from_this();
    if (!digests) {
        fail(MWUploadErrors::error(MWUploadErrors::kAudioFileMissing, path_));
        return;
    }
    info_.md5Str = digests->md5Hex;
    info_.sha1Str = digests->sha1Hex;
    info_.fileSize = digests->fileSize;
    info_.type = type_;
    info_.filePath = path_;
    auto record = CDRecord::getCurrentThreadRecordWithID(objectID_);
    if (record && (type_ == 0 || type_ == 1)) {
        auto hostPort = type_ == 0 ? record->upload_pic_host_port() : record->upload_audio_host_port();
        auto date = type_ == 0 ? record->upload_pic_url_date() : record->upload_audio_url_date();
        if (hostPort && core::Clock::current() - date.value_or(0) < kAddressLifetimeSeconds) {
            info_.csum = (type_ == 0 ? record->upload_pic_csum() : record->upload_audio_csum()).value_or("");
            info_.file_id =
                (type_ == 0 ? record->upload_pic_fileID() : record->upload_audio_fileID()).value_or("");
            info_.host_port = *hostPort;
            if (auto d = delegate_.lock()) d->addressServiceSuccess(keep, info_);
            return;
        }
    }
    // Certificate checks stay on: the request carries the user's access token.
    auto request = net::HttpRequest::create(addressURL(core::Clock::current()));
    std::weak_ptr<MWMCUploadAddService> weak = weak_from_this();
    request->setCompletionHandler([weak](const std::shared_ptr<net::HttpRequest>& r) {
        if (auto self = weak.lock()) self->finished(r);
    });
    request->setFailedHandler([weak](const std::shared_ptr<net::HttpRequest>& r) {
        if (auto self = weak.lock()) self->failed(r);
    });
    request_ = request;
    request->startAsynchronous();
}

void MWMCUploadAddService::cancel() {
    STORYAPP_DCHECK_MAIN_THREAD();
    cancelled_ = true;
    delegate_.reset();
    cancelCloudRequest(request_);
}

void MWMCUploadAddService::fail(const core::Error& error) {
    auto keep = shared_from_this();
    if (auto d = delegate_.lock()) d->addressServiceFailed(keep, error);
}

void MWMCUploadAddService::failed(const std::shared_ptr<net::HttpRequest>& request) {
    if (request != request_) return;
    request_.reset();
    fail(cloudRequestError(*request));
}

void MWMCUploadAddService::finished(const std::shared_ptr<net::HttpRequest>& request) {
    if (request != request_) return;
    auto keep = shared_from_this();
    const char* description = "微云地址获取失败,%d(0是照片，1是音乐)";
    auto reply = core::Json::parse(request->responseData(), nullptr, false);
    request_.reset();
    if (reply.is_discarded() || !reply.is_object()) {
        fail(cloudUploadError(MWUploadErrors::kUnusableReply, description, type_));
        return;
    }
    const int64_t ret = MWDictionaryActionData::integerForKey(reply, "ret");
    if (ret != 0) {
        fail(cloudUploadError(ret, description, type_));
        return;
    }
    const core::Json* data = MWDictionaryActionData::dictionaryForKey(reply, "data");
    const core::Json empty = core::Json::object();
    if (!data) data = &empty;
    info_.csum = MWDictionaryActionData::stringForKey(*data, "csum").value_or("");
    info_.file_id = MWDictionaryActionData::stringForKey(*data, "file_id").value_or("");
    info_.host_port =
        "http://" + MWDictionaryActionData::stringForKey(*data, "host").value_or("") + ":" +
        std::to_string(static_cast<int32_t>(MWDictionaryActionData::integerForKey(*data, "port"))) +
        "/ftn_handler";
    const int type = type_;
    const auto info = info_;
    const core::TimePoint now = core::Clock::current();
    changeRecordOnQueue(objectID_, [type, info, now](CDRecord& record) {
        if (type == 0) {
            record.setUpload_pic_fileID(info.file_id);
            record.setUpload_pic_csum(info.csum);
            record.setUpload_pic_host_port(info.host_port);
            record.setUpload_pic_url_date(now);
        } else if (type == 1) {
            record.setUpload_audio_fileID(info.file_id);
            record.setUpload_audio_csum(info.csum);
            record.setUpload_audio_host_port(info.host_port);
            record.setUpload_audio_url_date(now);
        }
    });
    if (auto d = delegate_.lock()) d->addressServiceSuccess(keep, info_);
}

// --- Chunks --------------------------------------------------------------------------------------------

// The newest offset still to be written to the recording, taken by the write queued for it.
struct MWMCPendingOffset {
    std::mutex mutex;
    std::optional<int64_t> offset;
};

MWMCUploadfileSerice::MWMCUploadfileSerice(MWOneUploadFileInfo info)
    : info_(std::move(info)), type_(info_.type), pendingOffset_(std::make_shared<MWMCPendingOffset>()) {
    if (auto record = CDRecord::getCurrentThreadRecordWithID(info_.objectID)) {
        auto offset = type_ == 0 ? record->upload_pic_offset() : record->upload_audio_offset();
        dataUpLoadOffset_ = static_cast<uint32_t>(offset.value_or(0));
    }
}

MWMCUploadfileSerice::~MWMCUploadfileSerice() {
    if (follower_) follower_->request->clearDelegatesAndCancel();
    if (request_) request_->clearDelegatesAndCancel();
    if (file_ >= 0) ::close(file_);
}

int MWMCUploadfileSerice::maxRequests() const {
    const int64_t chunks = info_.fileSize / static_cast<int64_t>(kFtnChunkBytes) + 1;
    return static_cast<int>(std::min<int64_t>(chunks * 2 + 8, 1 << 20));
}

void MWMCUploadfileSerice::start() {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto keep = shared_from_this();
    if (auto record = CDRecord::getCurrentThreadRecordWithID(info_.objectID)) {
        auto stored = type_ == 0 ? record->upload_pic_uploadState() : record->upload_audio_uploadState();
        if (stored.value_or(0) != 0) {
            if (auto d = delegate_.lock()) d->fileServiceSuccess(keep);
            return;
        }
    }
    sendChunk();
}

std::optional<MWMCUploadfileSerice::ChunkBody> MWMCUploadfileSerice::chunkBody(uint32_t offset) {
    if (file_ < 0) {
        file_ = ::open(info_.filePath.c_str(), O_RDONLY | O_CLOEXEC);
        if (file_ < 0) return std::nullopt;
    }
    // One chunk of at most 128 KiB after its framing: the file is never loaded whole.
    const uint64_t size = static_cast<uint64_t>(std::max<int64_t>(info_.fileSize, 0));
    const size_t count =
        static_cast<size_t>(std::min<uint64_t>(kFtnChunkBytes, size - std::min<uint64_t>(offset, size)));
    constexpr size_t head = kFtnHeaderSize + kFtnUploadBlockSize;
    ChunkBody chunk;
    chunk.offset = offset;
    chunk.bytes.resize(head + count);
    size_t got = 0;
    while (got < count) {
        const ssize_t n = ::pread(file_, chunk.bytes.data() + head + got, count - got,
                                  static_cast<off_t>(offset) + static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break; // the file is shorter than it was: send what is there
        got += static_cast<size_t>(n);
    }
    chunk.bytes.resize(head + got);
    chunk.end = uint64_t{offset} + got;
    writeChunkHead(reinterpret_cast<uint8_t*>(chunk.bytes.data()), info_.csum, info_.sha1Str, size, offset,
                   static_cast<uint32_t>(got));
    return chunk;
}

namespace {

// Whether the store's reply asks for the chunk at `offset` next.
bool replyAsksFor(const std::string& body, uint32_t offset) {
    const FtnReply reply = parseReply(body);
    return reply.kind == FtnReply::Kind::Next && reply.offset == offset;
}

} // namespace

void MWMCUploadfileSerice::sendChunk() {
    if (request_) return;
    if (requestsSent_ >= maxRequests()) {
        fail(cloudUploadError(MWUploadErrors::kCloudUploadFailed,
                              "微云上传过程中失败（服务器不停地要求重传）,%d(0是照片，1是音乐)", type_));
        return;
    }
    std::optional<ChunkBody> body;
    if (readAhead_ && readAhead_->offset == dataUpLoadOffset_) body = std::move(readAhead_);
    readAhead_.reset();
    if (!body) body = chunkBody(dataUpLoadOffset_);
    if (!body) {
        fail(MWUploadErrors::error(MWUploadErrors::kAudioFileMissing, info_.filePath));
        return;
    }
    sentChunkEnd_ = body->end;
    auto request = chunkRequest(std::move(body->bytes));
    request_ = request;
    ++requestsSent_;
    request->startAsynchronous();
    readNext();
}

std::shared_ptr<net::HttpRequest> MWMCUploadfileSerice::chunkRequest(std::string body) {
    auto request = net::HttpRequest::create(info_.host_port);
    request->setRequestMethod("POST");
    request->setAllowCompressedResponse(false);
    request->setPostBody(std::move(body));
    std::weak_ptr<MWMCUploadfileSerice> weak = weak_from_this();
    request->setCompletionHandler([weak](const std::shared_ptr<net::HttpRequest>& r) {
        if (auto self = weak.lock()) self->finished(r);
    });
    request->setFailedHandler([weak](const std::shared_ptr<net::HttpRequest>& r) {
        if (auto self = weak.lock()) self->failed(r);
    });
    constexpr size_t framing = kFtnHeaderSize + kFtnUploadBlockSize;
    request->setUploadProgressHandler([weak](uint64_t done, uint64_t) {
        if (auto self = weak.lock()) self->progress(done > framing ? done - framing : 0);
    });
    return request;
}

void MWMCUploadfileSerice::readNext() {
    // While the store takes the chunk in flight, the next one is read. A read that fails here is not an
    // error yet: the store may ask for another offset, and the read is tried again when the chunk is sent.
    const uint64_t size = static_cast<uint64_t>(std::max<int64_t>(info_.fileSize, 0));
    if (sentChunkEnd_ >= size) return;
    auto next = chunkBody(static_cast<uint32_t>(sentChunkEnd_));
    if (!next) return;
    // The reply that asks for this chunk would move the upload forward, and the bound on requests leaves
    // room for it: then the main thread would send it as it is, and the client may do so for it. A chunk
    // that reads empty (the file shrank) waits for the main thread, which counts the store's stalls.
    if (next->end <= next->offset || sentChunkEnd_ <= dataUpLoadOffset_ || requestsSent_ >= maxRequests()) {
        readAhead_ = std::move(next);
        return;
    }
    Follower follower{chunkRequest(std::move(next->bytes)), next->offset, next->end};
    const uint32_t offset = follower.offset;
    follower.request->startAsynchronousWhen(request_, [offset](const std::shared_ptr<net::HttpRequest>& r) {
        return replyAsksFor(r->responseData(), offset);
    });
    follower_ = std::move(follower);
}

void MWMCUploadfileSerice::dropFollower() {
    if (!follower_) return;
    auto request = std::move(follower_->request);
    follower_.reset();
    request->clearDelegatesAndCancel();
}

void MWMCUploadfileSerice::progress(uint64_t sent) {
    if (info_.fileSize <= 0) return;
    const double fraction = (static_cast<double>(dataUpLoadOffset_) + static_cast<double>(sent)) /
                            static_cast<double>(info_.fileSize);
    if (fraction > 1.0) return;
    auto keep = shared_from_this();
    if (auto d = delegate_.lock()) d->fileServiceUpload(keep, static_cast<float>(fraction));
}

void MWMCUploadfileSerice::cancel() {
    STORYAPP_DCHECK_MAIN_THREAD();
    delegate_.reset();
    readAhead_.reset();
    dropFollower();
    cancelCloudRequest(request_);
}

void MWMCUploadfileSerice::fail(const core::Error& error) {
    auto keep = shared_from_this();
    dropFollower();
    if (auto d = delegate_.lock()) d->fileServiceFailed(keep, error);
}

void MWMCUploadfileSerice::failed(const std::shared_ptr<net::HttpRequest>& request) {
    if (request != request_) return;
    request_.reset();
    fail(cloudRequestError(*request));
}

void MWMCUploadfileSerice::finished(const std::shared_ptr<net::HttpRequest>& request) {
    if (request != request_) return;
    auto keep = shared_from_this();
    const std::string body = request->responseData();
    request_.reset();
    const FtnReply reply = parseReply(body);
    // The follower has gone or goes now when this reply asks for it (the client saw the same reply);
    // otherwise it never will.
    if (follower_ && !replyAsksFor(body, follower_->offset)) dropFollower();
    switch (reply.kind) {
    case FtnReply::Kind::BadHeader:
        fail(cloudUploadError(MWUploadErrors::kCloudUploadFailed,
                              "微云上传过程中失败（每一个返回的头解析失败）,%d(0是照片，1是音乐)", type_));
        return;
    case FtnReply::Kind::BadCommand:
    case FtnReply::Kind::Truncated:
        // A reply too short for its status is rejected like a body that does not parse.
        fail(cloudUploadError(MWUploadErrors::kCloudUploadFailed,
                              "微云上传过程中失败（头没有解析失败，body解析失败）,%d(0是照片，1是音乐)",
                              type_));
        return;
    case FtnReply::Kind::Refused:
        fail(core::Error{"", 0, ""});
        return;
    case FtnReply::Kind::Unknown:
        fail(MWUploadErrors::error(MWUploadErrors::kUnusableReply));
        return;
    case FtnReply::Kind::Complete: {
        // The store decides when it holds the file: it may answer "complete" before the last chunk (it
        // already keeps a file of this SHA-1 and size), and the file is then stored whatever was sent.
        const int type = type_;
        const int64_t size = info_.fileSize;
        changeRecordOnQueue(info_.objectID, [type, size](CDRecord& record) {
            if (type == 0) {
                record.setUpload_pic_uploadState(int64_t{1});
                record.setUpload_pic_offset(size);
            } else if (type == 1) {
                record.setUpload_audio_uploadState(int64_t{1});
                record.setUpload_audio_offset(size);
            }
        });
        if (auto d = delegate_.lock()) d->fileServiceSuccess(keep);
        return;
    }
    case FtnReply::Kind::Next:
        break;
    }
    if (static_cast<int64_t>(reply.offset) > info_.fileSize) {
        fail(cloudUploadError(MWUploadErrors::kCloudUploadFailed,
                              "微云上传过程中失败（文件的offset大于文件长度了）,%d(0是照片，1是音乐)",
                              type_));
        return;
    }
    // A store that keeps asking for the same (or an earlier) chunk gets a few more tries, not a loop.
    stalled_ = reply.offset <= dataUpLoadOffset_ ? stalled_ + 1 : 0;
    if (stalled_ >= kMaxStalledReplies) {
        fail(cloudUploadError(MWUploadErrors::kCloudUploadFailed,
                              "微云上传过程中失败（服务器不再前进）,%d(0是照片，1是音乐)", type_));
        return;
    }
    dataUpLoadOffset_ = reply.offset;
    storeOffset(reply.offset);
    if (follower_ && follower_->request->isExecuting()) {
        // On its way: what sendChunk() would send for this reply.
        request_ = std::move(follower_->request);
        sentChunkEnd_ = follower_->end;
        follower_.reset();
        ++requestsSent_;
        readNext();
        return;
    }
    dropFollower();
    sendChunk();
}

void MWMCUploadfileSerice::storeOffset(int64_t offset) {
    bool waiting = false;
    {
        std::lock_guard lock(pendingOffset_->mutex);
        waiting = pendingOffset_->offset.has_value();
        pendingOffset_->offset = offset;
    }
    if (waiting) return; // the write already queued stores this newer offset
    const int type = type_;
    changeRecordOnQueue(info_.objectID, [type, pending = pendingOffset_](CDRecord& record) {
        int64_t newest = 0;
        {
            std::lock_guard lock(pending->mutex);
            newest = pending->offset.value_or(0);
            pending->offset.reset();
        }
        if (type == 0) {
            record.setUpload_pic_offset(newest);
        } else if (type == 1) {
            record.setUpload_audio_offset(newest);
        }
    });
}
