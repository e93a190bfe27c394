#include "platform/ui/Image.h"

#include <cairo.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>

#include "platform/core/Config.h"
#include "platform/core/Log.h"
#include "platform/ui/Image+Internals.h"
#include "platform/ui/PixelBlit.h"
#include "platform/ui/Screen.h"

#ifdef STORYAPP_HAVE_JPEG
#include <jpeglib.h>

#include <csetjmp>
#endif

namespace ui {

namespace {

const char* kTag = "ui.Image";

core::Error imageError(int code, const std::string& message) {
    return core::Error{"ui.image", code, message};
}

struct ReadCursor {
    const uint8_t* data;
    size_t size;
    size_t pos;
};

cairo_status_t readFromCursor(void* closure, unsigned char* out, unsigned int length) {
    auto* c = static_cast<ReadCursor*>(closure);
    if (c->size - c->pos < length) {
        return CAIRO_STATUS_READ_ERROR;
    }
    std::memcpy(out, c->data + c->pos, length);
    c->pos += length;
    return CAIRO_STATUS_SUCCESS;
}

cairo_status_t appendToVector(void* closure, const unsigned char* data, unsigned int length) {
    auto* v = static_cast<std::vector<uint8_t>*>(closure);
    v->insert(v->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

#ifdef STORYAPP_HAVE_JPEG
// What the error exit needs to give back: kept in memory reached through the error manager rather than in
// locals, because locals changed after setjmp are not reliably restored by longjmp.
struct JpegErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    cairo_surface_t* surface = nullptr;
    unsigned char* row = nullptr;
};

void jpegErrorExit(j_common_ptr info) {
    auto* err = reinterpret_cast<JpegErrorManager*>(info->err);
    std::longjmp(err->jump, 1);
}

// Warnings (a picture cut short, a damaged stream) let the decoder go on with what it has, as the platform
// does; only errors end the decoding.
void jpegQuiet(j_common_ptr, int) {}

enum class JpegOutcome { Decoded, Corrupt, TooLarge };

// Decodes into a new ARGB32 surface (owned by the caller), or answers why not. No C++ objects with
// destructors live across setjmp, and everything the error path frees lives in `err`.
JpegOutcome decodeJpeg(const std::vector<uint8_t>& bytes, cairo_surface_t*& result) {
    jpeg_decompress_struct info;
    JpegErrorManager err;
    info.err = jpeg_std_error(&err.base);
    err.base.error_exit = jpegErrorExit;
    err.base.emit_message = jpegQuiet;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&info);
        if (err.surface) {
            cairo_surface_destroy(err.surface);
        }
        std::free(err.row);
        return JpegOutcome::Corrupt;
    }
    jpeg_create_decompress(&info);
    // libjpeg's own working memory (whole-picture coefficient buffers of progressive files) is bounded too:
    // with no backing store, asking for more than this is an error rather than an allocation.
    info.mem->max_memory_to_use = static_cast<long>(Image::kMaxPixelCount) * 8;
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    if (!picture_bytes::withinBudget(info.image_width, info.image_height)) {
        jpeg_destroy_decompress(&info);
        return JpegOutcome::TooLarge;
    }
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    int w = static_cast<int>(info.output_width);
    int h = static_cast<int>(info.output_height);
    err.surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    err.row = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(w) * 3));
    if (cairo_surface_status(err.surface) != CAIRO_STATUS_SUCCESS || !err.row) {
        jpegErrorExit(reinterpret_cast<j_common_ptr>(&info));
    }
    unsigned char* dst = cairo_image_surface_get_data(err.surface);
    int stride = cairo_image_surface_get_stride(err.surface);
    cairo_surface_flush(err.surface);
    while (info.output_scanline < info.output_height) {
        int y = static_cast<int>(info.output_scanline);
        JSAMPROW rows[1] = {err.row};
        jpeg_read_scanlines(&info, rows, 1);
        auto* out = reinterpret_cast<uint32_t*>(dst + static_cast<ptrdiff_t>(y) * stride);
        for (int x = 0; x < w; ++x) {
            out[x] = 0xFF000000u | (uint32_t(err.row[3 * x]) << 16) | (uint32_t(err.row[3 * x + 1]) << 8) |
                     uint32_t(err.row[3 * x + 2]);
        }
    }
    cairo_surface_mark_dirty(err.surface);
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::free(err.row);
    result = err.surface;
    return JpegOutcome::Decoded;
}

