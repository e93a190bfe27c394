#pragma once
// The image request queue: picture requests (ImageRequest) answered from the shared ImageCache when they
// can be, else downloaded with net::HttpRequest, several requests for one address sharing one download.
//
// - send() answers at once from the cache (memory, then disk) when the request's cache policy allows it:
//   started, processed and finished are all delivered before it returns, and it answers true. Otherwise
//   it delivers started, queues the download and answers false (a request that cannot be loaded fails
//   before send() returns, and it answers false too).
// - Only "http" and "https" addresses are downloaded; "bundle://" and "documents://" addresses are read
//   from their files; anything else fails with kImageLoadError.
// - A download is checked before it is used: a non-2xx status fails it (kHttpStatusError) and a body whose
//   length differs from a "Content-Length" that the reply has is loaded again, twice at most, then fails
//   with domain "GWNx.downloadUnFinish" code 1. A reply without "Content-Length" is taken as it is.
// - Each request's response processor turns the bytes into its picture; a processor error fails that
//   request. Bytes that a waiting request accepted are stored on disk (policy Disk), under the disk name
//   of each waiting request that asks for the disk (ImageRequest::diskName(), the address's digest when
//   it gives none); a request looks for its named copy first, then for the digest copy.
// - A suspended queue starts no new download (a list being dragged); cache answers still come. Resuming
//   starts what waits, at most maxConcurrentLoads() downloads at once.
//
// Thread contract: main thread only; every delegate callback runs on the main run loop. The queue holds
// each request until it has finished, failed or been cancelled; delegates are held weakly.
#include <any>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Error.h"
#include "platform/net/ImageCache.h"

namespace net {

class HttpRequest;
class ImageRequest;
class ImageRequestQueue;

inline constexpr const char* kImageErrorDomain = "net.image";
enum ImageErrorCode : int64_t {
    kImageLoadError = 1,     // the address cannot be loaded (no file, unsupported scheme)
    kInvalidImageError = 100 // the bytes are not a picture
};
inline constexpr const char* kDownloadUnfinishedDomain = "GWNx.downloadUnFinish";

// Cache policy bits.
enum ImageCachePolicy : unsigned {
    ImageCachePolicyNone = 0,
    ImageCachePolicyMemory = 1,
    ImageCachePolicyDisk = 2,
    ImageCachePolicyNetwork = 4,
    ImageCachePolicyNoCache = 8,
    ImageCachePolicyDefault = ImageCachePolicyMemory | ImageCachePolicyDisk | ImageCachePolicyNetwork,
};

// Optional callbacks, main thread.
class ImageRequestDelegate {
public:
    virtual ~ImageRequestDelegate() = default;
    virtual void requestDidStartLoad(const std::shared_ptr<ImageRequest>&) {}
    virtual void requestDidFinishLoad(const std::shared_ptr<ImageRequest>&) {}
    virtual void requestDidFailLoadWithError(const std::shared_ptr<ImageRequest>&, const core::Error&) {}
    virtual void requestDidCancelLoad(const std::shared_ptr<ImageRequest>&) {}
};

// What a request's processor gets: a decoded picture (a memory-cache answer) or bytes with their scale.
struct ImageResponseData {
    std::any image;
    std::optional<std::string> bytes;
    double scale = 1.0;
};

// Turns a reply into the request's result (kept by the processor). Main thread.
class ImageResponse {
public:
    virtual ~ImageResponse() = default;
    virtual core::Status processResponse(const std::shared_ptr<ImageRequest>& request,
                                         const ImageResponseData& data) = 0;
};

class ImageRequest : public std::enable_shared_from_this<ImageRequest> {
public:
    explicit ImageRequest(std::string urlPath) : urlPath_(std::move(urlPath)) {}
    virtual ~ImageRequest() = default;

    const std::string& urlPath() const { return urlPath_; }
    unsigned cachePolicy() const { return cachePolicy_; }
    void setCachePolicy(unsigned policy) { cachePolicy_ = policy; }
    std::weak_ptr<ImageRequestDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<ImageRequestDelegate> d) { delegate_ = std::move(d); }
    const std::shared_ptr<ImageResponse>& response() const { return response_; }
    void setResponse(std::shared_ptr<ImageResponse> r) { response_ = std::move(r); }

    // The file name of the request's disk copy in the cache folder; empty (the default) names it by the
    // digest of the address. A name that is not a plain file name is not used (see ImageCache).
    virtual std::string diskName() const { return {}; }

    bool respondedFromCache() const { return respondedFromCache_; }
    bool isLoading() const { return loading_; }

    // The shared queue's send() and cancel().
    bool send();
    void cancel();

private:
    friend class ImageRequestQueue;
    std::string urlPath_;
    unsigned cachePolicy_ = ImageCachePolicyDefault;
    std::weak_ptr<ImageRequestDelegate> delegate_;
    std::shared_ptr<ImageResponse> response_;
    bool respondedFromCache_ = false;
    bool loading_ = false;
};

class ImageRequestQueue : public std::enable_shared_from_this<ImageRequestQueue> {
public:
    static std::shared_ptr<ImageRequestQueue> shared();
    // Cancels everything and drops the shared queue (tests).
    static void resetShared();
    static std::shared_ptr<ImageRequestQueue> create(std::shared_ptr<ImageCache> cache);

    bool isSuspended() const { return suspended_; }
    void setSuspended(bool suspended);
    int maxConcurrentLoads() const { return maxLoads_; }
    void setMaxConcurrentLoads(int n) { maxLoads_ = n < 1 ? 1 : n; }
    const std::shared_ptr<ImageCache>& cache() const { return cache_; }

    bool sendRequest(const std::shared_ptr<ImageRequest>& request);
    void cancelRequest(const std::shared_ptr<ImageRequest>& request);
    void cancelAllRequests();
    // Downloads running or waiting.
    size_t loaderCount() const { return loaders_.size(); }
    size_t runningLoaderCount() const;

private:
    struct Loader {
        std::string url;
        std::vector<std::shared_ptr<ImageRequest>> requests;
        std::shared_ptr<HttpRequest> http;
        int retriesLeft = 2;
    };
    explicit ImageRequestQueue(std::shared_ptr<ImageCache> cache) : cache_(std::move(cache)) {}
    bool loadFromCache(const std::shared_ptr<ImageRequest>& request);
    void startWaitingLoads();
    void startLoader(const std::shared_ptr<Loader>& loader);
    void loaderFinished(const std::shared_ptr<Loader>& loader);
    void loaderFailed(const std::shared_ptr<Loader>& loader, const core::Error& error);
    void finishRequest(const std::shared_ptr<ImageRequest>& request, const ImageResponseData& data,
                       bool fromCache, bool* accepted);
    void failRequest(const std::shared_ptr<ImageRequest>& request, const core::Error& error);
    void removeLoader(const std::shared_ptr<Loader>& loader);

    std::shared_ptr<ImageCache> cache_;
    bool suspended_ = false;
    int maxLoads_ = 5;
    std::map<std::string, std::shared_ptr<Loader>> loaders_;
    std::deque<std::shared_ptr<Loader>> waiting_;
};

} // namespace net
