// Pictures decoded on use: checked when made, decoded at the size they are drawn at when first drawn,
// whole when their pixels are read, and under ImageMemoryBudget while they hold pixels.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "platform/core/Log.h"
#include "platform/ui/Image+Internals.h"
#include "platform/ui/ImageDownscaler.h"

namespace ui {

namespace {
const char* kDeferredTag = "ui.Image";
// Cairo tells user data apart by the address of its key, not by what it holds, so this one object
// must stay the single key for the owner reference.
const cairo_user_data_key_t kPixelOwnerKey{};
} // namespace

// Does not go through purge(), because shared_from_this() throws once the last shared_ptr is gone;
// the references are dropped directly instead.
Image::DeferredPixels::~DeferredPixels() {
    ImageMemoryBudget::shared().forget(this);
    releaseLocked();
}

bool Image::DeferredPixels::isOpaque() {
    if (const int known = wholeOpaque.load(std::memory_order_acquire); known >= 0) {
        return known == 1;
    }
    // Decodes the whole pixels (if fewer are held) and finds their alias, which sets the answer.
    wholeForDrawing();
    // purge() leaves wholeOpaque alone, so the answer stands even if another thread lets the
    // pixels go before this load.
    return wholeOpaque.load(std::memory_order_acquire) == 1;
}

Size Image::DeferredPixels::heldSize() {
    std::lock_guard lock(mutex);
    return surface ? Size{double(cairo_image_surface_get_width(surface)),
                          double(cairo_image_surface_get_height(surface))}
                   : Size{0, 0};
}

// Gives up the pixels but keeps bytes, broken and wholeOpaque, so a later pixelsFor() can decode
// again. The surfaces are handed to the budget rather than destroyed, since callers of pixelsFor()
// may still hold the bare pointers.
void Image::DeferredPixels::purge() {
    std::lock_guard lock(mutex);
    if (!surface) {
        return;
    }
    auto& budget = ImageMemoryBudget::shared();
    budget.retire(opaqueAlias, 0);
    // chargedBytes() reads surface, so this must come before the pointer is cleared.
    budget.retire(surface, chargedBytes());
    opaqueAlias = nullptr;
    aliasChecked = false;
    surface = nullptr;
    held.store(false, std::memory_order_release);
    budget.setCharge(shared_from_this(), 0);
}

cairo_surface_t* Image::DeferredPixels::pixelsFor(int w, int h, bool forDrawing) {
    ImageDownscaler::clampTarget(width, height, w, h);
    auto& budget = ImageMemoryBudget::shared();
    budget.touch(*this);
    bool decodedNow = false;
    cairo_surface_t* result = nullptr;
    {
        std::lock_guard lock(mutex);
        const int heldW = surface ? cairo_image_surface_get_width(surface) : 0;
        const int heldH = surface ? cairo_image_surface_get_height(surface) : 0;
        // One side too small is enough for a new decode; pixels larger than asked for are reused
        // as they are.
        if (heldW < w || heldH < h) {
            // A side that grew (a picture zooming in) is decoded at twice its old size at least, not
            // again at every step; a side that did not grow keeps its size.
            auto grown = [](int held, int wanted, int whole) {
                return held >= wanted ? held
                       : held > 0     ? std::max(wanted, std::min(whole, held * 2))
                                      : wanted;
            };
            // With 100 x 50 held of an 800 x 400 picture, a request for 120 x 60 decodes 200 x
            // 100, so the next steps up to that size cost nothing. With 500 held, a request for
            // 600 goes straight to 800, the whole width. With nothing held, the request is met
            // exactly.
            const int wantW = grown(heldW, w, width);
            const int wantH = grown(heldH, h, height);
            // Decoding happens under the lock, so a second thread asking for the same picture
            // waits and then finds these pixels instead of decoding them again.
            cairo_surface_t* fresh = decode(wantW, wantH);
            budget.retire(opaqueAlias, 0);
            if (surface) {
                budget.retire(surface, chargedBytes());
            }
            opaqueAlias = nullptr;
            aliasChecked = false;
            surface = fresh;
            held.store(true, std::memory_order_release);
            // The new charge is measured from surface, so it has to follow the assignment above.
            budget.setCharge(shared_from_this(), chargedBytes());
            decodedNow = true;
        }
        result = surface;
        if (forDrawing) {
            // The scan reads the surface pixel by pixel, so its outcome, a null alias included, is
            // kept until the surface is replaced or purged.
            if (!aliasChecked) {
                opaqueAlias = opaqueAliasOf(surface);
                aliasChecked = true;
                // Only a scan at full size may settle wholeOpaque; averaged pixels do not prove
                // that each original pixel was opaque.
                if (cairo_image_surface_get_width(surface) == width &&
                    cairo_image_surface_get_height(surface) == height) {
                    wholeOpaque.store(opaqueAlias ? 1 : 0, std::memory_order_release);
                }
            }
            if (opaqueAlias) {
                result = opaqueAlias;
            }
        }
    }
    // purge() takes this same mutex, which one thread cannot lock twice, so trimming waits until
    // the lock is released.
    if (decodedNow) {
        budget.trim(this);
    }
    return result;
}

// Call with mutex held. The alias adds nothing, as it shares the surface's memory, which is why it
// is retired with 0. An ARGB32 surface of 200 x 100 has a stride of 800 and counts 80,000 bytes.
size_t Image::DeferredPixels::chargedBytes() const {
    return surface ? size_t(cairo_image_surface_get_stride(surface)) *
                         size_t(cairo_image_surface_get_height(surface))
                   : 0;
}

cairo_surface_t* Image::DeferredPixels::decode(int w, int h) {
    cairo_surface_t* out = nullptr;
    if (!broken) {
        if (w < width || h < height) {
            const DownscaleOutcome outcome =
                kind == Kind::Png ? decodePngDownscaled(bytes.data(), bytes.size(), w, h, out)
                                  : decodeJpegDownscaled(bytes.data(), bytes.size(), w, h, out);
            if (outcome == DownscaleOutcome::Corrupt) {
                markBroken("the picture's data is damaged");
            } else if (outcome == DownscaleOutcome::Unsupported) {
                // The fallback holds the whole picture in memory for a moment, even when only a
                // small size was asked for.
                out = shrunk(wholeDecoded(), w, h);
            }
        } else {
            out = wholeDecoded();
        }
    }
    // Cairo clears a new image surface to zero, which in ARGB32 is fully transparent. Having the
    // requested size, it also satisfies the size test in pixelsFor(), so a broken picture is not
    // retried at each drawing.
    if (!out) {
        out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    }
    return out;
}

cairo_surface_t* Image::DeferredPixels::wholeDecoded() {
    auto image = Image::fromData(bytes);
    if (image.ok() && image.value()->pixelWidth() == width && image.value()->pixelHeight() == height) {
        // The temporary image drops its own reference on return; this extra one keeps the surface
        // alive for the caller.
        return cairo_surface_reference(image.value()->surface());
    }
    markBroken(image.ok() ? "not the size its header gave" : image.error().message);
    return nullptr;
}

// Owns the reference it is given: it is either returned unchanged or destroyed once the rows are
// read. Null passes through, so decode() falls back to transparent pixels.
cairo_surface_t* Image::DeferredPixels::shrunk(cairo_surface_t* whole, int w, int h) {
    if (!whole) {
        return nullptr;
    }
    const int sw = cairo_image_surface_get_width(whole), sh = cairo_image_surface_get_height(whole);
    if (sw == w && sh == h) {
        return whole;
    }
    ImageDownscaler shrink(sw, sh, w, h);
    cairo_surface_flush(whole);
    const unsigned char* data = cairo_image_surface_get_data(whole);
    const int stride = cairo_image_surface_get_stride(whole);
    for (int y = 0; y < sh; ++y) {
        // The stride is in bytes and may exceed the row's pixels, so the offset is taken on the
        // byte pointer before the cast.
        shrink.addRow(reinterpret_cast<const uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride));
    }
    cairo_surface_destroy(whole);
    return shrink.finish();
}

