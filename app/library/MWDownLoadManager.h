#pragma once
// MWDownLoadManager: the download engine. It keeps the list of stories being downloaded and runs their
// requests one at a time on its request queue.
//
// Thread contract: the singleton is created under a lock and may be reached from any thread; the
// downloading list is guarded by its own lock. pauseAll is called on the main thread (the request queue's
// thread).
#include <memory>
#include <mutex>
#include <vector>

#include "platform/net/HttpRequestQueue.h"

class MWAStory;

class MWDownLoadManager {
public:
    static std::shared_ptr<MWDownLoadManager> sharedInstance();
    // Releases the singleton; the next use makes a new one.
    static void destorySharedInstance();

    // Kept for the start-up sequence; does nothing.
    void breakPointDownLoad() {}

    // A snapshot of the stories being downloaded.
    std::vector<std::shared_ptr<MWAStory>> downLoadingStorys() const;
    void setDownLoadingStorys(std::vector<std::shared_ptr<MWAStory>> stories);
    const std::shared_ptr<net::HttpRequestQueue>& requestQueue() const { return requestQueue_; }

    // Cancels every request of the queue, then marks every downloading story paused (state 3).
    void pauseAll();

    MWDownLoadManager();

private:
    mutable std::mutex listMutex_;
    std::vector<std::shared_ptr<MWAStory>> downLoadingStorys_;
    std::shared_ptr<net::HttpRequestQueue> requestQueue_;
};
