#include "platform/net/Gzip.h"

#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "platform/net/NetError.h"

namespace net {
namespace {

core::Error compressionError(const std::string& what) {
    return makeHttpError(kCompressionError, what);
}

// windowBits 15 + 16 writes a gzip header; 15 + 32 reads gzip or zlib, detecting which.
constexpr int kGzipWindow = 15 + 16;
constexpr int kAutoWindow = 15 + 32;
constexpr size_t kChunk = 64 * 1024;

} // namespace

namespace {

struct FileCloser {
    void operator()(FILE* f) const {
        if (f) {
            std::fclose(f);
        }
    }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// Streams `from` through a zlib stream into a temporary beside `to`, then renames it over `to`.
core::Status transformFile(const std::string& from, const std::string& to, bool compress, size_t maxSize) {
    FilePtr in(std::fopen(from.c_str(), "rb"));
    if (!in) {
        return makeHttpError(kFileManagementError, "Failed to read file at path '" + from + "'");
    }
    std::string tmp = to + ".z-part";
    FilePtr out(std::fopen(tmp.c_str(), "wb"));
    if (!out) {
        return makeHttpError(kFileManagementError, "Failed to write file at path '" + tmp + "'");
    }
    z_stream zs{};
    int init = compress
                   ? deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kGzipWindow, 8, Z_DEFAULT_STRATEGY)
                   : inflateInit2(&zs, kAutoWindow);
    if (init != Z_OK) {
        out.reset();
        std::error_code ec;
        std::filesystem::remove(tmp, ec);
        return compressionError("zlib init failed");
    }
    std::vector<char> inBuf(kChunk), outBuf(kChunk);
    size_t written = 0;
    bool ok = true;
    bool done = false;
    std::string failure = compress ? "deflate failed" : "corrupt compressed data";
    while (ok && !done) {
        size_t n = std::fread(inBuf.data(), 1, inBuf.size(), in.get());
        bool eof = n < inBuf.size();
        if (std::ferror(in.get())) {
            ok = false;
            break;
        }
        zs.next_in = reinterpret_cast<Bytef*>(inBuf.data());
        zs.avail_in = static_cast<uInt>(n);
        do {
            zs.next_out = reinterpret_cast<Bytef*>(outBuf.data());
            zs.avail_out = static_cast<uInt>(outBuf.size());
            int rc = compress ? deflate(&zs, eof ? Z_FINISH : Z_NO_FLUSH) : inflate(&zs, Z_NO_FLUSH);
            if (rc == Z_STREAM_ERROR || rc == Z_DATA_ERROR || rc == Z_MEM_ERROR || rc == Z_NEED_DICT) {
                ok = false;
                break;
            }
            size_t got = outBuf.size() - zs.avail_out;
            written += got;
            if (!compress && written > maxSize) {
                failure = "inflated data too large";
                ok = false;
                break;
            }
            if (got && std::fwrite(outBuf.data(), 1, got, out.get()) != got) {
                failure = "write failed";
                ok = false;
                break;
            }
            if (rc == Z_STREAM_END) {
                done = true;
                break;
            }
            if (rc == Z_BUF_ERROR && zs.avail_in == 0) {
                break; // needs more input
            }
        } while (zs.avail_out == 0 || zs.avail_in > 0);
        if (ok && !done && eof) {
            if (!compress) {
                failure = "truncated compressed data";
            }
            ok = false;
        }
    }
    compress ? deflateEnd(&zs) : inflateEnd(&zs);
    bool flushed = std::fflush(out.get()) == 0;
    out.reset();
    std::error_code ec;
    if (!ok || !flushed) {
        std::filesystem::remove(tmp, ec);
        return compressionError(failure);
    }
    std::filesystem::rename(tmp, to, ec);
    if (ec) {
        std::filesystem::remove(tmp, ec);
        return makeHttpError(kFileManagementError, "Failed to move file to path '" + to + "'");
    }
    return core::Status::success();
}

} // namespace

core::Status gzipFile(const std::string& from, const std::string& to) {
    return transformFile(from, to, true, 0);
}

core::Status inflateFile(const std::string& from, const std::string& to, size_t maxSize) {
    return transformFile(from, to, false, maxSize);
}

} // namespace net
