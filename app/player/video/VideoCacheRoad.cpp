/*
 * Ties playback to a single VideoCacheDownload, created on the first start or resume and reused
 * afterwards. Each start stores a play callback, and the addresses the download reports are passed
 * to it until stop() clears it.
 */
#include "app/player/video/VideoCacheRoad.h"

#include "app/player/video/VideoCacheDownload.h"
#include "platform/core/ThreadChecker.h"
#include "platform/media/Player.h"

VideoCacheRoad::VideoCacheRoad() {
    (void)VideoCacheDownload::removeUnownedPartials();
}

VideoCacheRoad::~VideoCacheRoad() {
    // The URL handler captures this object, so it must not run once destruction is over.
    if (download_) download_->quit();
}

void VideoCacheRoad::makeDownload() {
    download_ = VideoCacheDownload::create();
    // The handlers go through this road's current start: an address for a start that was stopped is
    // dropped here, and the player itself drops one of an earlier start.
    download_->setPlayURLHandler([this](const std::string& url) {
        if (play_) play_(url);
    });
    download_->setPlayerHasItemHandler([] {
        // A missing deck or player counts as having no item.
        auto deck = ClipDeck::shared();
        return deck && deck->videoPlayer() && deck->videoPlayer()->currentItem() != nullptr;
    });
    download_->setResumeHandler([] {
        if (auto deck = ClipDeck::shared()) deck->seekToProgressBarAndPlay();
    });
}

bool VideoCacheRoad::startCaching(const std::string& videoID, const std::string& sourceURL,
                                  std::function<void(const std::string&)> play) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (!download_) makeDownload();
    // Set before the fetch, so an address reported during that call already reaches the new
    // callback.
    play_ = std::move(play);
    return download_->startFetchVideoUseNetCall(videoID, sourceURL, true);
}

bool VideoCacheRoad::hasLocalCache(const std::string& videoID) {
    return VideoCacheDownload::hasCacheFile(videoID);
}

void VideoCacheRoad::stop() {
    STORYAPP_DCHECK_MAIN_THREAD();
    // Cleared first, so an address arriving while the download quits is dropped.
    play_ = nullptr;
    if (download_) download_->quit();
}

bool VideoCacheRoad::resumeCaching(const std::string& videoID, const std::string& sourceURL,
                                   std::function<void(const std::string&)> play) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (!download_) makeDownload();
    play_ = std::move(play);
    // Differs from startCaching() only in passing false.
    return download_->startFetchVideoUseNetCall(videoID, sourceURL, false);
}