// Encodes packed RGB rows. No C++ objects with destructors live across setjmp; `out` is malloc'ed by
// libjpeg and freed by the caller.
bool encodeJpeg(const unsigned char* rgb, int w, int h, int quality, unsigned char** out,
                unsigned long* size) {
    jpeg_compress_struct info;
    JpegErrorManager err;
    info.err = jpeg_std_error(&err.base);
    err.base.error_exit = jpegErrorExit;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, out, size);
    info.image_width = static_cast<JDIMENSION>(w);
    info.image_height = static_cast<JDIMENSION>(h);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW rows[1] = {const_cast<unsigned char*>(rgb) +
                            static_cast<size_t>(info.next_scanline) * w * 3};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}
#endif

double scaleFromFileName(const std::string& path) {
    std::string stem = std::filesystem::path(path).stem().string();
    return stem.size() >= 3 && stem.compare(stem.size() - 3, 3, "@2x") == 0 ? 2.0 : 1.0;
}

std::mutex& cacheMutex() {
    static std::mutex m;
    return m;
}

std::map<std::string, ImagePtr>& cache() {
    static std::map<std::string, ImagePtr> c;
    return c;
}

// Bumped by clearCache(): a thread's memo of another generation is out of date.
std::atomic<uint64_t> gCacheGeneration{0};

// The last pictures a thread found by name, in front of the shared cache: a screen asks for the same few
// names for each of its rows, and a hit here takes no lock and walks no map. Holds only what the shared
// cache held for the name in the memo's generation, so it answers what the cache would.
struct NamedMemo {
    static constexpr size_t kSize = 8;
    uint64_t generation = 0;
    size_t next = 0; // the entry the next miss replaces
    std::array<std::pair<std::string, ImagePtr>, kSize> entries;

    // The memo of this thread, emptied first when the cache was cleared since it was filled.
    static NamedMemo& current() {
        thread_local NamedMemo memo;
        const uint64_t generation = gCacheGeneration.load(std::memory_order_acquire);
        if (memo.generation != generation) {
            memo.clear();
            memo.generation = generation;
        }
        return memo;
    }
    const ImagePtr* find(const std::string& name) const {
        for (const auto& entry : entries) {
            if (entry.second && entry.first == name) {
                return &entry.second;
            }
        }
        return nullptr;
    }
    void keep(const std::string& name, const ImagePtr& image) {
        entries[next] = {name, image};
        next = (next + 1) % kSize;
    }
    void clear() {
        for (auto& entry : entries) {
            entry.first.clear();
            entry.second.reset();
        }
        next = 0;
    }
};

// Candidate files for a bundle name, best first.
std::vector<std::pair<std::string, double>> candidates(const std::string& name) {
    std::filesystem::path p(name);
    std::string ext = p.extension().string();
    std::string base = name.substr(0, name.size() - ext.size());
    std::string dir = core::Config::bundlePath() + "/images/";
    std::vector<std::pair<std::string, double>> out;
    std::vector<std::string> exts =
        ext.empty() ? std::vector<std::string>{".png", ".jpg"} : std::vector<std::string>{ext};
    for (const auto& e : exts) {
        if (Screen::main().isTall()) {
            out.emplace_back(dir + base + "-568h@2x" + e, 2.0);
        }
        out.emplace_back(dir + base + "@2x" + e, 2.0);
        // A name that spells its scale ("x@2x.png") is that file at that scale.
        out.emplace_back(dir + base + e, scaleFromFileName(base + e));
    }
    return out;
}

} // namespace

Image::Image(cairo_surface_t* surface, double scale, std::string name)
    : surface_(cairo_surface_reference(surface)), scale_(scale > 0 ? scale : 1), name_(std::move(name)) {
    size_ = {cairo_image_surface_get_width(surface_) / scale_,
             cairo_image_surface_get_height(surface_) / scale_};
}

Image::Image(std::shared_ptr<DeferredPixels> pixels, double scale, std::string name)
    : deferred_(std::move(pixels)), scale_(scale > 0 ? scale : 1), name_(std::move(name)) {
    size_ = {deferred_->width / scale_, deferred_->height / scale_};
}

Image::~Image() {
    if (opaqueSurface_) {
        cairo_surface_destroy(opaqueSurface_);
    }
    if (surface_) {
        cairo_surface_destroy(surface_);
    }
}

cairo_surface_t* Image::surface() const {
    return deferred_ ? deferred_->whole() : surface_;
}

bool Image::isDecoded() const {
    return !deferred_ || deferred_->holdsPixels();
}

