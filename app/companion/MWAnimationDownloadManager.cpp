#include "app/companion/MWAnimationDownloadManager.h"

#include <filesystem>
#include <set>

#include "app/companion/CDMEvent.h"
#include "app/companion/CDMItemHelper.h"
#include "app/companion/CDMObject.h"
#include "app/companion/CDMSuit.h"
#include "app/companion/MWMZipAnalysis.h"
#include "app/companion/MWSceneData.h"
#include "app/foundation/MWSingleOperationQueue.h"
#include "app/foundation/MWUtilityClass.h"
#include "platform/core/Clock.h"
#include "platform/core/Files.h"
#include "platform/core/Log.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/SharedSlot.h"

// A manager that leaves the slot forgets its delegate, and its queue is cancelled.
core::SharedSlot<MWAnimationDownloadManager>& MWAnimationDownloadManager::slot() {
    static auto* slot = new core::SharedSlot<MWAnimationDownloadManager>(
        {.make =
             [] {
                 std::shared_ptr<MWAnimationDownloadManager> manager(new MWAnimationDownloadManager());
                 manager->queue_ = net::HttpRequestQueue::create();
                 manager->queue_->setMaxConcurrentOperationCount(1);
                 manager->queue_->setShouldCancelAllRequestsOnFailure(false);
                 return manager;
             },
         .retire =
             [](const std::shared_ptr<MWAnimationDownloadManager>& dropped) {
                 dropped->delegate_.reset();
                 dropped->queue_->cancelAllOperations();
             }});
    return *slot;
}

std::shared_ptr<MWAnimationDownloadManager> MWAnimationDownloadManager::shared() {
    return slot().get();
}

void MWAnimationDownloadManager::destroyShared() {
    slot().reset();
}

MWAnimationDownloadManager::~MWAnimationDownloadManager() = default;

void MWAnimationDownloadManager::initLocalSceneData() {
    auto read = [](uint32_t kind) {
        auto rows = CDMItemHelper::getSceneItemsWithType(kind);
        return rows ? CDMItemHelper::CDObjectToMemoryObject(*rows) : Items{};
    };
    backgrounds_ = read(1);
    animations_ = read(2);
}

void MWAnimationDownloadManager::removeUnownedPartials() {
    const std::string folder = savePath();
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) return;
    std::set<std::string> owned;
    if (currentRequest_) owned.insert(currentRequest_->temporaryFileDownloadPath());
    for (const auto& waiting : pending_)
        owned.insert(waiting->temporaryFileDownloadPath());
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (!name.ends_with(".zip.download") || owned.count(entry.path().string())) continue;
        LOG_INFO("MWAnimationDownloadManager", "removing an interrupted download: " << name);
        core::files::remove(entry.path().string());
    }
}

std::string MWAnimationDownloadManager::savePath() {
    return MWUtilityClass::zireZipFolderPath();
}

void MWAnimationDownloadManager::addOneRequestToQueue(const std::shared_ptr<MWSceneData>& item) {
    if (!item) return;
    // Queued requests are tracked here: the queue does not list the ones waiting.
    if (currentRequest_ && currentRequest_->data() && currentRequest_->data()->fileId == item->fileId) return;
    for (const auto& waiting : pending_)
        if (waiting->data()->fileId == item->fileId) return;
    auto request = std::make_shared<MWAnimationDownloadRequest>(item->zipUrl, item);
    request->setDownloadDestinationPath(savePath() + "/" +
                                        std::to_string(static_cast<int32_t>(item->fileId)) + ".zip");
    request->setAllowResumeForFileDownloads(false);
    request->setNumberOfTimesToRetryOnTimeout(0);
    request->setDelegate(weak_from_this());
    std::weak_ptr<MWAnimationDownloadManager> weak = weak_from_this();
    std::weak_ptr<MWAnimationDownloadRequest> weakRequest = request;
    const uint64_t cap = item->fileSize > 0 ? std::min(item->fileSize, kMaxPackageBytes) : kMaxPackageBytes;
    request->setDownloadProgressHandler([weak, weakRequest, cap](uint64_t done, uint64_t total) {
        auto self = weak.lock();
        auto r = weakRequest.lock();
        if (!self || !r) return;
        if (done > cap || total > cap) {
            LOG_WARN("MWAnimationDownloadManager",
                     "package larger than its catalogue size; download stopped");
            r->cancel();
            return;
        }
        if (self->currentRequest_ == r && total > 0)
            self->setProgress(static_cast<float>(static_cast<double>(done) / static_cast<double>(total)));
    });
    pending_.push_back(request);
    queue_->addOperation(request);
}

void MWAnimationDownloadManager::updateData(const MWSceneData& item) {
    Items& list = item.type == 1 ? backgrounds_ : animations_;
    for (auto& entry : list) {
        if (entry->fileId != item.fileId) continue;
        entry->isInDownloading = item.isInDownloading;
        entry->isInLocal = item.isInLocal;
        entry->downloadProgress = item.downloadProgress;
        entry->needUpdate = item.needUpdate;
        return;
    }
}

