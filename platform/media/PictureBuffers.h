#pragma once
// The memory of decoded pictures.
//
// A video source converts each picture into one of a queue's worth of buffers (the frames decoded ahead,
// the one shown, the ones a view still holds): more than the processor's cache holds, so every picture is
// written into memory that is out of the cache, and with 4-KiB pages each of its pages also misses the
// address translation cache, which is dear under a hypervisor. Large pictures (from kLargeBytes, 640×360
// and up) are therefore packed into regions of whole 2-MiB pages (transparent huge pages, where the system
// has them), at least two pictures of one size to a region, so that they take about the memory they would
// take on small pages. A region whose pictures are all freed is kept for the next pictures (of any size
// it holds) up to kKeptBytes in all, about one source's queue of 640×360 pictures, so that the next video
// does not have fresh pages cleared for it; releaseKept() returns the kept regions to the system (on a
// memory warning).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>

namespace media {

// An allocator whose elements start uninitialised (`resize` does not zero them): for buffers that are
// always written whole before they are read, such as a picture converted into its buffer.
template <typename T> struct DefaultInitAllocator : std::allocator<T> {
    template <typename U> struct rebind { using other = DefaultInitAllocator<U>; };
    DefaultInitAllocator() = default;
    template <typename U> DefaultInitAllocator(const DefaultInitAllocator<U>&) noexcept {}
    template <typename U> void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args> void construct(U* p, Args&&... args) {
        std::allocator_traits<std::allocator<T>>::construct(static_cast<std::allocator<T>&>(*this), p,
                                                            std::forward<Args>(args)...);
    }
};

// Picture bytes: uninitialised as DefaultInitAllocator's; a buffer from kLargeBytes lies in a region of
// whole large pages (see above). Thread-safe: pictures are converted on a source's worker and freed
// wherever their last holder lets them go.
struct PictureAllocator : DefaultInitAllocator<uint8_t> {
    static constexpr size_t kLargeBytes = 512u << 10;
    static constexpr size_t kPageBytes = 2u << 20;
    static constexpr size_t kKeptBytes = 12u << 20;
    template <typename U> struct rebind {
        using other =
            std::conditional_t<std::is_same_v<U, uint8_t>, PictureAllocator, DefaultInitAllocator<U>>;
    };
    PictureAllocator() = default;
    template <typename U> PictureAllocator(const DefaultInitAllocator<U>&) noexcept {}

    uint8_t* allocate(size_t n);
    void deallocate(uint8_t* p, size_t n) noexcept;

    // Unmaps the kept regions.
    static void releaseKept();
    // Bytes mapped for large pictures: in all, and in regions kept with no picture in them.
    static size_t mappedBytes();
    static size_t keptBytes();
};

} // namespace media