cairo_surface_t* Image::drawingSurface() const {
    if (deferred_) {
        // Kept with the pixels it aliases, so that letting them go lets the alias go too.
        return deferred_->wholeForDrawing();
    }
    std::call_once(opaqueOnce_, [this] { opaqueSurface_ = DeferredPixels::opaqueAliasOf(surface_); });
    return opaqueSurface_ ? opaqueSurface_ : surface_;
}

bool Image::isOpaque() const {
    if (deferred_) {
        return deferred_->isOpaque();
    }
    cairo_surface_t* drawing = drawingSurface();
    return drawing != surface();
}

int Image::pixelWidth() const {
    return deferred_ ? deferred_->width : cairo_image_surface_get_width(surface_);
}

int Image::pixelHeight() const {
    return deferred_ ? deferred_->height : cairo_image_surface_get_height(surface_);
}

core::Result<ImagePtr> Image::fromData(const std::vector<uint8_t>& bytes, double scale) {
    cairo_surface_t* s = nullptr;
    if (picture_bytes::isPng(bytes)) {
        uint32_t width = 0, height = 0;
        if (!picture_bytes::pngHeaderSize(bytes, width, height)) {
            return imageError(2, "corrupt PNG data");
        }
        if (!picture_bytes::withinBudget(width, height)) {
            return imageError(5,
                              "picture too large: " + std::to_string(width) + "x" + std::to_string(height));
        }
        ReadCursor cursor{bytes.data(), bytes.size(), 0};
        s = cairo_image_surface_create_from_png_stream(readFromCursor, &cursor);
        if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(s);
            return imageError(2, "corrupt PNG data");
        }
        if (cairo_image_surface_get_format(s) != CAIRO_FORMAT_ARGB32) {
            // Normalise to ARGB32 so that pixel() and drawing see one format.
            int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
            cairo_surface_t* argb = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
            cairo_t* cr = cairo_create(argb);
            cairo_set_source_surface(cr, s, 0, 0);
            cairo_paint(cr);
            cairo_destroy(cr);
            cairo_surface_destroy(s);
            s = argb;
        }
    } else if (picture_bytes::isJpeg(bytes)) {
#ifdef STORYAPP_HAVE_JPEG
        switch (decodeJpeg(bytes, s)) {
        case JpegOutcome::Decoded:
            break;
        case JpegOutcome::TooLarge:
            return imageError(5, "picture too large");
        case JpegOutcome::Corrupt:
            return imageError(2, "corrupt JPEG data");
        }
#else
        return imageError(3, "JPEG support not built");
#endif
    } else {
        return imageError(1, "not a PNG or JPEG picture");
    }
    auto image = std::make_shared<const Image>(s, scale);
    cairo_surface_destroy(s);
    return ImagePtr(image);
}

core::Result<ImagePtr> Image::fromFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return imageError(4, "cannot read " + path);
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return fromData(bytes, scaleFromFileName(path));
}

ImagePtr Image::named(const std::string& name) {
    if (name.empty()) {
        return nullptr;
    }
    NamedMemo& memo = NamedMemo::current();
    if (const ImagePtr* kept = memo.find(name)) {
        return *kept;
    }
    {
        std::lock_guard lock(cacheMutex());
        auto it = cache().find(name);
        if (it != cache().end()) {
            // Kept only when the cache was not cleared since the memo was checked.
            if (gCacheGeneration.load(std::memory_order_relaxed) == memo.generation) {
                memo.keep(name, it->second);
            }
            return it->second;
        }
    }
    for (const auto& [path, scale] : candidates(name)) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(path, ec)) {
            continue;
        }
        ImagePtr named = deferredNamed(path, scale, name);
        if (!named) {
            auto decoded = fromFile(path);
            if (!decoded.ok()) {
                LOG_WARN(kTag, "unreadable picture " << path << ": " << decoded.error().message);
                continue;
            }
            named = std::make_shared<const Image>(decoded.value()->surface(), scale, name);
        }
        std::lock_guard lock(cacheMutex());
        // A picture another thread found meanwhile stays: every caller gets the same one.
        const ImagePtr& kept = cache().try_emplace(name, std::move(named)).first->second;
        if (gCacheGeneration.load(std::memory_order_relaxed) == memo.generation) {
            memo.keep(name, kept);
        }
        return kept;
    }
    LOG_DEBUG(kTag, "no bundle picture named " << name);
    return nullptr;
}

