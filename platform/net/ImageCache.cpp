/*
 * Keeps decoded pictures in a map with a recency list beside it, and finds, writes or removes the
 * bytes they are decoded from on disk. hasImageForURL joins the two halves: a miss in memory goes
 * through localPath to the file, then through the installed decoder, and the result enters the map
 * by storeImage. One mutex guards the map, the list, the running cost, the budget, the decoder and
 * the folder provider, and the methods ending in Locked expect it to be held already. File work,
 * decoding and the provider run with the mutex released.
 */
#include "platform/net/ImageCache.h"

#include <vector>

#include "platform/core/AppFolders.h"
#include "platform/core/Digest.h"
#include "platform/core/Files.h"
#include "platform/core/Log.h"
#include "platform/core/SharedSlot.h"

namespace net {

namespace {

const char* kTag = "net.ImageCache";
const std::string kBundleScheme = "bundle://";
const std::string kDocumentsScheme = "documents://";

// The slot is allocated once and never freed, so code that still runs while static objects are
// destroyed can reach it.
core::SharedSlot<ImageCache>& imageCacheSlot() {
    static auto* slot = new core::SharedSlot<ImageCache>();
    return *slot;
}

// compare cuts the range to the length of s, so a string shorter than the prefix compares unequal
// instead of throwing.
bool startsWith(const std::string& s, const std::string& prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

// A relative path from an address: components must be plain names.
bool isSafeRelativePath(const std::string& path) {
    if (path.empty() || path.front() == '/') {
        return false;
    }
    size_t start = 0;
    // The bound includes path.size() so that a trailing slash still yields its last, empty
    // component for the check: "a/" is examined as "a" and then "".
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (!core::files::isSafeName(part)) {
            return false;
        }
        if (slash == std::string::npos) {
            break;
        }
        start = slash + 1;
    }
    return true;
}

std::string retinaVariant(const std::string& path) {
    auto dot = path.rfind('.');
    auto slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return path + "@2x";
    }
    std::string stem = path.substr(0, dot);
    if (stem.size() >= 3 && stem.compare(stem.size() - 3, 3, "@2x") == 0) {
        return path;
    }
    return stem + "@2x" + path.substr(dot);
}

double scaleOfPath(const std::string& path) {
    return path.find("@2x") != std::string::npos ? 2.0 : 1.0;
}

} // namespace

std::shared_ptr<ImageCache> ImageCache::shared() {
    return imageCacheSlot().get();
}

void ImageCache::resetShared() {
    imageCacheSlot().reset();
}

ImageCache::ImageCache() {
    folderProvider_ = [] { return core::AppFolders::caches() + "/ImageCache"; };
}

void ImageCache::setDecoder(Decoder decoder) {
    std::lock_guard lock(mutex_);
    decoder_ = std::move(decoder);
    // Written under the lock, so the flag follows decoder_ when two threads set it. An empty
    // decoder turns the flag off again.
    hasDecoder_.store(static_cast<bool>(decoder_), std::memory_order_release);
}

void ImageCache::setDiskFolderProvider(std::function<std::string()> provider) {
    std::lock_guard lock(mutex_);
    folderProvider_ = std::move(provider);
}

std::string ImageCache::diskFolder() const {
    // The provider is copied and called after the lock is released, because it is outside code: if
    // it called back into the cache with the mutex held, it would deadlock.
    std::function<std::string()> provider;
    {
        std::lock_guard lock(mutex_);
        provider = folderProvider_;
    }
    return provider ? provider() : std::string();
}

void ImageCache::setMemoryBudget(size_t bytes) {
    std::lock_guard lock(mutex_);
    budget_ = bytes;
    evictLocked();
}

size_t ImageCache::memoryCost() const {
    std::lock_guard lock(mutex_);
    return cost_;
}

std::any ImageCache::imageAnyForURL(const std::string& url) const {
    std::lock_guard lock(mutex_);
    const std::any* image = touchLocked(url);
    // The copy is made while the lock is held, since the pointer dies with its entry.
    return image ? *image : std::any();
}

const std::any* ImageCache::touchLocked(const std::string& url) const {
    auto it = entries_.find(url);
    if (it == entries_.end()) {
        return nullptr;
    }
    // splice moves the list node without invalidating iterators, so the one kept in the entry
    // stays good. The list is mutable because a read through a const method also counts as a use.
    lru_.splice(lru_.begin(), lru_, it->second.lru);
    return &it->second.image;
}

void ImageCache::storeImage(std::any image, const std::string& url, size_t cost) {
    if (!image.has_value() || url.empty()) {
        return;
    }
    std::lock_guard lock(mutex_);
    // An older picture of the address goes first; otherwise its cost would stay in the total and
    // the address would stand in the list twice.
    eraseLocked(url);
    lru_.push_front(url);
    entries_[url] = Entry{std::move(image), cost, lru_.begin()};
    cost_ += cost;
    evictLocked();
}

void ImageCache::eraseLocked(const std::string& url) {
    auto it = entries_.find(url);
    if (it != entries_.end()) {
        cost_ -= it->second.cost;
        // The list node is erased before the map entry, which holds the iterator to it.
        lru_.erase(it->second.lru);
        entries_.erase(it);
    }
}

// Drops from the back of the list until the cost fits. With a budget of 8 MiB and pictures of 5, 3
// and 2 MiB, newest first, the 2 MiB one goes and the loop stops at exactly 8.
void ImageCache::evictLocked() {
    // The newest entry stays even when it alone is over the budget (a screen is showing it), unless the
    // budget is 0.
    while (!lru_.empty() && cost_ > budget_ && (lru_.size() > 1 || budget_ == 0)) {
        // The result needs no check against end(): the list and the map are always changed
        // together under the lock.
        auto it = entries_.find(lru_.back());
        cost_ -= it->second.cost;
        entries_.erase(it);
        lru_.pop_back();
    }
}

