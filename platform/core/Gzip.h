#pragma once
// gzip in memory (zlib): the one inflater every road uses (replies of the app, the content server, the wire
// codec and its fuzz targets), with one cap, so that what is fuzzed is what runs. Any thread.
//
//     auto body = core::gunzip(reply);          // gzip or zlib framing, several gzip members joined
//     if (!body) LOG_WARN("x", body.error().message);
//
// A hostile body must not make us allocate without bound: the result is refused, never cut, once it would
// pass maxSize. Streams to files (downloads) live in net and are bounded by the disk, not by memory.
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/core/Error.h"

namespace core {

inline constexpr const char* kGzipErrorDomain = "core.gzip";
// Codes of kGzipErrorDomain.
inline constexpr int kGzipCorrupt = 1; // not gzip/zlib, a bad checksum, or trailing bytes that are no member
inline constexpr int kGzipTruncated = 2; // the input ended inside a member
inline constexpr int kGzipTooLarge = 3;  // the inflated data would pass maxSize

// No reply or packet of ours comes near this; it bounds what one compressed body may cost in memory.
inline constexpr size_t kMaxInflatedSize = size_t(16) * 1024 * 1024;

// One gzip member (RFC 1952) holding `data`.
std::string gzip(std::string_view data);

// Inflates gzip or zlib data. Concatenated gzip members are inflated whole and joined (RFC 1952 allows
// several); anything after the last member that is not a member is an error, never silently dropped.
Result<std::string> gunzip(std::string_view data, size_t maxSize = kMaxInflatedSize);

} // namespace core