void Image::DeferredPixels::markBroken(const std::string& why) {
    // The chunks were whole (or the header read) but the picture inside is not: drawn as nothing, at
    // the size that was laid out.
    LOG_WARN(kDeferredTag, "unreadable picture " << path << ": " << why);
    // Nothing resets this, so decode() skips the decoders from now on and the warning is logged
    // once per picture.
    broken = true;
}

void Image::DeferredPixels::releaseLocked() {
    if (opaqueAlias) {
        cairo_surface_destroy(opaqueAlias);
    }
    if (surface) {
        cairo_surface_destroy(surface);
    }
    opaqueAlias = nullptr;
    surface = nullptr;
}

cairo_surface_t* Image::DeferredPixels::opaqueAliasOf(cairo_surface_t* own) {
    if (cairo_image_surface_get_format(own) != CAIRO_FORMAT_ARGB32) {
        return nullptr;
    }
    cairo_surface_flush(own);
    unsigned char* data = cairo_image_surface_get_data(own);
    const int w = cairo_image_surface_get_width(own), h = cairo_image_surface_get_height(own);
    const int stride = cairo_image_surface_get_stride(own);
    if (!data || w <= 0 || h <= 0) {
        return nullptr;
    }
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
        for (int x = 0; x < w; ++x) {
            // The top byte of a native ARGB32 word is alpha: 0xFE102030 gives 0xFE, and that
            // single pixel ends the scan without an alias.
            if ((row[x] >> 24) != 0xFF) {
                return nullptr;
            }
        }
    }
    // This call copies nothing and does not own the data, so the alias is valid only while the
    // surface behind it lives.
    cairo_surface_t* alias = cairo_image_surface_create_for_data(data, CAIRO_FORMAT_RGB24, w, h, stride);
    if (cairo_surface_status(alias) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(alias);
        return nullptr;
    }
    // The alias keeps the pixels' owner alive for as long as anything (a pattern, a group) holds it.
    cairo_surface_set_user_data(alias, &kPixelOwnerKey, cairo_surface_reference(own),
                                reinterpret_cast<cairo_destroy_func_t>(cairo_surface_destroy));
    return alias;
}

