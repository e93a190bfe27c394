#pragma once
// VideoCacheRoad: the video player's cache source over the video cache download and its loopback server.
// The player hands it a video id and its remote address; the download fills the cache file, the loopback
// server serves that file as it grows, and the player is pointed at the 127.0.0.1 address.
//
//     ClipDeck::setVideoCacheSource(std::make_shared<VideoCacheRoad>());   // once, at start-up
//
// The download is made on the first start and kept for the life of the road (its play-cache list and
// traffic record are shared). When the network comes back while a video plays (resumeCaching), the
// download starts again without a reset: a player that has an item and a cache file to go on with seeks to
// where its progress bar stands and goes on playing; otherwise it gets the loopback address at the answer.
//
// Thread contract: main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/player/video/ClipDeck.h"

class VideoCacheDownload;

class VideoCacheRoad : public VideoCacheSource {
public:
    // Made once at start-up: removes the partial cache files a process that ended during a download left
    // unaccounted (VideoCacheDownload::removeUnownedPartials).
    VideoCacheRoad();
    ~VideoCacheRoad() override;

    bool startCaching(const std::string& videoID, const std::string& sourceURL,
                      std::function<void(const std::string& localURL)> play) override;
    bool hasLocalCache(const std::string& videoID) override;
    void stop() override;
    bool resumeCaching(const std::string& videoID, const std::string& sourceURL,
                       std::function<void(const std::string& localURL)> play) override;

    // The download (null before the first start).
    const std::shared_ptr<VideoCacheDownload>& download() const { return download_; }

private:
    void makeDownload();

    std::shared_ptr<VideoCacheDownload> download_;
    std::function<void(const std::string&)> play_;
};
