#include "platform/media/PictureBuffers.h"

#include <sys/mman.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define STORYAPP_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define STORYAPP_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define STORYAPP_POISON(p, n) ((void)(p), (void)(n))
#define STORYAPP_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace media {

namespace {

constexpr size_t kSlotAlign = 64;
constexpr unsigned kMaxSlots = 64;

// Whole large pages holding pictures of one size (`slot` bytes each, one after another); a region with
// no picture in it may be cut again for another size.
struct Region {
    uint8_t* base = nullptr;
    size_t bytes = 0;
    size_t slot = 0;
    unsigned slots = 0;
    uint64_t used = 0; // a bit per slot
};

struct Regions {
    std::mutex mutex;
    std::vector<Region> list;

    // Bytes of the regions (under mutex): in all, or only those with no picture in them (kept).
    size_t bytes(bool keptOnly) const {
        size_t sum = 0;
        for (const auto& r : list)
            if (!keptOnly || r.used == 0) sum += r.bytes;
        return sum;
    }
};

Regions& regions() {
    static auto* all = new Regions; // never destroyed: pictures may be freed as the process ends
    return *all;
}

void cut(Region& r, size_t slot) {
    r.slot = slot;
    r.slots = unsigned(std::min<size_t>(kMaxSlots, r.bytes / slot));
    r.used = 0;
}

uint8_t* take(Region& r) {
    const unsigned i = unsigned(std::countr_one(r.used));
    r.used |= uint64_t{1} << i;
    return r.base + size_t(i) * r.slot;
}

// A fresh region of whole large pages, at least two pictures of `slot` bytes.
Region map(size_t slot) {
    constexpr size_t page = PictureAllocator::kPageBytes;
    const size_t bytes = (2 * slot + page - 1) / page * page;
    // A page more is mapped and trimmed at both ends to a page boundary.
    void* raw = ::mmap(nullptr, bytes + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (start + page - 1) / page * page;
    if (aligned > start) ::munmap(raw, aligned - start);
    if (const uintptr_t end = start + bytes + page; end > aligned + bytes) {
        ::munmap(reinterpret_cast<void*>(aligned + bytes), end - (aligned + bytes));
    }
    ::madvise(reinterpret_cast<void*>(aligned), bytes, MADV_HUGEPAGE);
    Region r;
    r.base = reinterpret_cast<uint8_t*>(aligned);
    r.bytes = bytes;
    cut(r, slot);
    STORYAPP_POISON(r.base, r.bytes);
    return r;
}

void unmap(const Region& r) {
    STORYAPP_UNPOISON(r.base, r.bytes);
    ::munmap(r.base, r.bytes);
}

} // namespace

uint8_t* PictureAllocator::allocate(size_t n) {
    if (n < kLargeBytes) return DefaultInitAllocator<uint8_t>::allocate(n);
    if (n > SIZE_MAX / 4) throw std::bad_alloc(); // a region of two would not fit the address space
    const size_t slot = (n + kSlotAlign - 1) / kSlotAlign * kSlotAlign;
    auto& all = regions();
    std::lock_guard lock(all.mutex);
    // A region of this size already in use, else a kept one (cut again if it held another size), else a
    // new one.
    const auto region = [&]() -> Region& {
        for (auto& r : all.list)
            if (r.used != 0 && r.slot == slot && std::popcount(r.used) < int(r.slots)) return r;
        for (auto& r : all.list)
            if (r.used == 0 && r.slot == slot) return r;
        for (auto& r : all.list) {
            if (r.used == 0 && r.bytes >= slot) {
                cut(r, slot);
                return r;
            }
        }
        return all.list.emplace_back(map(slot));
    };
    uint8_t* p = take(region());
    STORYAPP_UNPOISON(p, n);
    return p;
}

void PictureAllocator::deallocate(uint8_t* p, size_t n) noexcept {
    if (n < kLargeBytes) {
        DefaultInitAllocator<uint8_t>::deallocate(p, n);
        return;
    }
    auto& all = regions();
    std::lock_guard lock(all.mutex);
    auto it = std::find_if(all.list.begin(), all.list.end(),
                           [&](const Region& r) { return p >= r.base && p < r.base + r.bytes; });
    if (it == all.list.end()) std::abort(); // not a picture of ours
    const size_t i = size_t(p - it->base) / it->slot;
    it->used &= ~(uint64_t{1} << i);
    STORYAPP_POISON(p, it->slot);
    if (it->used != 0 || all.bytes(true) <= kKeptBytes) return;
    unmap(*it);
    all.list.erase(it);
}

void PictureAllocator::releaseKept() {
    auto& all = regions();
    std::lock_guard lock(all.mutex);
    std::erase_if(all.list, [](const Region& r) {
        if (r.used != 0) return false;
        unmap(r);
        return true;
    });
}

size_t PictureAllocator::mappedBytes() {
    auto& all = regions();
    std::lock_guard lock(all.mutex);
    return all.bytes(false);
}

size_t PictureAllocator::keptBytes() {
    auto& all = regions();
    std::lock_guard lock(all.mutex);
    return all.bytes(true);
}

} // namespace media
