#pragma once
// Pictures: decoded PNG (and JPEG, when built with libjpeg) files, bundle pictures by name, pictures drawn
// in code, and stretchable pictures with cap insets.
//
// - Image::named("nav_back_arrow.png") looks in core::Config::bundlePath() + "/images": on the tall screen
//   "name-568h@2x.png" first, then "name@2x.png" (scale 2), then "name.png" (scale 1; scale 2 when the name
//   itself ends in "@2x", as in "icon@2x.png"). Found pictures are cached by name. A missing picture answers
//   nullptr, as the platform does; views that were given a picture by name (ImageView::setImageNamed,
//   Button::setImageNamed) keep the name so that the renderer can draw a labelled placeholder and dumps can
//   show it.
// - A bundle PNG found by named() is decoded when its pixels are first needed (drawn, read, cut or
//   written), not when it is found: a screen being built asks for many pictures, most of which are not
//   drawn before it is shown, if ever (a headless launch draws none), and laying it out needs only their
//   sizes, which the file's header gives. The file's bytes are read and their chunks checked when it is
//   found, so a damaged file is passed over for the next candidate as before, and what is decoded later is
//   what was checked (a file changed afterwards does not matter).
// - Images are immutable once made and shared by std::shared_ptr<const Image>.
//
// Thread contract: named() and its cache are for the main thread; decoding files and drawing images may
// run on any thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/Error.h"
#include "platform/ui/Geometry.h"

typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo cairo_t;

namespace ui {

class Image;
using ImagePtr = std::shared_ptr<const Image>;

class Image {
public:
    // Takes a reference on an ARGB32 surface of pixels; size in points = pixels / scale.
    Image(cairo_surface_t* surface, double scale, std::string name = {});
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // Decoding refuses pictures larger than this (error code 5) before spending memory on their pixels:
    // a few hundred bytes of header can claim gigabytes. 16 Mpixel is 64 MB decoded.
    static constexpr uint64_t kMaxPixelCount = 16u * 1024 * 1024;
    static constexpr uint32_t kMaxPixelSide = 16384;

    static ImagePtr named(const std::string& name);
    // Whether a bundle picture of that name exists (without decoding it).
    static bool existsNamed(const std::string& name);
    static void clearCache();

    // A PNG or JPEG file; the scale is 2 when the file name has "@2x" before its extension. Errors: 1 not a
    // picture, 2 corrupt, 3 no JPEG support, 4 unreadable file, 5 over the pixel budget.
    static core::Result<ImagePtr> fromFile(const std::string& path);
    static core::Result<ImagePtr> fromData(const std::vector<uint8_t>& bytes, double scale = 1.0);
    // As fromData, but a PNG whose chunks are whole (each chunk's checksum right) within the pixel budget,
    // or a JPEG whose header reads within it, is only checked now and decoded when something first needs
    // its pixels (a draw, pixel()): a picture laid out but never drawn, such as a carousel's pages out of
    // sight, costs no decoding. A picture whose compressed pixels turn out damaged is then drawn as nothing
    // at its size (a warning is logged). Anything else (damaged chunks, a JPEG header that does not read)
    // is decoded or refused now, as by fromData.
    //
    // Such a picture (and a bundle picture found by named()) is drawn from pixels decoded at the size it
    // is drawn at, not larger than its own (a big picture in a small view holds the view's pixels only),
    // decoded again larger when it is drawn larger, and at its full size when its pixels are read
    // (surface(), pixel(), pngData(), cropped()). Its decoded pixels count against ImageMemoryBudget and
    // may be let go when others are drawn; they are decoded again from the kept bytes when next needed.
    static core::Result<ImagePtr> fromDataDecodedOnUse(std::vector<uint8_t> bytes, double scale = 1.0);
    // A picture drawn in code: `draw` gets a Cairo context in points (already scaled) of `size`.
    static ImagePtr draw(Size size, double scale, const std::function<void(cairo_t*)>& draw,
                         std::string name = {});