bool Image::existsNamed(const std::string& name) {
    if (name.empty()) {
        return false;
    }
    for (const auto& c : candidates(name)) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(c.first, ec)) {
            return true;
        }
    }
    return false;
}

void Image::clearCache() {
    {
        std::lock_guard lock(cacheMutex());
        cache().clear();
        gCacheGeneration.fetch_add(1, std::memory_order_acq_rel);
    }
    // This thread's memo lets its pictures go now; other threads' memos at their next named().
    NamedMemo::current();
}

ImagePtr Image::draw(Size size, double scale, const std::function<void(cairo_t*)>& draw, std::string name) {
    int w = std::max(1, static_cast<int>(std::ceil(size.width * scale)));
    int h = std::max(1, static_cast<int>(std::ceil(size.height * scale)));
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(s);
    cairo_scale(cr, scale, scale);
    if (draw) {
        draw(cr);
    }
    cairo_destroy(cr);
    cairo_surface_flush(s);
    auto image = std::make_shared<const Image>(s, scale, std::move(name));
    cairo_surface_destroy(s);
    return image;
}

ImagePtr Image::stretchable(double leftCapWidth, double topCapHeight) const {
    // The platform's rule: the stretched part is one point wide, right after the left cap.
    double right = leftCapWidth > 0 ? std::max(0.0, size_.width - leftCapWidth - 1) : 0;
    double bottom = topCapHeight > 0 ? std::max(0.0, size_.height - topCapHeight - 1) : 0;
    return resizable({topCapHeight, leftCapWidth, bottom, right});
}

ImagePtr Image::resizable(EdgeInsets capInsets) const {
    // A copy shares a picture's pixels, decoded or not yet.
    auto copy = deferred_ ? std::shared_ptr<Image>(new Image(deferred_, scale_, name_))
                          : std::make_shared<Image>(surface_, scale_, name_);
    copy->capInsets_ = capInsets;
    copy->resizable_ = true;
    return copy;
}

ImagePtr Image::cropped(const Rect& pixelRect) const {
    if (!(pixelRect.size.width > 0) || !(pixelRect.size.height > 0)) {
        return nullptr;
    }
    // Whole pixels, widened outwards; clamped first so huge or non-finite values cannot overflow an int.
    auto clampTo = [](double v, int hi) { return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, double(hi)); };
    const int pw = pixelWidth();
    const int ph = pixelHeight();
    const int x0 = static_cast<int>(std::floor(clampTo(pixelRect.origin.x, pw)));
    const int y0 = static_cast<int>(std::floor(clampTo(pixelRect.origin.y, ph)));
    const int x1 = static_cast<int>(std::ceil(clampTo(pixelRect.origin.x + pixelRect.size.width, pw)));
    const int y1 = static_cast<int>(std::ceil(clampTo(pixelRect.origin.y + pixelRect.size.height, ph)));
    if (x1 <= x0 || y1 <= y0) {
        return nullptr;
    }
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, x1 - x0, y1 - y0);
    cairo_t* cr = cairo_create(s);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, surface(), -x0, -y0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(s);
    auto image = std::make_shared<const Image>(s, scale_, name_);
    cairo_surface_destroy(s);
    return image;
}

uint32_t Image::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= pixelWidth() || y >= pixelHeight()) {
        return 0;
    }
    cairo_surface_t* own = surface();
    cairo_surface_flush(own);
    const unsigned char* data = cairo_image_surface_get_data(own);
    int stride = cairo_image_surface_get_stride(own);
    uint32_t v = *reinterpret_cast<const uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride + 4 * x);
    uint32_t a = v >> 24;
    if (a == 0) {
        return 0;
    }
    auto un = [a](uint32_t c) { return std::min<uint32_t>(255, (c * 255 + a / 2) / a); };
    return (a << 24) | (un((v >> 16) & 0xFF) << 16) | (un((v >> 8) & 0xFF) << 8) | un(v & 0xFF);
}

std::vector<uint8_t> Image::pngData() const {
    std::vector<uint8_t> out;
    cairo_surface_write_to_png_stream(surface(), appendToVector, &out);
    return out;
}

