#pragma once
// Parsing JSON that comes from outside (replies, payloads, files): the one road, with a nesting cap.
//
//     auto reply = core::parseJson(body);                  // deeper than kMaxJsonDepth: an error
//     if (!reply) LOG_WARN("x", reply.error().message);
//
// Why the cap: a value nested a few hundred thousand levels deep is parsed fine, but copying, comparing or
// destroying it recurses once per level and overflows the stack. The depth is measured on the bytes before
// any value is built. Any thread.
#include <cstddef>
#include <string_view>

#include "platform/core/Error.h"
#include "platform/core/Json.h"

namespace core {

inline constexpr const char* kJsonErrorDomain = "core.json";
inline constexpr int kJsonTooDeep = 1;   // arrays and objects nested past maxDepth
inline constexpr int kJsonMalformed = 2; // not one JSON value (trailing bytes included)

// Deep enough for every reply we know of, shallow enough for the stack of any thread.
inline constexpr size_t kMaxJsonDepth = 512;

// The deepest nesting of arrays and objects in `text` (brackets inside strings ignored); text that is not
// JSON still gets a number, so callers can refuse it before parsing.
size_t jsonNestingDepth(std::string_view text);

Result<Json> parseJson(std::string_view text, size_t maxDepth = kMaxJsonDepth);

} // namespace core
