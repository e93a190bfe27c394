#pragma once
// A cache of GET replies for revalidation. A request that has a download cache (the class default,
// DownloadCache::defaultCache(), at creation; none unless the program sets one) sends the validators of
// the reply stored for its URL ("If-None-Match" from "Etag", "If-Modified-Since" from "Last-Modified");
// a 304 answer is then answered from the cache (didUseCachedResponse()), and a 200 answer that carries a
// validator is stored. Requests other than GET, file downloads and streamed replies do not use it.
//
//     auto cache = std::make_shared<net::DownloadCache>(8 * 1024 * 1024);
//     net::DownloadCache::setDefaultCache(cache);   // every request made from now on uses it
//
// Memory only: the entries live as long as the cache. Bounded by `capacityBytes` of bodies; the entry
// used least recently goes first. Thread contract: every method may be called from any thread (the
// network thread reads and stores).
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/net/RequestConfig.h"

namespace net {

class DownloadCache {
public:
    struct Entry {
        int status = 200;
        HeaderMap headers;
        std::string body;
    };

    explicit DownloadCache(uint64_t capacityBytes = 8 * 1024 * 1024);

    static std::shared_ptr<DownloadCache> defaultCache();
    static void setDefaultCache(std::shared_ptr<DownloadCache> cache);

    std::optional<Entry> cachedResponse(const std::string& url);
    // Stores a complete 200 reply that carries "Etag" or "Last-Modified" (others are not stored; a body
    // larger than the capacity is not stored either).
    void storeResponse(const std::string& url, Entry entry);
    void removeCachedResponse(const std::string& url);
    void clear();
    uint64_t sizeInBytes() const;

    // The conditional headers for a stored entry, added to `headers` unless the caller set them.
    static void addConditionalHeaders(const Entry& entry, HeaderMap& headers);

private:
    mutable std::mutex mutex_;
    uint64_t capacity_;
    uint64_t size_ = 0;
    std::list<std::string> order_; // most recently used first
    std::map<std::string, std::pair<Entry, std::list<std::string>::iterator>> entries_;
};

} // namespace net
