/*
 * Keeps replies in a map keyed by URL beside a list of the same URLs in order of use. Each map
 * entry holds an iterator to its list node, so a lookup reorders the list without searching it.
 * Both containers and the running total of body bytes change together under one mutex; the default
 * cache pointer has a separate lock.
 */
#include "platform/net/DownloadCache.h"

namespace net {

namespace {

// Never freed, like the slot below, so both stay usable while static objects are destroyed at
// exit.
std::mutex& defaultMutex() {
    static auto* m = new std::mutex;
    return *m;
}
std::shared_ptr<DownloadCache>& defaultSlot() {
    static auto* slot = new std::shared_ptr<DownloadCache>;
    return *slot;
}

} // namespace

DownloadCache::DownloadCache(uint64_t capacityBytes) : capacity_(capacityBytes) {}

std::shared_ptr<DownloadCache> DownloadCache::defaultCache() {
    std::lock_guard<std::mutex> lock(defaultMutex());
    return defaultSlot();
}

void DownloadCache::setDefaultCache(std::shared_ptr<DownloadCache> cache) {
    std::lock_guard<std::mutex> lock(defaultMutex());
    defaultSlot() = std::move(cache);
}

std::optional<DownloadCache::Entry> DownloadCache::cachedResponse(const std::string& url) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = entries_.find(url);
    if (it == entries_.end()) {
        return std::nullopt;
    }
    // splice relinks the node without invalidating iterators, so the one held in the map stays
    // correct.
    order_.splice(order_.begin(), order_, it->second.second);
    return it->second.first;
}

void DownloadCache::storeResponse(const std::string& url, Entry entry) {
    bool validated = entry.headers.count("Etag") || entry.headers.count("Last-Modified");
    // A refused reply leaves an entry already stored for the URL in place.
    if (entry.status != 200 || !validated || entry.body.size() > capacity_) {
        return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (auto it = entries_.find(url); it != entries_.end()) {
        size_ -= it->second.first.body.size();
        order_.erase(it->second.second);
        entries_.erase(it);
    }
    // Counted before the entry is moved from. The new entry fits by itself and sits at the front,
    // so the loop below stops before reaching it: with capacity 100, three bodies of 40 make 120,
    // and one removal brings that to 80.
    size_ += entry.body.size();
    order_.push_front(url);
    entries_.emplace(url, std::make_pair(std::move(entry), order_.begin()));
    while (size_ > capacity_ && !order_.empty()) {
        auto last = entries_.find(order_.back());
        size_ -= last->second.first.body.size();
        entries_.erase(last);
        order_.pop_back();
    }
}

void DownloadCache::removeCachedResponse(const std::string& url) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (auto it = entries_.find(url); it != entries_.end()) {
        size_ -= it->second.first.body.size();
        order_.erase(it->second.second);
        entries_.erase(it);
    }
}

void DownloadCache::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.clear();
    order_.clear();
    size_ = 0;
}

uint64_t DownloadCache::sizeInBytes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return size_;
}

// Each validator is decided separately: a caller's own If-None-Match does not stop
// If-Modified-Since from being added.
void DownloadCache::addConditionalHeaders(const Entry& entry, HeaderMap& headers) {
    if (auto etag = entry.headers.find("Etag");
        etag != entry.headers.end() && !headers.count("If-None-Match")) {
        headers["If-None-Match"] = etag->second;
    }
    if (auto modified = entry.headers.find("Last-Modified");
        modified != entry.headers.end() && !headers.count("If-Modified-Since")) {
        headers["If-Modified-Since"] = modified->second;
    }
}

} // namespace net
