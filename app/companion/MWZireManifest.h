#pragma once
// Typed reads of a suit manifest's dictionaries: a value of another type than the one asked for counts as
// absent, and an absent number reads as 0. Relative paths go through the unpacker's path rule, so a path
// that could leave the resource folder reads as absent (and is logged).
// Any thread; no state.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Json.h"
#include "platform/ui/Geometry.h"

namespace mwzire {

int64_t integerValue(const core::Json& dict, const char* key);
double realValue(const core::Json& dict, const char* key);
std::string stringValue(const core::Json& dict, const char* key);
// A rectangle string in any form the platform's parser reads (absent: the zero rectangle).
ui::Rect rectValue(const core::Json& dict, const char* key);
std::vector<int32_t> integerList(const core::Json& dict, const char* key);
// A relative path inside the resource folder; "" when absent or unsafe.
std::string pathValue(const core::Json& dict, const char* key);
std::vector<std::string> pathList(const core::Json& dict, const char* key);
// The resource folder joined with a stored relative path; nothing when empty or unsafe.
std::optional<std::string> resourcePath(const std::string& relative);
// The stored rectangle text for the main screen: 4-inch when the screen is exactly 320 x 568 points.
ui::Rect screenRect(const std::string& frame4, const std::string& frame5);

} // namespace mwzire
