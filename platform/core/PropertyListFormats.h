#pragma once
// Internal to PropertyList: the binary and XML encodings. Each reader is bounded by its input: every
// offset, count, length and reference is checked before use, nesting is limited to kMaxDepth, and the
// values produced (nodes and bytes) are limited in proportion to the input, so hostile bytes give
// nothing, never a crash, a hang or an unbounded allocation. Readers only produce valid UTF-8 strings.
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Error.h"
#include "platform/core/Json.h"

namespace core::plist_detail {

inline constexpr int kMaxDepth = 256;
inline constexpr const char* kDomain = "core.plist";
inline constexpr const char* kDateKey = "$date";
inline constexpr const char* kDataKey = "$data";
// Seconds from 1970-01-01 to the files' reference date 2001-01-01 (both UTC).
inline constexpr double kReferenceDate = 978307200.0;

std::optional<Json> readBinary(std::string_view bytes);
// The value must have passed PropertyList::validate().
std::string writeBinary(const Json& value);

std::optional<Json> readXml(std::string_view bytes);
Result<std::string> writeXml(const Json& value);

} // namespace core::plist_detail
