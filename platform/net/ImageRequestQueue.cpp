/*
 * Answers picture requests from the cache or by download, keeping one loader for each address in
 * loaders_. sendRequest tries loadFromCache, then adds the request to its address's loader; a new
 * loader also enters waiting_, from which startWaitingLoads starts it when a slot is free. The
 * HTTP handlers lead to loaderFinished or loaderFailed, which take the loader out before they tell
 * the delegates and then start the next one. The queue's containers have no lock, so its calls
 * must stay on one thread.
 */
#include "platform/net/ImageRequestQueue.h"

#include <algorithm>
#include <charconv>
#include <mutex>
#include <set>

#include "platform/core/Log.h"
#include "platform/core/SharedSlot.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/NetError.h"

namespace net {

namespace {

const char* kImageRequestQueueTag = "net.ImageRequestQueue";

// The slot is allocated once and never deleted, so no destructor runs for it at program exit and
// late calls can still reach it.
core::SharedSlot<ImageRequestQueue>& imageRequestQueueSlot() {
    static auto* slot = new core::SharedSlot<ImageRequestQueue>(
        {.make = [] { return ImageRequestQueue::create(ImageCache::shared()); },
         .retire = [](const std::shared_ptr<ImageRequestQueue>& queue) { queue->cancelAllRequests(); }});
    return *slot;
}

// The whole text must be a decimal number that fits 64 bits: "120" gives 120, while "", " 12",
// "12a", "-1" and a number too large give nothing.
std::optional<uint64_t> parseLength(const std::string& text) {
    uint64_t v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return v;
}

template <typename F> void tellDelegate(const std::shared_ptr<ImageRequest>& request, F f) {
    // The locked pointer keeps the delegate alive until its callback returns, even if the callback
    // drops the last other owner. A delegate already gone is skipped.
    if (auto d = request->delegate().lock()) {
        f(*d);
    }
}

} // namespace

bool ImageRequest::send() {
    // shared_from_this needs a request that a shared_ptr already owns; one on the stack would
    // throw here.
    return ImageRequestQueue::shared()->sendRequest(shared_from_this());
}

void ImageRequest::cancel() {
    // Only the shared queue is searched, so a request given to another queue has to be cancelled
    // on that queue.
    ImageRequestQueue::shared()->cancelRequest(shared_from_this());
}

std::shared_ptr<ImageRequestQueue> ImageRequestQueue::shared() {
    return imageRequestQueueSlot().get();
}

void ImageRequestQueue::resetShared() {
    imageRequestQueueSlot().reset();
}

std::shared_ptr<ImageRequestQueue> ImageRequestQueue::create(std::shared_ptr<ImageCache> cache) {
    // The constructor is private, so make_shared cannot reach it. The queue must be owned by a
    // shared_ptr because startLoader calls shared_from_this.
    return std::shared_ptr<ImageRequestQueue>(new ImageRequestQueue(std::move(cache)));
}

void ImageRequestQueue::setSuspended(bool suspended) {
    suspended_ = suspended;
    if (!suspended_) {
        startWaitingLoads();
    }
}

// A loader counts as running while it has an http object: startLoader sets it and removeLoader
// clears it, so there is no separate counter to keep in step.
size_t ImageRequestQueue::runningLoaderCount() const {
    return static_cast<size_t>(std::count_if(loaders_.begin(), loaders_.end(),
                                             [](const auto& kv) { return kv.second->http != nullptr; }));
}

bool ImageRequestQueue::sendRequest(const std::shared_ptr<ImageRequest>& request) {
    if (!request) {
        return false;
    }
    const std::string& url = request->urlPath();
    const bool local = ImageCache::isBundleURL(url) || ImageCache::isDocumentsURL(url);
    // Local addresses go this way under any policy, since reading their file is the only way to
    // answer them.
    const bool useCache =
        local || (request->cachePolicy() & (ImageCachePolicyMemory | ImageCachePolicyDisk)) != 0;
    if (useCache && loadFromCache(request)) {
        return true;
    }
    request->respondedFromCache_ = false;
    request->loading_ = true;
    tellDelegate(request, [&](ImageRequestDelegate& d) { d.requestDidStartLoad(request); });
    if (!ImageCache::isNetworkURL(url)) {
        failRequest(request, core::Error{kImageErrorDomain, kImageLoadError,
                                         local ? "no such picture file" : "not a picture address"});
        return false;
    }
    // The lookup inserts a null pointer for a new address, and that null is what marks the loader
    // as fresh.
    auto& loader = loaders_[url];
    const bool fresh = !loader;
    if (fresh) {
        loader = std::make_shared<Loader>();
        loader->url = url;
    }
    // Added before the loader can start, so a download never begins without its request. A later
    // request for the same address only joins the list, whether the loader is waiting or running.
    loader->requests.push_back(request);
    if (fresh) {
        waiting_.push_back(loader);
        startWaitingLoads();
    }
    return false;
}

// Returns false without a callback, which lets sendRequest go on to the download and deliver
// started just once.
bool ImageRequestQueue::loadFromCache(const std::shared_ptr<ImageRequest>& request) {
    const std::string& url = request->urlPath();
    ImageResponseData data;
    bool fromDisk = false;
    if (request->cachePolicy() & ImageCachePolicyMemory) {
        data.image = cache_->imageAnyForURL(url);
    }
    if (!data.image.has_value()) {
        data.bytes = cache_->dataForURL(url, &data.scale, request->diskName());
        if (!data.bytes) {
            return false;
        }
        fromDisk = true;
    }
    // Set before the processor runs so that it can see where the data came from; a refusal below
    // takes it back.
    request->respondedFromCache_ = true;
    core::Status status;
    if (auto& response = request->response()) {
        status = response->processResponse(request, data);
    }
    if (!status) {
        request->respondedFromCache_ = false;
        // Files behind bundle and documents addresses are originals that cannot be downloaded
        // again, so they are kept. A refused memory picture is not removed here either.
        if (fromDisk && ImageCache::isNetworkURL(url)) {
            // A damaged disk copy must not hide the picture for ever: drop it and download again.
            LOG_WARN(kImageRequestQueueTag, "dropping a stored picture that does not decode");
            cache_->removeURL(url, true, request->diskName());
        }
        return false;
    }
    // The flag goes up and down around the callbacks so that delegates see the same isLoading
    // values as in a download.
    request->loading_ = true;
    tellDelegate(request, [&](ImageRequestDelegate& d) { d.requestDidStartLoad(request); });
    request->loading_ = false;
    tellDelegate(request, [&](ImageRequestDelegate& d) { d.requestDidFinishLoad(request); });
    return true;
}

void ImageRequestQueue::startWaitingLoads() {
    // With a limit of 5 and 3 running, two loaders start; each start raises the count that the
    // next pass checks.
    while (!suspended_ && !waiting_.empty() && runningLoaderCount() < static_cast<size_t>(maxLoads_)) {
        auto loader = waiting_.front();
        waiting_.pop_front();
        startLoader(loader);
    }
}

void ImageRequestQueue::startLoader(const std::shared_ptr<Loader>& loader) {
    auto http = HttpRequest::create(loader->url);
    // The body is compared with "Content-Length" as it arrives, so no transfer encoding is asked for.
    http->setAllowCompressedResponse(false);
    // The loader owns the http object and that object holds these handlers, so a strong pointer to
    // the loader would form a cycle. Once the queue or the loader is gone, the handlers do
    // nothing.
    std::weak_ptr<ImageRequestQueue> weakQueue = shared_from_this();
    std::weak_ptr<Loader> weakLoader = loader;
    http->setCompletionHandler([weakQueue, weakLoader](const std::shared_ptr<HttpRequest>&) {
        auto queue = weakQueue.lock();
        auto l = weakLoader.lock();
        if (queue && l) {
            queue->loaderFinished(l);
        }
    });
    http->setFailedHandler([weakQueue, weakLoader](const std::shared_ptr<HttpRequest>& r) {
        auto queue = weakQueue.lock();
        auto l = weakLoader.lock();
        if (queue && l) {
            auto error = r->error();
            if (error && error->code == kRequestCancelledError) {
                return; // cancellations are reported by cancelRequest
            }
            queue->loaderFailed(l, error.value_or(makeHttpError(kConnectionFailureError, "load failed")));
        }
    });
    // Stored before the start so that the slot counts as taken and loaderFinished finds the object
    // however early a handler runs. On a retry this replaces the previous download.
    loader->http = http;
    http->startAsynchronous();
}

void ImageRequestQueue::removeLoader(const std::shared_ptr<Loader>& loader) {
    auto it = loaders_.find(loader->url);
    // A newer loader may hold the same address by now, and it must not be erased in place of this
    // one.
    if (it != loaders_.end() && it->second == loader) {
        loaders_.erase(it);
    }
    waiting_.erase(std::remove(waiting_.begin(), waiting_.end(), loader), waiting_.end());
    loader->http.reset();
}

void ImageRequestQueue::loaderFinished(const std::shared_ptr<Loader>& loader) {
    // This copy keeps the object alive after removeLoader clears the loader's own pointer. Null
    // means the loader was already removed, and its late answer is ignored.
    auto http = loader->http;
    if (!http) {
        return;
    }
    const int status = http->responseStatusCode();
    if (status < 200 || status > 299) {
        loaderFailed(loader, makeHttpError(kHttpStatusError, "picture answer " + std::to_string(status)));
        return;
    }
    std::string bytes = http->rawResponseData();
    if (auto header = http->responseHeader("Content-Length")) {
        auto expected = parseLength(*header);
        // A header that is not a plain number counts as a mismatch too. For "100" with 60 bytes
        // received, retriesLeft goes from 2 to 1 to 0 over two new downloads, and a third short
        // body fails. The loader stays in loaders_ meanwhile, so new requests can still join it.
        if (!expected || *expected != bytes.size()) {
            if (loader->retriesLeft > 0) {
                --loader->retriesLeft;
                LOG_INFO(kImageRequestQueueTag, "picture download ended short; loading it again");
                startLoader(loader);
                return;
            }
            loaderFailed(loader, core::Error{kDownloadUnfinishedDomain, 1, ""});
            return;
        }
    }
    // Copied and removed before any callback, so a delegate that sends for the same address again
    // gets a new loader and does not join this finished one.
    auto requests = loader->requests;
    removeLoader(loader);
    ImageResponseData data;
    data.bytes = bytes;
    std::vector<core::Status> results;
    bool anyAccepted = false;
    // Processors all run first, then the bytes are stored, then the delegates are told, so the
    // store has been tried before anyone hears of the finish. results keeps the order of requests.
    for (const auto& request : requests) {
        core::Status result;
        if (auto& response = request->response()) {
            result = response->processResponse(request, data);
        }
        anyAccepted = anyAccepted || result.ok();
        results.push_back(result);
    }
    if (anyAccepted) {
        // One copy under each name the waiting requests give (most often one name for them all).
        std::set<std::string> diskNames;
        for (const auto& request : requests) {
            const unsigned policy = request->cachePolicy();
            // NoCache wins over Disk. A request whose own processor refused the bytes still adds
            // its name, as long as another accepted them.
            if ((policy & ImageCachePolicyDisk) && !(policy & ImageCachePolicyNoCache)) {
                std::string name = request->diskName();
                // Unusable names become the empty one, which stands for the digest:
                // "12_storyIcon", "" and "../x" give two files, not three.
                diskNames.insert(ImageCache::isUsableDiskName(name) ? name : std::string());
            }
        }
        for (const auto& name : diskNames) {
            cache_->storeData(bytes, loader->url, name);
        }
    }
    for (size_t i = 0; i < requests.size(); ++i) {
        auto& request = requests[i];
        // Cleared before the callback, so a delegate may send the request again from inside it.
        request->loading_ = false;
        if (results[i]) {
            tellDelegate(request, [&](ImageRequestDelegate& d) { d.requestDidFinishLoad(request); });
        } else {
            tellDelegate(request, [&](ImageRequestDelegate& d) {
                d.requestDidFailLoadWithError(request, results[i].error());
            });
        }
    }
    startWaitingLoads();
}

void ImageRequestQueue::loaderFailed(const std::shared_ptr<Loader>& loader, const core::Error& error) {
    // The same order as in loaderFinished: copy, remove, tell, and only then fill the freed slot.
    auto requests = loader->requests;
    removeLoader(loader);
    for (const auto& request : requests) {
        failRequest(request, error);
    }
    startWaitingLoads();
}

void ImageRequestQueue::failRequest(const std::shared_ptr<ImageRequest>& request, const core::Error& error) {
    request->loading_ = false;
    tellDelegate(request, [&](ImageRequestDelegate& d) { d.requestDidFailLoadWithError(request, error); });
}

void ImageRequestQueue::cancelRequest(const std::shared_ptr<ImageRequest>& request) {
    if (!request) {
        return;
    }
    auto it = loaders_.find(request->urlPath());
    if (it == loaders_.end()) {
        return;
    }
    auto loader = it->second;
    auto& reqs = loader->requests;
    // A request that has finished, failed or was never sent is not found, and no callback comes.
    // Only the first match is removed, so a request sent twice needs two cancels.
    auto pos = std::find(reqs.begin(), reqs.end(), request);
    if (pos == reqs.end()) {
        return;
    }
    reqs.erase(pos);
    // The download goes on while another request still wants it; the last one to leave stops it.
    // The http object has to be cancelled before removeLoader drops it.
    if (reqs.empty()) {
        if (loader->http) {
            loader->http->clearDelegatesAndCancel();
        }
        removeLoader(loader);
        startWaitingLoads();
    }
    request->loading_ = false;
    tellDelegate(request, [&](ImageRequestDelegate& d) { d.requestDidCancelLoad(request); });
}

void ImageRequestQueue::cancelAllRequests() {
    // cancelRequest erases from both the map and each request list, so the loops walk over copies.
    // A loader that a callback creates meanwhile is not in the copy and stays.
    auto loaders = loaders_;
    for (auto& [url, loader] : loaders) {
        for (auto request : std::vector<std::shared_ptr<ImageRequest>>(loader->requests)) {
            cancelRequest(request);
        }
    }
}

} // namespace net