core::Result<std::vector<uint8_t>> Image::jpegData(double quality) const {
#ifdef STORYAPP_HAVE_JPEG
    const int w = pixelWidth(), h = pixelHeight();
    const int q = static_cast<int>(std::lround(std::clamp(quality, 0.0, 1.0) * 99)) + 1;
    // Premultiplied ARGB over white: c + (255 - a), which is the un-premultiplied colour blended on white.
    cairo_surface_t* own = surface();
    cairo_surface_flush(own);
    const unsigned char* data = cairo_image_surface_get_data(own);
    const int stride = cairo_image_surface_get_stride(own);
    std::vector<unsigned char> rgb(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y) {
        const auto* in = reinterpret_cast<const uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
        unsigned char* out = rgb.data() + static_cast<size_t>(y) * w * 3;
        for (int x = 0; x < w; ++x) {
            const uint32_t v = in[x], white = 255 - (v >> 24);
            out[3 * x] = static_cast<unsigned char>(std::min<uint32_t>(255, ((v >> 16) & 0xFF) + white));
            out[3 * x + 1] = static_cast<unsigned char>(std::min<uint32_t>(255, ((v >> 8) & 0xFF) + white));
            out[3 * x + 2] = static_cast<unsigned char>(std::min<uint32_t>(255, (v & 0xFF) + white));
        }
    }
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    const bool ok = encodeJpeg(rgb.data(), w, h, q, &buffer, &size);
    std::vector<uint8_t> bytes;
    if (ok && buffer) {
        bytes.assign(buffer, buffer + size);
    }
    std::free(buffer);
    if (!ok || bytes.empty()) {
        return imageError(6, "JPEG encoding failed");
    }
    return bytes;
#else
    (void)quality;
    return imageError(3, "JPEG support not built");
#endif
}

core::Status Image::writePng(const std::string& path) const {
    std::string tmp = path + ".tmp";
    if (cairo_surface_write_to_png(surface(), tmp.c_str()) != CAIRO_STATUS_SUCCESS) {
        std::remove(tmp.c_str());
        return imageError(5, "cannot write " + path);
    }
    std::error_code ec;
    std::filesystem::rename(tmp, path, ec);
    if (ec) {
        return imageError(5, "cannot write " + path + ": " + ec.message());
    }
    return {};
}

namespace {
void drawPatch(cairo_t* cr, cairo_surface_t* s, double scale, Rect src, Rect dst, double alpha) {
    if (src.width() <= 0 || src.height() <= 0 || dst.width() <= 0 || dst.height() <= 0) {
        return;
    }
    cairo_save(cr);
    cairo_rectangle(cr, dst.x(), dst.y(), dst.width(), dst.height());
    cairo_clip(cr);
    cairo_translate(cr, dst.x(), dst.y());
    cairo_scale(cr, dst.width() / (src.width() * scale), dst.height() / (src.height() * scale));
    cairo_set_source_surface(cr, s, -src.x() * scale, -src.y() * scale);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint_with_alpha(cr, alpha);
    cairo_restore(cr);
}
} // namespace

void Image::drawInRect(cairo_t* cr, const Rect& rect, double alpha) const {
    if (rect.width() <= 0 || rect.height() <= 0) {
        return;
    }
    // A picture decoded on use and drawn smaller than its own pixels is decoded at the drawn size only.
    if (deferred_ && (!resizable_ || capInsets_.isZero()) && drawDownscaled(cr, rect, alpha)) {
        return;
    }
    if (!resizable_ || capInsets_.isZero()) {
        // At its own size on whole pixels the picture is copied or blended straight in.
        if (alpha == 1.0 && pixelblit::drawUnscaled(cr, surface(), isOpaque(), rect)) {
            return;
        }
        drawPatch(cr, drawingSurface(), scale_, Rect(0, 0, size_.width, size_.height), rect, alpha);
        return;
    }
    // Nine slices; caps shrink in proportion when the target is smaller than both caps.
    double l = capInsets_.left, r = capInsets_.right, t = capInsets_.top, b = capInsets_.bottom;
    double kx = (l + r > rect.width() && l + r > 0) ? rect.width() / (l + r) : 1;
    double ky = (t + b > rect.height() && t + b > 0) ? rect.height() / (t + b) : 1;
    double sx[4] = {0, l, size_.width - r, size_.width};
    double sy[4] = {0, t, size_.height - b, size_.height};
    double dx[4] = {rect.x(), rect.x() + l * kx, rect.maxX() - r * kx, rect.maxX()};
    double dy[4] = {rect.y(), rect.y() + t * ky, rect.maxY() - b * ky, rect.maxY()};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            drawPatch(cr, drawingSurface(), scale_, Rect(sx[j], sy[i], sx[j + 1] - sx[j], sy[i + 1] - sy[i]),
                      Rect(dx[j], dy[i], dx[j + 1] - dx[j], dy[i + 1] - dy[i]), alpha);
        }
    }
}

} // namespace ui
