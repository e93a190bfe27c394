#include "app/player/video/LoopbackConnection.h"

#include <sys/stat.h>

#include <algorithm>

#include "app/player/video/FileChangeHub.h"
#include "app/player/video/GrowingFileReply.h"
#include "platform/core/Files.h"
#include "platform/net/LoopbackServer.h"

namespace {

constexpr const char* kServedSuffix = "_save.mp4";
constexpr const char* kLoopbackVideoType = "video/mp4";

bool isVideoIdText(const std::string& id) {
    size_t digits = !id.empty() && id.front() == '-' ? 1 : 0;
    return id.size() > digits && id.size() - digits <= 19 &&
           std::all_of(id.begin() + static_cast<std::ptrdiff_t>(digits), id.end(),
                       [](char c) { return c >= '0' && c <= '9'; });
}

// What one response body reads into: the reply and a buffer reused for every chunk of it.
struct GrowingReplyBody {
    std::shared_ptr<GrowingFileReply> reply;
    std::vector<char> buffer;
};

} // namespace

std::shared_ptr<LoopbackConnection> LoopbackConnection::create(std::string documentRoot) {
    return std::shared_ptr<LoopbackConnection>(new LoopbackConnection(std::move(documentRoot)));
}

LoopbackConnection::LoopbackConnection(std::string documentRoot)
    : documentRoot_(std::move(documentRoot)),
      idleTimeoutSeconds_(GrowingFileReply::kDefaultIdleTimeoutSeconds), hub_(FileChangeHub::create()) {}

bool LoopbackConnection::beginWaiting() {
    size_t now = waiting_.load();
    do {
        if (now >= kMaxWaitingReplies) return false;
    } while (!waiting_.compare_exchange_weak(now, now + 1));
    return true;
}

void LoopbackConnection::endWaiting() {
    waiting_.fetch_sub(1);
}

std::optional<std::string> LoopbackConnection::videoIDFromRequestPath(const std::string& path) {
    if (path.size() <= 1 || path.front() != '/') return std::nullopt;
    std::string rest = path.substr(1);
    std::string id = rest.substr(0, rest.find('_'));
    if (!isVideoIdText(id)) return std::nullopt;
    return id;
}

std::optional<std::string> LoopbackConnection::filePathForURI(const std::string& path) const {
    auto id = videoIDFromRequestPath(path);
    if (!id || path != "/" + *id + kServedSuffix) return std::nullopt;
    return documentRoot_ + path;
}

std::shared_ptr<GrowingFileReply> LoopbackConnection::httpResponseForMethod(const std::string& /*method*/,
                                                                            const std::string& path) {
    auto filePath = filePathForURI(path);
    if (!filePath) return nullptr;
    // lstat: a symbolic link planted in the cache folder must not lead the server elsewhere.
    struct stat st {};
    if (::lstat(filePath->c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
    auto reply = GrowingFileReply::create(*filePath, path, weak_from_this());
    if (!reply) return nullptr;
    std::lock_guard lock(mutex_);
    if (closed_) return nullptr;
    reply->setIdleTimeoutSeconds(idleTimeoutSeconds_);
    std::erase_if(replies_, [](const std::weak_ptr<GrowingFileReply>& r) { return r.expired(); });
    replies_.push_back(reply);
    return reply;
}

void LoopbackConnection::install(net::LoopbackServer& server) {
    std::weak_ptr<LoopbackConnection> weakSelf = weak_from_this();
    server.http().Get(R"(/.*)", [weakSelf](const httplib::Request& req, httplib::Response& res) {
        auto self = weakSelf.lock();
        auto reply = self ? self->httpResponseForMethod(req.method, req.path) : nullptr;
        if (!reply) {
            res.status = 404;
            return;
        }
        uint64_t length = reply->contentLength();
        if (self->waitingReplyCount() >= kMaxWaitingReplies && length > 0) {
            // Every waiting slot is taken: a reply that would start by waiting is refused plainly rather
            // than answered 200 and cut off.
            uint64_t start = 0;
            auto ranges = net::selectByteRanges(req.get_header_value("Range"), length);
            if (ranges.kind == net::RangeSelection::Kind::Partial && !ranges.ranges.empty())
                start = ranges.ranges.front().first;
            auto onDisk = core::files::fileSize(reply->filePath());
            if (!onDisk || *onDisk <= start) {
                reply->connectionDidClose();
                res.status = 503;
                res.set_header("Retry-After", std::to_string(kRetryAfterSeconds));
                return;
            }
        }
        reply->setPeerSocket(net::connectionSocket(req));
        if (length == 0) {
            // No full length stored: an empty video, nothing handed out.
            reply->connectionDidClose();
            res.set_content(std::string(), kLoopbackVideoType);
            return;
        }
        auto body = std::make_shared<GrowingReplyBody>(GrowingReplyBody{reply, {}});
        res.set_content_provider(
            static_cast<size_t>(length), kLoopbackVideoType,
            [body](size_t offset, size_t wanted, httplib::DataSink& sink) {
                if (body->reply->offset() != offset) body->reply->setOffset(offset);
                size_t chunk = std::min(wanted, GrowingFileReply::kMaxChunk);
                if (body->buffer.size() < chunk) body->buffer.resize(chunk);
                size_t n = body->reply->readDataOfLength(body->buffer.data(), chunk);
                // 0: the reply gave up (closed, aborted, idle); false closes the connection.
                return n > 0 && sink.write(body->buffer.data(), n);
            },
            [reply](bool /*success*/) { reply->connectionDidClose(); });
    });
}

void LoopbackConnection::closeAll() {
    std::vector<std::shared_ptr<GrowingFileReply>> live;
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        for (auto& weak : replies_) {
            if (auto reply = weak.lock()) live.push_back(std::move(reply));
        }
        replies_.clear();
    }
    for (auto& reply : live)
        reply->connectionDidClose();
}

void LoopbackConnection::setIdleTimeoutSeconds(double seconds) {
    std::lock_guard lock(mutex_);
    idleTimeoutSeconds_ = seconds;
}

size_t LoopbackConnection::liveReplyCount() {
    std::lock_guard lock(mutex_);
    return static_cast<size_t>(
        std::count_if(replies_.begin(), replies_.end(),
                      [](const std::weak_ptr<GrowingFileReply>& r) { return !r.expired(); }));
}
