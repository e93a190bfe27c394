#pragma once
// gzip for request bodies and compressed replies (zlib). Any thread.
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/core/Error.h"

namespace net {

// Default cap on inflated output: a hostile reply must not make us allocate without bound.
inline constexpr size_t kMaxInflatedSize = size_t(512) * 1024 * 1024;

// A gzip member (RFC 1952) holding `data`.
core::Result<std::string> gzipCompress(std::string_view data);
// Inflates gzip or zlib data. Fails (kCompressionError) on corrupt or truncated input or when the result
// would exceed maxSize.
core::Result<std::string> gzipInflate(std::string_view data, size_t maxSize = kMaxInflatedSize);

// File variants: write `to` (replaced), never leaving a partial `to` behind on failure.
core::Status gzipFile(const std::string& from, const std::string& to);
core::Status inflateFile(const std::string& from, const std::string& to, size_t maxSize = kMaxInflatedSize);

} // namespace net
