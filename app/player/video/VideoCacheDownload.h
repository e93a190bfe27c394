#pragma once
// VideoCacheDownload: the cached road of the video player. For one video at a time it downloads the video
// into its cache file (Documents/cacheFolder/videoCache/<video id>_save.mp4), resuming from the file's end,
// records the video's full length, and serves the growing file on 127.0.0.1 through the loopback video
// server, so the platform player can start on the first bytes and a later play needs no network.
//
//     auto cache = VideoCacheDownload::create();
//     cache->setPlayURLHandler([weakDeck](const std::string& url) { /* setURL: a new item */ });
//     cache->setPlayerHasItemHandler([weakDeck] { return deck has a current item; });
//     cache->setResumeHandler([weakDeck] { /* seek to the progress bar's place and play */ });
//     cache->startFetchVideoUseNetCall(videoID, remoteURL);   // at every cached start
//     ...
//     cache->quit();                                          // when the player quits
//
// The play address is handed over through the play-URL handler: at once when a cache file exists (an
// earlier play), else when the download's first response arrives. It is always
// "http://127.0.0.1:<port>/<video id>_save.mp4" with the port of the server's current run.
//
// The one rule: call quit() before dropping the player: it cancels the download (no byte is written
// afterwards) and stops the server, which ends every reply still waiting for bytes.
//
// Thread contract: main thread only (core::RunLoop::main()); handlers are called there, never while a lock
// of this class is held. The download writes the file on the HTTP client's thread and the server reads it
// on its connection threads; they share only the file. The video's full length is recorded on the HTTP
// client's thread too, when the reply is accepted and before its first byte is written, so that the record
// never waits for the main thread (MWUtilityClass's lock guards it).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Json.h"
#include "platform/net/HttpRequest.h"

namespace net {
class LoopbackServer;
}
class LoopbackConnection;

