#pragma once
// The shared picture cache of the image request queue: decoded pictures in memory (least recently used
// first out, within a byte budget) and the downloaded bytes on disk, one file per address.
//
// Decoded pictures belong to the UI layer, which this layer does not know: they are kept type-erased
// (std::any) and made by a decoder that the UI side installs (setDecoder). imageForURL<T>() reads them
// back as std::shared_ptr<const T>, straight from the entry (no copy of the std::any, which would allocate).
//
// Addresses:
// - "http://", "https://": downloaded; their bytes are stored under the disk folder in a file named by the
//   MD5 of the address (never by the address itself, which comes from outside), or by the name the request
//   gives (ImageRequest::diskName(): the app names its pictures "<picture id><kind suffix>", and other parts
//   of it find them by that name). A named copy is looked for first, then the digest copy: the files
//   stored before the name was given stay readable (and removable) where they are.
// - "bundle://<name>": a picture of the bundle (core::AppFolders::bundle() + "/images/", then the bundle
//   root); "<stem>@2x<ext>" is preferred and decodes at scale 2.
// - "documents://<path>": a file under the Documents folder.
//   Bundle and documents paths are refused when they contain "..", a backslash or a control character.
//
// Thread contract: every method may be called from any thread (one lock guards the memory map; disk files
// are written atomically). The decoder is called without the lock held.
#include <any>
#include <atomic>
#include <cstddef>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace net {

class ImageCache {
public:
    // Bytes and the scale they decode at; nothing when they are not a picture.
    struct Decoded {
        std::any image;
        size_t cost = 0; // bytes the decoded picture holds
    };
    using Decoder = std::function<std::optional<Decoded>(const std::string& bytes, double scale)>;

    // The process-wide cache; its disk folder is <caches>/ImageCache unless set otherwise.
    static std::shared_ptr<ImageCache> shared();
    // Drops the shared cache (tests); the next shared() makes a new, empty one.
    static void resetShared();

    ImageCache();

    void setDecoder(Decoder decoder);
    // Takes no lock (asked on every use of the app's shared cache).
    bool hasDecoder() const { return hasDecoder_.load(std::memory_order_acquire); }
    // The disk folder, asked for on every use (the app's home may change between tests).
    void setDiskFolderProvider(std::function<std::string()> provider);
    std::string diskFolder() const;
    // The memory budget in bytes of decoded pictures (8 MiB by default); 0 keeps nothing in memory.
    void setMemoryBudget(size_t bytes);
    size_t memoryCost() const;

    // ---- Memory ----
    std::any imageAnyForURL(const std::string& url) const;
    template <typename T> std::shared_ptr<const T> imageForURL(const std::string& url) const {
        std::lock_guard lock(mutex_);
        const std::any* image = touchLocked(url);
        auto p = image ? std::any_cast<std::shared_ptr<const T>>(image) : nullptr;
        return p ? *p : nullptr;
    }
    void storeImage(std::any image, const std::string& url, size_t cost);
    template <typename T>
    void storeImage(std::shared_ptr<const T> image, const std::string& url, size_t cost) {
        storeImage(std::any(std::move(image)), url, cost);
    }

    // ---- Disk ----
    // `name` is the file name a request gives its disk copy; empty, or not a plain file name (a separator,
    // "..", a control character, over 255 bytes), names it by the digest of the address instead.
    //
    // Writes downloaded bytes atomically (http and https addresses only) under the name; false on failure.
    bool storeData(const std::string& bytes, const std::string& url, const std::string& name = {});
    // The bytes of the address: the disk copy of a download (the named copy, else the digest copy), or the
    // bundle or documents file.
    std::optional<std::string> dataForURL(const std::string& url, double* scale = nullptr,
                                          const std::string& name = {}) const;
    bool hasDataForURL(const std::string& url, const std::string& name = {}) const;
    // Where the disk copy of a download is stored under the name (whether or not it exists); empty for
    // other addresses.
    std::string cachePathForURL(const std::string& url, const std::string& name = {}) const;
    static std::string keyForURL(const std::string& url);
    // Whether `name` can name a disk copy (see above).
    static bool isUsableDiskName(const std::string& name);

    // In memory; or, with fromDisk, readable from disk (or the bundle or documents) and decodable, in
    // which case it is decoded and kept in memory so that imageForURL finds it next.
    bool hasImageForURL(const std::string& url, bool fromDisk);
    // Decodes the bytes with the installed decoder; nothing without a decoder or for bytes that are not
    // a picture.
    std::optional<Decoded> decode(const std::string& bytes, double scale) const;

    // From disk: the copy under the name and the digest copy.
    void removeURL(const std::string& url, bool fromDisk, const std::string& name = {});
    void removeAll(bool fromDisk);

    static bool isBundleURL(const std::string& url);
    static bool isDocumentsURL(const std::string& url);
    static bool isNetworkURL(const std::string& url);

private:
    struct Entry {
        std::any image;
        size_t cost = 0;
        std::list<std::string>::iterator lru;
    };
    // The entry's picture, now the most recently used; null when there is none.
    const std::any* touchLocked(const std::string& url) const;
    void eraseLocked(const std::string& url);
    void evictLocked();
    std::optional<std::string> localPath(const std::string& url, double* scale,
                                         const std::string& name) const;

    mutable std::mutex mutex_;
    Decoder decoder_;
    std::atomic<bool> hasDecoder_{false}; // whether decoder_ is set, readable without the lock
    std::function<std::string()> folderProvider_;
    size_t budget_ = 8u << 20;
    size_t cost_ = 0;
    std::map<std::string, Entry> entries_;
    mutable std::list<std::string> lru_; // front: most recently used
};

} // namespace net