// Reports what is in memory now and never starts a decode: a picture decoded on use gives 0 x 0
// until its pixels are needed, and again after a purge.
Size Image::decodedPixelSize() const {
    if (deferred_) {
        return deferred_->heldSize();
    }
    return {double(cairo_image_surface_get_width(surface_)),
            double(cairo_image_surface_get_height(surface_))};
}

// A bundle PNG at `path`, read and checked now and decoded on first use; nullptr when the file is no whole
// PNG within the pixel budget (the caller decodes it the usual way then, and reports why it cannot).
ImagePtr Image::deferredNamed(const std::string& path, double scale, const std::string& name) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return nullptr;
    }
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return deferredFromBytes(bytes, path, scale, name);
}

// Moves from bytes only after the checks have passed; on a null return the caller still has them
// for the usual decoding.
ImagePtr Image::deferredFromBytes(std::vector<uint8_t>& bytes, std::string source, double scale,
                                  const std::string& name) {
    uint32_t width = 0, height = 0;
    DeferredPixels::Kind kind = DeferredPixels::Kind::Png;
    if (picture_bytes::isPng(bytes)) {
        if (!picture_bytes::pngHeaderSize(bytes, width, height) ||
            !picture_bytes::withinBudget(width, height) || !picture_bytes::pngChunksWhole(bytes)) {
            return nullptr;
        }
    } else if (picture_bytes::isJpeg(bytes)) {
#ifdef STORYAPP_HAVE_JPEG
        // Only the header is checked for a JPEG, so damage further in shows up at the first
        // decode, through markBroken().
        if (!jpegHeaderSize(bytes.data(), bytes.size(), width, height) ||
            !picture_bytes::withinBudget(width, height)) {
            return nullptr;
        }
        kind = DeferredPixels::Kind::Jpeg;
#else
        return nullptr;
#endif
    } else {
        return nullptr;
    }
    // It must be owned by a shared_ptr, since pixelsFor() and purge() call shared_from_this().
    auto pixels = std::make_shared<DeferredPixels>(std::move(bytes), std::move(source),
                                                   static_cast<int>(width), static_cast<int>(height), kind);
    return ImagePtr(new Image(std::move(pixels), scale, name));
}

core::Result<ImagePtr> Image::fromDataDecodedOnUse(std::vector<uint8_t> bytes, double scale) {
    if (ImagePtr deferred = deferredFromBytes(bytes, "(picture data)", scale, {})) {
        return deferred;
    }
    return fromData(bytes, scale); // left untouched when not taken
}

// Returns false, with nothing drawn, when neither side would be shrunk or the size is not finite.
// Needs deferred_ to be set.
bool Image::drawDownscaled(cairo_t* cr, const Rect& rect, double alpha) const {
    // Device pixels per point along each side of the rectangle, the target's device scale included.
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    double deviceX = 1, deviceY = 1;
    cairo_surface_get_device_scale(cairo_get_group_target(cr), &deviceX, &deviceY);
    // The length of the transformed unit vector gives the scale even under rotation. A side of 100
    // points at matrix scale 1 on a device scale of 2 wants 200 pixels.
    const double perX = std::hypot(m.xx, m.yx) * deviceX;
    const double perY = std::hypot(m.xy, m.yy) * deviceY;
    // The small subtraction absorbs rounding noise, so 200.0000001 asks for 200 pixels and not
    // 201.
    const double wantW = std::ceil(rect.width() * perX - 1e-6);
    const double wantH = std::ceil(rect.height() * perY - 1e-6);
    if (!std::isfinite(wantW) || !std::isfinite(wantH) || !(wantW < pixelWidth() || wantH < pixelHeight())) {
        return false;
    }
    // A side is kept to at least 1 pixel, and one that is enlarged while the other shrinks stops
    // at the picture's own size.
    const int w = static_cast<int>(std::clamp(wantW, 1.0, double(pixelWidth())));
    const int h = static_cast<int>(std::clamp(wantH, 1.0, double(pixelHeight())));
    cairo_surface_t* pixels = deferred_->referencedPixelsFor(w, h);
    const double heldW = cairo_image_surface_get_width(pixels);
    const double heldH = cairo_image_surface_get_height(pixels);
    cairo_save(cr);
    cairo_rectangle(cr, rect.x(), rect.y(), rect.width(), rect.height());
    cairo_clip(cr);
    cairo_translate(cr, rect.x(), rect.y());
    // Scaled from the size actually held, which may exceed w x h: 400 held pixels across 100
    // points give 0.25.
    cairo_scale(cr, rect.width() / heldW, rect.height() / heldH);
    cairo_set_source_surface(cr, pixels, 0, 0);
    // Padding repeats the edge pixels, so filtering does not fade the borders into transparency;
    // the clip above keeps the padding inside the rectangle.
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint_with_alpha(cr, alpha);
    cairo_restore(cr);
    cairo_surface_destroy(pixels);
    return true;
}

} // namespace ui
