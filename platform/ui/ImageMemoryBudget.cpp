/*
 * Keeps a running total of the decoded bytes that picture holders report and, once it passes the
 * limit, asks the least recently touched holders to purge. Holders report through setCharge() and
 * touch(), and trim() picks the victims from those records. Purged surfaces arrive through
 * retire() and wait in a list until collectRetired() destroys them, which the outermost
 * main-thread FrameScope triggers. One mutex guards the charges, the limit and the retired list,
 * while the use clock is atomic.
 */
#include "platform/ui/ImageMemoryBudget.h"

#include <cairo.h>

#include <algorithm>
#include <utility>

#include "platform/core/Thread.h"

namespace ui {

namespace {
// Counted per thread, so a frame nested in another sees a depth above 0 and leaves the retired
// surfaces alone.
thread_local int frameDepth = 0;
} // namespace

ImageMemoryBudget::FrameScope::FrameScope() {
    // Nothing of an earlier frame is still being read when the outermost frame of the main thread begins.
    if (frameDepth++ == 0 && core::isMainThread()) {
        ImageMemoryBudget::shared().collectRetired();
    }
}

ImageMemoryBudget::FrameScope::~FrameScope() {
    --frameDepth;
}

ImageMemoryBudget& ImageMemoryBudget::shared() {
    // Reached by pictures on any thread until the process ends: never destroyed.
    static auto* budget = new ImageMemoryBudget();
    return *budget;
}

size_t ImageMemoryBudget::limit() const {
    std::lock_guard lock(mutex_);
    return limit_;
}

void ImageMemoryBudget::setLimit(size_t bytes) {
    {
        std::lock_guard lock(mutex_);
        limit_ = bytes;
    }
    // Runs after the block has released the mutex, since trim() locks it again and it is not
    // recursive.
    trim();
}

size_t ImageMemoryBudget::decodedBytes() const {
    std::lock_guard lock(mutex_);
    return charged_;
}

size_t ImageMemoryBudget::retiredBytes() const {
    std::lock_guard lock(mutex_);
    return retiredBytes_;
}

void ImageMemoryBudget::collectRetired() {
    std::vector<cairo_surface_t*> retired;
    {
        std::lock_guard lock(mutex_);
        // Swapping the list out lets the surfaces be destroyed without the lock; one retired
        // meanwhile waits for the next collection.
        retired.swap(retired_);
        retiredBytes_ = 0;
    }
    for (cairo_surface_t* surface : retired) {
        cairo_surface_destroy(surface);
    }
}

void ImageMemoryBudget::setCharge(const std::shared_ptr<Purgeable>& holder, size_t bytes) {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(holder.get());
    if (it != entries_.end()) {
        // The old charge comes off before the new one is added below, so a repeated report
        // replaces rather than accumulates. Nothing is trimmed here, even over the limit.
        charged_ -= it->second.bytes;
        if (bytes == 0) {
            entries_.erase(it);
        } else {
            it->second.bytes = bytes;
        }
    } else if (bytes > 0) {
        entries_.emplace(holder.get(), Entry{holder, bytes});
    }
    charged_ += bytes;
}

void ImageMemoryBudget::forget(Purgeable* holder) {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(holder);
    if (it != entries_.end()) {
        charged_ -= it->second.bytes;
        entries_.erase(it);
    }
}

void ImageMemoryBudget::touch(Purgeable& holder) {
    // Stamps start at 1, so a holder never touched keeps 0 and sorts as the oldest.
    holder.lastUse_.store(clock_.fetch_add(1, std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

void ImageMemoryBudget::trim(const Purgeable* keep) {
    std::vector<std::shared_ptr<Purgeable>> victims;
    {
        std::lock_guard lock(mutex_);
        if (charged_ <= limit_) {
            return;
        }
        std::vector<std::pair<uint64_t, const Entry*>> byUse;
        byUse.reserve(entries_.size());
        for (const auto& [holder, entry] : entries_) {
            if (holder != keep) {
                byUse.emplace_back(holder->lastUse_.load(std::memory_order_relaxed), &entry);
            }
        }
        std::sort(byUse.begin(), byUse.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        // A forecast only: charged_ itself drops when the holders report their new charge. With a
        // 1024 KB limit and five holders of 256 KB, left goes from 1280 to 1024 after one victim
        // and the loop stops.
        size_t left = charged_;
        for (const auto& [use, entry] : byUse) {
            if (left <= limit_) {
                break;
            }
            // A holder being destroyed is taken off by its destructor; its bytes go then.
            if (auto holder = entry->holder.lock()) {
                victims.push_back(std::move(holder));
                left -= entry->bytes;
            }
        }
    }
    // The strong references keep the victims alive here, and the lock is free because purging
    // calls back into retire() and setCharge().
    for (const auto& victim : victims) {
        victim->purge();
    }
}

void ImageMemoryBudget::retire(cairo_surface_t* surface, size_t bytes) {
    if (!surface) {
        return;
    }
    std::lock_guard lock(mutex_);
    retired_.push_back(surface);
    retiredBytes_ += bytes;
}

} // namespace ui
