#pragma once
// MWAnimationDownloadManager: downloads the companion's scene packages one at a time, installs each
// through the package reader and marks its catalogue row installed; it also holds the two in-memory
// catalogue lists (backgrounds, animations) that the catalogue update fills and the scene screens show.
//
//   auto manager = MWAnimationDownloadManager::shared();
//   manager->setDelegate(screen);
//   item->isInDownloading = true;
//   manager->addOneRequestToQueue(item);   // ignored while the same item is queued or running
//
// A download is installed only when the file's size (when the catalogue gave one) and MD5 match its
// catalogue row, and the package passes the reader's checks; anything else is reported as failed
// (downloadFailed), leaves the catalogue and the installed suits as they were, and the next attempt starts
// from the beginning. A download that grows past the catalogue's size (or kMaxPackageBytes) is cut off.
// After an install the scene is reloaded ("ZiruDaziNeedReload") 0.1 s later.
//
// Thread contract: main thread; the install runs as a job on the serial work queue and its result is
// applied on the main thread.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/Timer.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/HttpRequestQueue.h"

namespace core {
template <typename T> class SharedSlot;
} // namespace core

struct MWSceneData;

class MWAnimationDownloadManagerDelegate {
public:
    virtual ~MWAnimationDownloadManagerDelegate() = default;
    virtual void downloadProgress(const std::shared_ptr<MWSceneData>& item) = 0;
    virtual void downloadFinish(const std::shared_ptr<MWSceneData>& item) = 0;
    virtual void downloadFailed(const std::shared_ptr<MWSceneData>& item) = 0;
};

// One package download; carries its item.
class MWAnimationDownloadRequest : public net::HttpRequest {
public:
    MWAnimationDownloadRequest(std::string url, std::shared_ptr<MWSceneData> item)
        : net::HttpRequest(std::move(url)), data_(std::move(item)) {}
    const std::shared_ptr<MWSceneData>& data() const { return data_; }

private:
    std::shared_ptr<MWSceneData> data_;
};

class MWAnimationDownloadManager : public net::HttpRequestDelegate,
                                   public std::enable_shared_from_this<MWAnimationDownloadManager> {
public:
    using Items = std::vector<std::shared_ptr<MWSceneData>>;
    // No suit package is larger than this, whatever the catalogue says.
    static constexpr uint64_t kMaxPackageBytes = 64ull << 20;

    static std::shared_ptr<MWAnimationDownloadManager> shared();
    // Drops the shared manager (tests, between cases): its queue is cancelled.
    static void destroyShared();
    ~MWAnimationDownloadManager() override;

    // backgrounds / animations = the stored catalogue rows of kind 1 / 2, newest stamp first.
    void initLocalSceneData();
    void addOneRequestToQueue(const std::shared_ptr<MWSceneData>& item);
    static std::string savePath();
    // Removes the partial "<id>.zip.download" files in savePath() that no queued or running download of
    // this manager writes (the process ended during a download). Called at launch.
    void removeUnownedPartials();
    // Copies the item's download flags into the list entry with its id (backgrounds for kind 1, else
    // animations); the first match only.
    void updateData(const MWSceneData& item);
    void postZiruDaziNeedReloadNotification();
    void onDownloadFailed();

    std::weak_ptr<MWAnimationDownloadManagerDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<MWAnimationDownloadManagerDelegate> d) { delegate_ = std::move(d); }
    const Items& animations() const { return animations_; }
    const Items& backgrounds() const { return backgrounds_; }
    void setAnimations(Items items) { animations_ = std::move(items); }
    void setBackgrounds(Items items) { backgrounds_ = std::move(items); }
    const std::shared_ptr<MWAnimationDownloadRequest>& currentRequest() const { return currentRequest_; }

    // net::HttpRequestDelegate
    void requestStarted(const std::shared_ptr<net::HttpRequest>& request) override;
    void requestFinished(const std::shared_ptr<net::HttpRequest>& request) override;
    void requestFailed(const std::shared_ptr<net::HttpRequest>& request) override;

    void sceneRequestStarted(const std::shared_ptr<MWAnimationDownloadRequest>& request);
    void sceneRequestFinisihed(const std::shared_ptr<MWAnimationDownloadRequest>& request);
    void sceneRequestFailed(const std::shared_ptr<MWAnimationDownloadRequest>& request);
    void setProgress(float progress);

private:
    MWAnimationDownloadManager() = default;
    static core::SharedSlot<MWAnimationDownloadManager>& slot();
    void reportFailed(const std::shared_ptr<MWSceneData>& item);

    std::shared_ptr<net::HttpRequestQueue> queue_;
    std::weak_ptr<MWAnimationDownloadManagerDelegate> delegate_;
    Items animations_;
    Items backgrounds_;
    std::shared_ptr<MWAnimationDownloadRequest> currentRequest_;
    std::vector<std::shared_ptr<MWAnimationDownloadRequest>> pending_; // queued, not yet started
    core::Timer reloadTimer_;
};
