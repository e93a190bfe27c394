#pragma once
// MWSplashService: the older download road of the splash pictures, as a service of the action layer. It
// fetches one picture per entry on a queue of its own (one at a time; a failure does not cancel the
// others; 8 s time-out, two retries on time-out) and reports each outcome as the notification named by its
// request id, "download_splash_notification", with the service as object:
//   {"picId": the id as decimal text, "picData": the picture bytes (JSON binary)}, or
//   {"picId": ..., "kError": {"domain": "com.garrow.picDown", "code": 402}} for a failed download.
//
// A picture counts as downloaded only when the answer is a 2xx whose body is at least the announced
// length: a cut or refused picture is reported as a failure, never handed on as picture bytes. Entries
// without a positive id or without an http(s) address are not fetched (and not reported).
//
// Thread contract: main thread; the downloads report on the main run loop. Ownership: the owner (the
// splash action) holds the service; releasing it cancels the downloads still queued.
#include <map>
#include <memory>
#include <string>

#include "app/protocol/transport/MWBaseService.h"
#include "platform/core/Json.h"
#include "platform/net/HttpRequestQueue.h"

inline constexpr const char* kMWSplashDownloadNotification = "download_splash_notification";
inline constexpr const char* kMWSplashDownloadErrorDomain = "com.garrow.picDown";
inline constexpr int kMWSplashDownloadErrorCode = 402;

class MWSplashService : public MWBaseService {
public:
    MWSplashService();
    ~MWSplashService() override;

    // Queues one download per entry of the check-in's splash list.
    void downloadSplash(const core::Json& entries);
    // Cancels every download still queued; nothing is reported for them.
    void cancelDownloads();
    const std::shared_ptr<net::HttpRequestQueue>& queue() const { return queue_; }

    void requestFinished(const std::shared_ptr<net::HttpRequest>& request) override;
    void requestFailed(const std::shared_ptr<net::HttpRequest>& request) override;

private:
    void addDownloadSplashTask(const core::Json& entry);
    void postFailure(const std::string& picId);
    std::string takePendingId(const net::HttpRequest* request);

    std::shared_ptr<net::HttpRequestQueue> queue_;
    std::map<const net::HttpRequest*, std::string> pendingIds_;
};
