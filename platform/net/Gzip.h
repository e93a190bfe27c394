#pragma once
// gzip streamed between files (zlib); in memory it is core::gzip/core::gunzip. Any thread.
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/core/Error.h"
#include "platform/core/Gzip.h"

namespace net {

// Files inflated from downloads are bounded by the disk; this cap only stops a runaway stream.
inline constexpr size_t kMaxInflatedFileSize = size_t(4) * 1024 * 1024 * 1024;

// File variants: write `to` (replaced), never leaving a partial `to` behind on failure.
core::Status gzipFile(const std::string& from, const std::string& to);
core::Status inflateFile(const std::string& from, const std::string& to,
                         size_t maxSize = kMaxInflatedFileSize);

} // namespace net
