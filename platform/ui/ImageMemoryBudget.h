#pragma once
// One memory budget for decoded pictures: every picture decoded on use (bundle pictures, network and
// cached pictures, web pages' pictures) charges its decoded bytes (width × height × 4) here, and once the
// total passes the limit the pixels least recently drawn are let go. A picture that lost its pixels keeps
// its compressed bytes and decodes them again when it is next drawn or read, so a picture still shown is
// never lost, only paid for again.
//
//   ImageMemoryBudget::shared().setLimit(64u << 20);
//   ImageMemoryBudget::shared().decodedBytes();   // what decoded pictures hold now
//
// The one rule: pixels let go are not freed at once, because a caller may still be reading a picture's
// surface through the raw pointer Image::surface() gave it. They are retired, and freed at the next safe
// point: the start of a frame drawn by the renderer on the main thread (FrameScope), or collectRetired().
//
// Thread contract: every method may be called from any thread; the budget's lock is taken last (after a
// picture's own lock, never before one), and no lock of it is held while a picture is purged.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

typedef struct _cairo_surface cairo_surface_t;

namespace ui {

class ImageMemoryBudget {
public:
    // Something holding decoded pixels that it can let go of and make again.
    class Purgeable {
    public:
        virtual ~Purgeable() = default;
        // Lets the pixels go (retiring them through retire() and setting the charge to 0). Called without
        // the budget's lock held.
        virtual void purge() = 0;

    private:
        friend class ImageMemoryBudget;
        std::atomic<uint64_t> lastUse_{0};
    };

    // Marks the outermost frame drawn on the main thread: retired pixels are freed when it begins.
    class FrameScope {
    public:
        FrameScope();
        ~FrameScope();
        FrameScope(const FrameScope&) = delete;
        FrameScope& operator=(const FrameScope&) = delete;
    };

    static constexpr size_t kDefaultLimit = size_t(128) << 20;

    static ImageMemoryBudget& shared();

    size_t limit() const;
    // Lets go of the least recently used pixels now when the new limit is lower than what is held.
    void setLimit(size_t bytes);
    // Bytes of decoded pixels held by pictures (not counting retired ones).
    size_t decodedBytes() const;
    // Bytes let go but not freed yet.
    size_t retiredBytes() const;
    // Frees retired pixels. Only where no raw surface pointer of a purged picture can be in use.
    void collectRetired();

    // ---- For the holders of pixels ----
    // The holder's pixels are now `bytes` (0: none). Call under the holder's own lock.
    void setCharge(const std::shared_ptr<Purgeable>& holder, size_t bytes);
    void forget(Purgeable* holder);
    // The holder was just used: it is let go after everything used before it.
    void touch(Purgeable& holder);
    // Purges the least recently used holders other than `keep` until the charges fit the limit. Call with
    // no lock held.
    void trim(const Purgeable* keep = nullptr);
    // Takes the caller's reference on a surface let go of; freed at the next safe point.
    void retire(cairo_surface_t* surface, size_t bytes);

private:
    ImageMemoryBudget() = default;
    struct Entry {
        std::weak_ptr<Purgeable> holder;
        size_t bytes = 0;
    };
    mutable std::mutex mutex_;
    size_t limit_ = kDefaultLimit;
    size_t charged_ = 0;
    std::map<Purgeable*, Entry> entries_;
    std::vector<cairo_surface_t*> retired_;
    size_t retiredBytes_ = 0;
    std::atomic<uint64_t> clock_{0};
};

} // namespace ui