class VideoCacheDownload : public net::HttpRequestDelegate,
                           public std::enable_shared_from_this<VideoCacheDownload> {
public:
    static constexpr const char* kCacheFileSuffix = "_save.mp4";
    // Free bytes that must remain beside a cache file, and the most entries of the play-cache list.
    static constexpr double kMinFreeSpace = 314572800.0;
    static constexpr size_t kMaxCacheEntries = 50;
    // Times a download starts again after a time-out.
    static constexpr int kRetriesOnTimeout = 3;
    // The month's saved traffic never counts more than this many megabytes.
    static constexpr double kMaxSaveFlow = 1024000.0;
    // The largest cache file of one video. A download announcing more is refused before a byte is written;
    // a body that goes on past it (an endless one) stops there; the file is then dropped (it could never
    // be complete), the user is told, and the player plays the remote address without caching.
    static constexpr uint64_t kMaxCacheFileBytes = uint64_t{512} << 20;
    // Shown when a download finds no room above kMinFreeSpace even after eviction, or the disk fills
    // under it.
    static constexpr const char* kDiskFullMessage = "哎呀，设备空间已满啦，删除一些内容后继续下载吧!";
    // Shown when a video is larger than kMaxCacheFileBytes.
    static constexpr const char* kTooLargeMessage = "视频太大，无法缓存，将直接播放";

    static std::shared_ptr<VideoCacheDownload> create();
    ~VideoCacheDownload() override;
    VideoCacheDownload(const VideoCacheDownload&) = delete;
    VideoCacheDownload& operator=(const VideoCacheDownload&) = delete;

    // --- Hooks into the player (set once, before the first start) --------------------------------------
    // Points the platform player at the address, with a new item (setURL:).
    void setPlayURLHandler(std::function<void(const std::string& loopbackURL)> handler);
    // Whether the platform player has a current item. Without a handler: no item.
    void setPlayerHasItemHandler(std::function<bool()> handler);
    // The network came back while a cached video plays: the player seeks to where its progress bar stands
    // and goes on playing, keeping its item.
    void setResumeHandler(std::function<void()> handler);

    // --- The cached road ---------------------------------------------------------------------------
    // A cached start of `videoID` (the story id in decimal, or "-" and the course id) from `remoteURL`:
    // starts the loopback server if it is not running (false when it cannot: nothing else happens), hands
    // the player the loopback address at once when the cache file exists and its full length is recorded
    // (with reset, or when the player has no item; else asks the player to resume), and (re)starts the
    // download into the file. A file whose length was never recorded is handed over only when the
    // download answers (the loopback server announces that length). An id that cannot name a cache file is
    // refused (false).
    bool startFetchVideoUseNetCall(const std::string& videoID, const std::string& remoteURL,
                                   bool needReset = true);
    // Replaces the running download by a new one for the current video. The download's file may grow to
    // the smaller of maxCacheFileBytes() and what keeps kMinFreeSpace free on the disk. With the disk below
    // kMinFreeSpace the download starts all the same, and its first response lists the file, evicting the
    // oldest play-cache entries; when the rest of the video still does not fit above the floor, the
    // download is cancelled, a file it began is removed, the user is told (kDiskFullMessage), and a player
    // that has nothing to play is given the remote address.
    void requestRawVideoDataWithURL(const std::string& remoteURL);
    // The cap of one cache file (kMaxCacheFileBytes by default; tests lower it).
    uint64_t maxCacheFileBytes() const { return maxCacheFileBytes_; }
    void setMaxCacheFileBytes(uint64_t bytes) { maxCacheFileBytes_ = bytes; }
    // The network-status monitor's change (0 none, 1 mobile, 2 Wi-Fi): with a network back, caching
    // allowed and a remote (not "file://") source address, the cached road starts again without reset.
    void networkChanged(int networkStatus, const std::optional<std::string>& sourceURL, bool allowCacheData);
    // Ends the cached road: the download is cancelled (nothing is written afterwards) and the server is
    // stopped and dropped. The cache file stays as far as it got; the next start resumes it.
    void quit();

    // --- What the player may ask -------------------------------------------------------------------
    // Set by a start that found the cache file, cleared when the download's first response arrives.
    bool hasLocalCache() const { return hasLocalCache_; }
    // Whether a complete cache file of the video is on disk (its size equals the stored full length).
    static bool hasCompleteCache(const std::string& videoID);
    // Whether any cache file of the video is on disk (complete or not).
    static bool hasCacheFile(const std::string& videoID);
    const std::string& videoID() const { return videoID_; }
    // The current video's cache file name and full path.
    std::string localVideoFileName() const;
    std::string videoCachePath() const;
    // The loopback address of the current video's cache file; nothing when the server is not running.
    std::optional<std::string> loopbackURL() const;
    // The server's port of the moment (0 when not running).
    uint16_t listeningPort() const;
    bool isServerRunning() const;
    // The running download (null when none).
    std::shared_ptr<net::HttpRequest> request() const { return request_; }
    // The loopback server of the moment (null when not running).
    const std::shared_ptr<net::LoopbackServer>& httpServer() const { return httpServer_; }

    // --- Parts the player and the cache pages share ----------------------------------------------------
    // Starts (or restarts) the loopback server on a free port of 127.0.0.1, its document root the video
    // cache folder (created when missing). False when it cannot bind.
    bool startServer();
    // Enters the current video's cache file in the play-cache list, evicting old entries first when the
    // disk runs low or the list is full.
    void saveCacheDataToFile();
    // Adds the file's size (in megabytes) to this month's saved traffic.
    static void recordSaveFlowWithFilePath(const std::string& path);
    // Removes the partial cache files that nothing accounts for: a file that is not complete, that the
    // play-cache list does not hold (so its bounds never evict it) and that no running download writes —
    // what a process that ended during a download, before the file was listed, leaves behind. Listed
    // partials stay for the next play to resume. Run at start-up. Answers the names removed.
    static std::vector<std::string> removeUnownedPartials();
    // The cache file name of a video id: "<id>_save.mp4"; nothing when the id is not a decimal number with
    // an optional leading "-".
    static std::optional<std::string> cacheFileNameForVideoID(const std::string& videoID);

    // net::HttpRequestDelegate (main thread).
    void requestDidReceiveResponseHeaders(const std::shared_ptr<net::HttpRequest>& request,
                                          const net::HeaderMap& headers) override;
    // A download past the cap or the disk's floor: the file is dropped or kept (see above), the user told.
    void requestFailed(const std::shared_ptr<net::HttpRequest>& request) override;

private:
    VideoCacheDownload();

    std::function<void(const std::string&)> playURL_;
    std::function<bool()> playerHasItem_;
    std::function<void()> resume_;
    std::shared_ptr<net::LoopbackServer> httpServer_;
    std::shared_ptr<LoopbackConnection> connection_;
    std::shared_ptr<net::HttpRequest> request_;
    // Gives the player the remote address when this start handed it nothing yet (a refused cache).
    void playRemoteInstead();
    // At the first response of a download begun below the disk's floor, after the eviction: whether the
    // rest of the video fits above the floor (false: caching was given up).
    bool haveRoomAfterEviction();
    void giveUpForWantOfRoom();
    bool roomPending_ = false;        // the running download began below the floor: judged at its answer
    bool fileBeforeDownload_ = false; // the cache file existed when the running download began
    // Marks the cache file the running download writes (empty: none), so that no sweep takes it.
    void holdFile(const std::string& name);
    std::string heldFile_;

    std::string videoID_;
    std::string remoteURL_;
    bool hasLocalCache_ = false;
    bool handedPlayURL_ = false;        // this start gave the player an address
    bool lengthKnownAtRequest_ = false; // the full length was recorded before the running download began
    uint64_t maxCacheFileBytes_ = kMaxCacheFileBytes;
};
