#pragma once
// Inside Image (Image.cpp and Image+DecodedOnUse.cpp only): the checks of picture bytes before any pixel
// memory is spent on them, and the pixels of a picture decoded on use.
#include <cairo.h>
#include <zlib.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ui/Image.h"
#include "platform/ui/ImageMemoryBudget.h"

namespace ui {

namespace picture_bytes {

inline bool isPng(const std::vector<uint8_t>& b) {
    static const uint8_t sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    return b.size() >= 8 && std::memcmp(b.data(), sig, 8) == 0;
}

inline bool isJpeg(const std::vector<uint8_t>& b) {
    return b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF;
}

// The picture's size in pixels as its PNG header states it (the IHDR chunk must come first), before any
// pixel memory is spent on it.
inline bool pngHeaderSize(const std::vector<uint8_t>& b, uint32_t& width, uint32_t& height) {
    if (b.size() < 24 || std::memcmp(b.data() + 12, "IHDR", 4) != 0) {
        return false;
    }
    auto be32 = [&b](size_t at) {
        return (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) | b[at + 3];
    };
    width = be32(16);
    height = be32(20);
    return true;
}

inline bool withinBudget(uint64_t width, uint64_t height) {
    return width > 0 && height > 0 && width <= Image::kMaxPixelSide && height <= Image::kMaxPixelSide &&
           width * height <= Image::kMaxPixelCount;
}

// Whether a PNG file is whole: after the signature, chunks whose lengths stay inside the bytes and whose
// checksums match, up to the IEND chunk. This is the check that a file's bytes were not cut or damaged,
// without inflating its pixels.
inline bool pngChunksWhole(const std::vector<uint8_t>& b) {
    size_t at = 8;
    while (b.size() - at >= 12) {
        const uint32_t length =
            (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) | b[at + 3];
        if (length > b.size() - at - 12) {
            return false;
        }
        const uint8_t* type = b.data() + at + 4;
        const uint8_t* stored = type + 4 + length;
        const uint32_t expected = (uint32_t(stored[0]) << 24) | (uint32_t(stored[1]) << 16) |
                                  (uint32_t(stored[2]) << 8) | stored[3];
        if (crc32(crc32(0L, Z_NULL, 0), type, static_cast<uInt>(length + 4)) != expected) {
            return false;
        }
        if (std::memcmp(type, "IEND", 4) == 0) {
            return true;
        }
        at += 12 + size_t(length);
    }
    return false;
}

} // namespace picture_bytes

// The checked bytes of a PNG or JPEG and, once something needed them, pixels decoded from them: at the
// size of the largest drawing asked for since they were last let go, or whole once read. The bytes are
// kept for as long as the picture (a few KB for a picture of megabytes of pixels), so that pixels let go
// under the memory budget, or too small for a larger drawing, can be decoded again. Any thread.
struct Image::DeferredPixels : ImageMemoryBudget::Purgeable, std::enable_shared_from_this<DeferredPixels> {
    enum class Kind { Png, Jpeg };
    DeferredPixels(std::vector<uint8_t> b, std::string p, int w, int h, Kind k)
        : bytes(std::move(b)), path(std::move(p)), width(w), height(h), kind(k) {}
    DeferredPixels(const DeferredPixels&) = delete;
    DeferredPixels& operator=(const DeferredPixels&) = delete;
    ~DeferredPixels() override;

    // The whole pixels, decoded first when fewer are held. The pointer stays valid until the pixels are
    // let go and the budget's next safe point has passed.
    cairo_surface_t* whole() { return pixelsFor(width, height, false); }
    // The whole pixels as drawing should read them (see Image::drawingSurface).
    cairo_surface_t* wholeForDrawing() { return pixelsFor(width, height, true); }
    // Pixels of at least w × h (cut to the picture's size), with a reference for the caller.
    cairo_surface_t* referencedPixelsFor(int w, int h) {
        return cairo_surface_reference(pixelsFor(w, h, false));
    }
    bool holdsPixels() const { return held.load(std::memory_order_acquire); }
    // Whether every pixel of the whole picture is opaque: found out once (decoding the whole pixels then),
    // and kept when the pixels are let go, since decoding the same bytes again gives the same pixels.
    bool isOpaque();
    Size heldSize();
    void purge() override;

    // The same memory seen as RGB24 when every pixel is opaque (null otherwise), holding a reference on
    // its owner.
    static cairo_surface_t* opaqueAliasOf(cairo_surface_t* own);

    std::vector<uint8_t> bytes;
    const std::string path;
    const int width;
    const int height;
    const Kind kind;
    std::atomic<bool> held{false};

private:
    // -1 unknown, else whether the whole pixels are opaque (set where the whole pixels get their alias).
    std::atomic<int> wholeOpaque{-1};
    cairo_surface_t* pixelsFor(int w, int h, bool forDrawing);
    size_t chargedBytes() const;
    // New pixels of w × h (the whole picture when that is its size); a damaged picture gives transparent
    // pixels, and is not decoded again.
    cairo_surface_t* decode(int w, int h);
    cairo_surface_t* wholeDecoded();
    // `whole` (taken over) averaged down to w × h.
    static cairo_surface_t* shrunk(cairo_surface_t* whole, int w, int h);
    void markBroken(const std::string& why);
    void releaseLocked();

    std::mutex mutex;
    cairo_surface_t* surface = nullptr; // guarded by mutex, as the three below
    cairo_surface_t* opaqueAlias = nullptr;
    bool aliasChecked = false;
    bool broken = false;
};

} // namespace ui
