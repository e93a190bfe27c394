/*
 * Turns loosely typed manifest JSON into plain values that need no further type check. The readers
 * that take a dictionary reach it through member(), and the rectangle and single-path readers
 * build on stringValue(), so a wrong type ends in the same default as a missing key.
 * resourcePath() and screenRect() work on strings read earlier and turn them into a full path or a
 * rectangle.
 */
#include "app/companion/MWZireManifest.h"

#include <cmath>

#include "app/companion/MWRectString.h"
#include "app/companion/MWZipUnpacker.h"
#include "app/foundation/MWUtilityClass.h"
#include "platform/core/Log.h"

namespace mwzire {

namespace {
// The result points into dict, so it must not outlive dict or a change to it.
const core::Json* member(const core::Json& dict, const char* key) {
    if (!dict.is_object()) return nullptr;
    auto it = dict.find(key);
    return it == dict.end() ? nullptr : &*it;
}
} // namespace

int64_t integerValue(const core::Json& dict, const char* key) {
    const core::Json* v = member(dict, key);
    if (!v) return 0;
    // A number stored as a real fails this test and ends as 0 rather than being cut to an integer.
    if (v->is_number_integer()) return v->get<int64_t>();
    if (v->is_boolean()) return v->get<bool>() ? 1 : 0;
    return 0;
}

double realValue(const core::Json& dict, const char* key) {
    const core::Json* v = member(dict, key);
    if (!v || !v->is_number()) return 0;
    const double d = v->get<double>();
    return std::isfinite(d) ? d : 0;
}

std::string stringValue(const core::Json& dict, const char* key) {
    const core::Json* v = member(dict, key);
    return v && v->is_string() ? v->get<std::string>() : std::string();
}

ui::Rect rectValue(const core::Json& dict, const char* key) {
    return mwrect::rectFromString(stringValue(dict, key));
}

std::vector<int32_t> integerList(const core::Json& dict, const char* key) {
    std::vector<int32_t> out;
    const core::Json* v = member(dict, key);
    if (!v || !v->is_array()) return out;
    // Elements of another type or outside the 32-bit range are dropped, so positions can shift:
    // [1, "a", 3] gives {1, 3}.
    for (const auto& e : *v)
        if (e.is_number_integer()) {
            const int64_t n = e.get<int64_t>();
            if (n >= INT32_MIN && n <= INT32_MAX) out.push_back(static_cast<int32_t>(n));
        }
    return out;
}

std::string pathValue(const core::Json& dict, const char* key) {
    std::string path = stringValue(dict, key);
    if (path.empty()) return path;
    if (!MWZipUnpacker::isSafeRelativePath(path)) {
        LOG_WARN("MWMZipAnalysis", "manifest path refused for " << key);
        return {};
    }
    return path;
}

std::vector<std::string> pathList(const core::Json& dict, const char* key) {
    std::vector<std::string> out;
    const core::Json* v = member(dict, key);
    if (!v || !v->is_array()) return out;
    for (const auto& e : *v) {
        if (!e.is_string()) continue;
        const std::string path = e.get<std::string>();
        if (MWZipUnpacker::isSafeRelativePath(path))
            out.push_back(path);
        else
            LOG_WARN("MWMZipAnalysis", "manifest path refused for " << key);
    }
    return out;
}

std::optional<std::string> resourcePath(const std::string& relative) {
    // The path rule is applied again here because the string need not have come through
    // pathValue().
    if (relative.empty() || !MWZipUnpacker::isSafeRelativePath(relative)) return std::nullopt;
    return MWUtilityClass::zireResourceFolderPath() + "/" + relative;
}

ui::Rect screenRect(const std::string& frame4, const std::string& frame5) {
    const ui::Rect r = mwrect::rectFromString(MWUtilityClass::isIPhone5() ? frame5 : frame4);
    return MWUtilityClass::rectWithiOS7(r);
}

} // namespace mwzire
