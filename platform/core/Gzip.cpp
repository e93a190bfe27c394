/*
 * Compresses and inflates whole buffers in memory through zlib. Compression is one deflate call
 * into a buffer sized beforehand, and failure there throws. Inflation goes through a fixed 64 KiB
 * chunk, checks the cap before each append and reuses one stream for all members; its failures are
 * returned as errors.
 */
#include "platform/core/Gzip.h"

#include <zlib.h>

#include <climits>
#include <new>

namespace core {
namespace {

Error gzipError(int code, const char* what) {
    return Error{kGzipErrorDomain, code, what};
}

// windowBits 15 + 16 writes a gzip header; 15 + 32 reads gzip or zlib, detecting which.
constexpr int kGzipWindow = 15 + 16;
constexpr int kAutoWindow = 15 + 32;
constexpr size_t kChunk = 64 * 1024;

// Frees the inflate state on every return path of gunzip. The flag is set only after a successful
// init, so a stream that was never set up is not ended.
struct Inflater {
    z_stream zs{};
    bool open = false;
    ~Inflater() {
        if (open) inflateEnd(&zs);
    }
};

} // namespace

std::string gzip(std::string_view data) {
    z_stream zs{};
    if (deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kGzipWindow, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::bad_alloc(); // only fails without memory
    }
    std::string out;
    // deflateBound gives the worst case for this stream, so a single Z_FINISH call can complete.
    out.resize(deflateBound(&zs, static_cast<uLong>(data.size())) + 32);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    zs.avail_in = static_cast<uInt>(data.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    int rc = deflate(&zs, Z_FINISH);
    size_t produced = zs.total_out;
    deflateEnd(&zs);
    if (rc != Z_STREAM_END) throw std::bad_alloc();
    out.resize(produced);
    return out;
}

Result<std::string> gunzip(std::string_view data, size_t maxSize) {
    // zlib counts input in a uInt, so a larger size would be cut by the cast below.
    if (data.size() > UINT_MAX) return gzipError(kGzipTooLarge, "compressed data too large");
    if (data.empty()) return gzipError(kGzipTruncated, "no compressed data");
    Inflater inf;
    if (inflateInit2(&inf.zs, kAutoWindow) != Z_OK) return gzipError(kGzipCorrupt, "inflateInit2 failed");
    inf.open = true;
    // The stream detects the framing by itself, but the code after a finished member needs to know
    // it.
    const bool isGzip = data.size() >= 2 && static_cast<unsigned char>(data[0]) == 0x1f &&
                        static_cast<unsigned char>(data[1]) == 0x8b;
    inf.zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    inf.zs.avail_in = static_cast<uInt>(data.size());
    std::string out;
    char buf[kChunk];
    for (;;) {
        inf.zs.next_out = reinterpret_cast<Bytef*>(buf);
        inf.zs.avail_out = sizeof buf;
        int rc = inflate(&inf.zs, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
            return gzipError(kGzipCorrupt, "corrupt compressed data");
        }
        size_t got = sizeof buf - inf.zs.avail_out;
        // The output never exceeds maxSize, so the subtraction cannot wrap. With a cap of 1536 and
        // 1024 bytes held, 512 remain and another 1024 are refused.
        if (got > maxSize - out.size()) return gzipError(kGzipTooLarge, "inflated data too large");
        out.append(buf, got);
        if (rc == Z_STREAM_END) {
            if (inf.zs.avail_in == 0) return out;
            // Another gzip member may follow; a zlib stream has exactly one.
            if (!isGzip) return gzipError(kGzipCorrupt, "bytes after the end of the compressed data");
            // The reset keeps the input position, so the next round begins at the following
            // member's first byte.
            if (inflateReset(&inf.zs) != Z_OK) return gzipError(kGzipCorrupt, "inflateReset failed");
            continue;
        }
        if (got == 0 && inf.zs.avail_in == 0) return gzipError(kGzipTruncated, "truncated compressed data");
        if (rc == Z_BUF_ERROR && got == 0) return gzipError(kGzipCorrupt, "corrupt compressed data");
    }
}

} // namespace core
