#include "app/library/MWDownLoadManager.h"

#include "app/foundation/MWAStory.h"

namespace {

constexpr int32_t kDownloadStatePaused = 3;

std::mutex& instanceMutex() {
    static std::mutex m;
    return m;
}

std::shared_ptr<MWDownLoadManager>& instanceSlot() {
    static std::shared_ptr<MWDownLoadManager> slot;
    return slot;
}

} // namespace

MWDownLoadManager::MWDownLoadManager() : requestQueue_(net::HttpRequestQueue::create()) {}

std::shared_ptr<MWDownLoadManager> MWDownLoadManager::sharedInstance() {
    std::lock_guard lock(instanceMutex());
    auto& slot = instanceSlot();
    if (!slot) {
        slot = std::make_shared<MWDownLoadManager>();
    }
    return slot;
}

void MWDownLoadManager::destorySharedInstance() {
    std::shared_ptr<MWDownLoadManager> old;
    {
        std::lock_guard lock(instanceMutex());
        old = std::move(instanceSlot());
    }
}

std::vector<std::shared_ptr<MWAStory>> MWDownLoadManager::downLoadingStorys() const {
    std::lock_guard lock(listMutex_);
    return downLoadingStorys_;
}

void MWDownLoadManager::setDownLoadingStorys(std::vector<std::shared_ptr<MWAStory>> stories) {
    std::lock_guard lock(listMutex_);
    downLoadingStorys_ = std::move(stories);
}

void MWDownLoadManager::pauseAll() {
    requestQueue_->cancelAllOperations();
    std::lock_guard lock(listMutex_);
    for (const auto& story : downLoadingStorys_) {
        story->setState(kDownloadStatePaused);
    }
}
