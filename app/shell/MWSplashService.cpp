/*
 * Downloads the pictures of a splash list and announces each outcome as a notification, leaving
 * the storing to whoever listens. Each queued request has its id in a map keyed by the request's
 * address. An answer takes its id out first, and one that finds no id is dropped without a report.
 */
#include "app/shell/MWSplashService.h"

#include "app/shell/MWCheckinManager.h"
#include "app/shell/MWSplashManager.h"
#include "platform/core/Log.h"

namespace {
constexpr const char* kSplashServiceTag = "splash";
constexpr double kSplashTimeOutSeconds = 8.0;
constexpr int kSplashRetries = 2;
} // namespace

MWSplashService::MWSplashService() : queue_(net::HttpRequestQueue::create()) {
    setRequestCID(kMWSplashDownloadNotification);
    queue_->setMaxConcurrentOperationCount(1);
    queue_->setShouldCancelAllRequestsOnFailure(false);
    queue_->setSuspended(false);
}

MWSplashService::~MWSplashService() {
    queue_->cancelAllOperations();
}

void MWSplashService::downloadSplash(const core::Json& entries) {
    if (!entries.is_array()) {
        return;
    }
    // Adds to what is already queued: unlike MWSplashManager::downLoadSplashInfos(), it cancels
    // nothing first.
    for (const auto& entry : entries) {
        addDownloadSplashTask(entry);
    }
}

void MWSplashService::cancelDownloads() {
    queue_->cancelAllOperations();
    // With the ids gone, a late answer from a cancelled request finds none and ends without a
    // notification.
    pendingIds_.clear();
}

void MWSplashService::addDownloadSplashTask(const core::Json& entry) {
    auto id = MWSplashManager::idText(entry);
    auto url = entry.is_object() && entry.contains("splash_url") && entry["splash_url"].is_string()
                   ? entry["splash_url"].get<std::string>()
                   : std::string();
    if (id.empty() || !MWIsWebAddress(url)) {
        LOG_WARN(kSplashServiceTag, "splash entry without an id or an http(s) picture address; not fetched");
        return;
    }
    auto request = net::HttpRequest::create(url);
    request->setTimeOutSeconds(kSplashTimeOutSeconds);
    request->setNumberOfTimesToRetryOnTimeout(kSplashRetries);
    request->setDelegate(weak_from_this());
    // Must precede addOperation(), since an answer whose id is not in the map is ignored.
    pendingIds_[request.get()] = id;
    queue_->addOperation(request);
}

std::string MWSplashService::takePendingId(const net::HttpRequest* request) {
    auto it = pendingIds_.find(request);
    if (it == pendingIds_.end()) {
        return {};
    }
    auto id = it->second;
    pendingIds_.erase(it);
    return id;
}

// Refused, cut and failed downloads all end here with the same code, so listeners cannot tell them
// apart; only the log of a refused or cut one gives its status and size.
void MWSplashService::postFailure(const std::string& picId) {
    postNotificationWithUserInfo(core::Json{
        {"picId", picId},
        {"kError", {{"domain", kMWSplashDownloadErrorDomain}, {"code", kMWSplashDownloadErrorCode}}}});
}

void MWSplashService::requestFinished(const std::shared_ptr<net::HttpRequest>& request) {
    // An observer may release the owner's reference while the notification is being posted; this
    // one keeps the service alive until the method returns.
    auto keep = shared_from_this();
    auto id = takePendingId(request.get());
    if (id.empty()) {
        return; // cancelled or not ours
    }
    auto data = request->responseData();
    auto status = request->responseStatusCode();
    if (status < 200 || status > 299 || data.size() < request->contentLength()) {
        LOG_WARN(kSplashServiceTag, "splash picture " << id << " refused or cut (status " << status << ", "
                                                      << data.size() << " bytes)");
        postFailure(id);
        return;
    }
    // The bytes travel as JSON binary because picture data is not valid UTF-8, which a JSON string
    // requires. They are not decoded here, so a listener must still check that they form a
    // picture.
    postNotificationWithUserInfo(core::Json{
        {"picId", id}, {"picData", core::Json::binary(std::vector<uint8_t>(data.begin(), data.end()))}});
}

void MWSplashService::requestFailed(const std::shared_ptr<net::HttpRequest>& request) {
    auto keep = shared_from_this();
    auto id = takePendingId(request.get());
    if (id.empty()) {
        return;
    }
    postFailure(id);
}