std::string ImageCache::keyForURL(const std::string& url) {
    return core::digest::md5Hex(url);
}

bool ImageCache::isUsableDiskName(const std::string& name) {
    return !name.empty() && name.size() <= 255 && core::files::isSafeName(name);
}

// The empty result for other addresses is what storeData, localPath and removeURL test to leave
// such addresses alone.
std::string ImageCache::cachePathForURL(const std::string& url, const std::string& name) const {
    if (!isNetworkURL(url)) {
        return {};
    }
    return diskFolder() + "/" + (isUsableDiskName(name) ? name : keyForURL(url));
}

bool ImageCache::storeData(const std::string& bytes, const std::string& url, const std::string& name) {
    std::string path = cachePathForURL(url, name);
    if (path.empty()) {
        return false;
    }
    core::files::createFolders(diskFolder());
    auto status = core::files::writeAtomically(path, bytes);
    if (!status) {
        LOG_WARN(kTag, "cannot store a picture: " << status.error().message);
        return false;
    }
    return true;
}

std::optional<std::string> ImageCache::localPath(const std::string& url, double* scale,
                                                 const std::string& name) const {
    std::vector<std::string> candidates;
    if (isBundleURL(url)) {
        std::string rel = url.substr(kBundleScheme.size());
        if (!isSafeRelativePath(rel)) {
            return std::nullopt;
        }
        std::string bundle = core::AppFolders::bundle();
        for (const auto& folder : {bundle + "/images/", bundle + "/"}) {
            candidates.push_back(folder + retinaVariant(rel));
            candidates.push_back(folder + rel);
        }
    } else if (isDocumentsURL(url)) {
        std::string rel = url.substr(kDocumentsScheme.size());
        if (!isSafeRelativePath(rel)) {
            return std::nullopt;
        }
        candidates.push_back(core::AppFolders::documents() + "/" + rel);
    } else {
        std::string path = cachePathForURL(url);
        if (path.empty()) {
            return std::nullopt;
        }
        // Without a usable name cachePathForURL would return the digest path, which is added below
        // anyway.
        if (isUsableDiskName(name)) {
            candidates.push_back(cachePathForURL(url, name));
        }
        candidates.push_back(path); // stored before the request named its copy
    }
    for (const auto& c : candidates) {
        if (core::files::isRegularFile(c)) {
            // A download counts as scale 1 even if its disk name contains "@2x"; only bundle and
            // documents files take their scale from the path.
            if (scale) {
                *scale = isNetworkURL(url) ? 1.0 : scaleOfPath(c);
            }
            return c;
        }
    }
    return std::nullopt;
}

std::optional<std::string> ImageCache::dataForURL(const std::string& url, double* scale,
                                                  const std::string& name) const {
    auto path = localPath(url, scale, name);
    return path ? core::files::readAll(*path) : std::nullopt;
}

bool ImageCache::hasDataForURL(const std::string& url, const std::string& name) const {
    return localPath(url, nullptr, name).has_value();
}

std::optional<ImageCache::Decoded> ImageCache::decode(const std::string& bytes, double scale) const {
    // Working on a copy lets other threads use the cache during a slow decode, and setDecoder may
    // replace the decoder meanwhile.
    Decoder decoder;
    {
        std::lock_guard lock(mutex_);
        decoder = decoder_;
    }
    if (!decoder || bytes.empty()) {
        return std::nullopt;
    }
    return decoder(bytes, scale);
}

bool ImageCache::hasImageForURL(const std::string& url, bool fromDisk) {
    // A hit here also marks the picture as most recently used.
    if (imageAnyForURL(url).has_value()) {
        return true;
    }
    if (!fromDisk) {
        return false;
    }
    double scale = 1.0;
    auto bytes = dataForURL(url, &scale);
    if (!bytes) {
        return false;
    }
    auto decoded = decode(*bytes, scale);
    if (!decoded) {
        LOG_WARN(kTag, "a stored picture does not decode");
        return false;
    }
    // No lock is held between the lookup and this store, so two threads may decode the same
    // address; the later store replaces the earlier one.
    storeImage(std::move(decoded->image), url, decoded->cost);
    return true;
}

void ImageCache::removeURL(const std::string& url, bool fromDisk, const std::string& name) {
    {
        std::lock_guard lock(mutex_);
        eraseLocked(url);
    }
    if (fromDisk) {
        std::string path = cachePathForURL(url);
        // The path is empty for bundle and documents addresses, so their files are never deleted
        // here, only the picture in memory.
        if (!path.empty()) {
            core::files::remove(path);
            if (isUsableDiskName(name)) {
                core::files::remove(cachePathForURL(url, name));
            }
        }
    }
}

void ImageCache::removeAll(bool fromDisk) {
    {
        std::lock_guard lock(mutex_);
        entries_.clear();
        lru_.clear();
        cost_ = 0;
    }
    if (fromDisk) {
        std::string folder = diskFolder();
        // Goes by what the folder lists, so copies stored under a request's name are removed as
        // well as digest copies. The folder itself stays.
        for (const auto& name : core::files::list(folder)) {
            core::files::remove(folder + "/" + name);
        }
    }
}

bool ImageCache::isBundleURL(const std::string& url) {
    return startsWith(url, kBundleScheme);
}

bool ImageCache::isDocumentsURL(const std::string& url) {
    return startsWith(url, kDocumentsScheme);
}

bool ImageCache::isNetworkURL(const std::string& url) {
    return startsWith(url, "http://") || startsWith(url, "https://");
}

} // namespace net