void MWAnimationDownloadManager::postZiruDaziNeedReloadNotification() {
    core::NotificationCenter::defaultCenter().post("ZiruDaziNeedReload");
}

void MWAnimationDownloadManager::reportFailed(const std::shared_ptr<MWSceneData>& item) {
    item->isInDownloading = false;
    updateData(*item);
    if (auto d = delegate_.lock()) d->downloadFailed(item);
}

void MWAnimationDownloadManager::onDownloadFailed() {
    if (currentRequest_ && currentRequest_->data()) reportFailed(currentRequest_->data());
}

void MWAnimationDownloadManager::requestStarted(const std::shared_ptr<net::HttpRequest>& request) {
    if (auto r = std::dynamic_pointer_cast<MWAnimationDownloadRequest>(request)) sceneRequestStarted(r);
}

void MWAnimationDownloadManager::requestFinished(const std::shared_ptr<net::HttpRequest>& request) {
    if (auto r = std::dynamic_pointer_cast<MWAnimationDownloadRequest>(request)) sceneRequestFinisihed(r);
}

void MWAnimationDownloadManager::requestFailed(const std::shared_ptr<net::HttpRequest>& request) {
    if (auto r = std::dynamic_pointer_cast<MWAnimationDownloadRequest>(request)) sceneRequestFailed(r);
}

void MWAnimationDownloadManager::sceneRequestStarted(
    const std::shared_ptr<MWAnimationDownloadRequest>& request) {
    onDownloadFailed();
    std::erase(pending_, request);
    currentRequest_ = request;
    if (auto item = request->data()) {
        item->isInDownloading = true;
        updateData(*item);
    }
}

void MWAnimationDownloadManager::setProgress(float progress) {
    if (!currentRequest_ || !currentRequest_->data()) return;
    auto item = currentRequest_->data();
    item->downloadProgress = progress;
    updateData(*item);
    if (auto d = delegate_.lock()) d->downloadProgress(item);
}

void MWAnimationDownloadManager::sceneRequestFinisihed(
    const std::shared_ptr<MWAnimationDownloadRequest>& request) {
    if (currentRequest_ == request) currentRequest_.reset();
    std::erase(pending_, request);
    auto item = request->data();
    if (!item) return;
    // A reply that is not a success never passes for the package.
    const int status = request->responseStatusCode();
    if (status < 200 || status > 299) {
        reportFailed(item);
        return;
    }
    const std::string path = request->downloadDestinationPath();
    const MWSceneData copy = *item;
    auto outcome = std::make_shared<std::pair<bool, uint32_t>>(false, 0);
    std::weak_ptr<MWAnimationDownloadManager> weak = weak_from_this();
    MWSingleOperationQueue::addOperation(MWSingleOperationQueue::operationWithBlock(
        [copy, path, outcome] {
            auto row = CDMItemHelper::findItemWith(static_cast<int32_t>(copy.fileId));
            // A refused package does not stay on disk: nothing will ever read it.
            if (!row || !row->isFileInLocalAndMD5Match()) {
                LOG_WARN("MWAnimationDownloadManager",
                         "package " << copy.fileId << " does not match its catalogue");
                core::files::remove(path);
                return;
            }
            if (!MWMZipAnalysis::analysisZipPath(path, copy)) {
                core::files::remove(path);
                return;
            }
            row->set_down_stamp(core::Clock::current());
            row->set_local_flag(true);
            row->set_local_stamp(row->stamp());
            const auto localStamp = static_cast<uint32_t>(row->local_stamp());
            (void)CDMObject::saveCurrentContext();
            (void)CDMEvent::saveCurrentContext();
            (void)CDMSuit::saveCurrentContext();
            (void)CDMItem::saveCurrentContext();
            *outcome = {true, localStamp};
        },
        [weak, item, outcome] {
            auto self = weak.lock();
            if (!self) return;
            item->isInDownloading = false;
            if (!outcome->first) {
                self->updateData(*item);
                if (auto d = self->delegate_.lock()) d->downloadFailed(item);
                return;
            }
            item->localStamp = outcome->second;
            item->isInLocal = true;
            item->needUpdate = false;
            self->updateData(*item);
            if (auto d = self->delegate_.lock()) d->downloadFinish(item);
            self->reloadTimer_.start(0.1, false, [weak] {
                if (auto s = weak.lock()) s->postZiruDaziNeedReloadNotification();
            });
        }));
}

void MWAnimationDownloadManager::sceneRequestFailed(
    const std::shared_ptr<MWAnimationDownloadRequest>& request) {
    std::erase(pending_, request);
    // A failed download starts over when queued again (no resuming): its partial file has no use.
    core::files::remove(request->temporaryFileDownloadPath());
    if (currentRequest_ == request) {
        onDownloadFailed();
        currentRequest_.reset();
    } else if (request->data()) {
        // Failed before it started (cancelled while queued).
        reportFailed(request->data());
    }
}