    // The same pixels stretched with caps (the platform's stretchableImageWithLeftCapWidth:topCapHeight:):
    // the middle column and row stretch, the caps keep their size.
    ImagePtr stretchable(double leftCapWidth, double topCapHeight) const;
    ImagePtr resizable(EdgeInsets capInsets) const;
    // The part of the picture inside `pixelRect` (in pixels, not points), as a new picture of the same scale
    // and name. The rectangle is first widened to whole pixels, then cut to the picture's pixels; nothing
    // is left of it (outside the picture, or empty) answers nullptr.
    ImagePtr cropped(const Rect& pixelRect) const;

    // Whether the pixels are in memory (a picture found by named() or made by fromDataDecodedOnUse is
    // decoded on first use, and may let them go again under ImageMemoryBudget).
    bool isDecoded() const;
    // The size in pixels of the pixels held now: pixelWidth() × pixelHeight() once read whole, smaller when
    // decoded for a smaller drawing, 0 × 0 when none are held.
    Size decodedPixelSize() const;

    Size size() const { return size_; }
    double scale() const { return scale_; }
    const std::string& name() const { return name_; }
    const EdgeInsets& capInsets() const { return capInsets_; }
    bool isResizable() const { return resizable_; }
    // The pixels, decoded first when they were not yet.
    cairo_surface_t* surface() const;
    int pixelWidth() const;
    int pixelHeight() const;

    // The pixel at (x, y) in pixels, as 0xAARRGGBB (un-premultiplied); 0 outside.
    uint32_t pixel(int x, int y) const;
    // PNG bytes of the picture.
    std::vector<uint8_t> pngData() const;
    // Baseline JPEG bytes (the platform's JPEG representation): quality 0.0 to 1.0, clamped, mapped to
    // libjpeg's 1 to 100. JPEG has no alpha: translucent pixels are laid over white first. Fails when the
    // platform was built without libjpeg or the encoder reports an error.
    core::Result<std::vector<uint8_t>> jpegData(double quality) const;
    core::Status writePng(const std::string& path) const;

    // Draws into `rect` of a Cairo context in points: scaled to fill, or nine-sliced when resizable.
    void drawInRect(cairo_t* cr, const Rect& rect, double alpha = 1.0) const;
    // Whether every pixel is fully opaque (found out once, on first asking).
    bool isOpaque() const;

private:
    // The checked bytes of a PNG, decoded on first use; shared by the picture and its resizable copies.
    struct DeferredPixels;
    Image(std::shared_ptr<DeferredPixels> pixels, double scale, std::string name);
    static ImagePtr deferredNamed(const std::string& path, double scale, const std::string& name);
    // `bytes` as a picture decoded on first use; nullptr when they are no whole PNG (or no JPEG with a
    // readable header) within the pixel budget. `source` names them in a warning.
    static ImagePtr deferredFromBytes(std::vector<uint8_t>& bytes, std::string source, double scale,
                                      const std::string& name);

    // The pixels as drawing should read them: for an opaque picture the same memory seen as RGB24, which
    // lets the compositor copy instead of blending (the result is the same: an opaque pixel over anything
    // is itself).
    cairo_surface_t* drawingSurface() const;
    // Draws a picture decoded on use from pixels decoded at the size `rect` covers on `cr`'s target; false
    // when the full pixels are wanted (drawn at its own size or larger).
    bool drawDownscaled(cairo_t* cr, const Rect& rect, double alpha) const;

    cairo_surface_t* surface_ = nullptr; // null for a picture decoded on first use (deferred_ holds it)
    std::shared_ptr<DeferredPixels> deferred_;
    double scale_ = 1;
    Size size_;
    std::string name_;
    EdgeInsets capInsets_;
    bool resizable_ = false;
    mutable std::once_flag opaqueOnce_;
    mutable cairo_surface_t* opaqueSurface_ = nullptr;
};

} // namespace ui
