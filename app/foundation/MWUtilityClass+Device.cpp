// Device facts and the plain JSON request envelope of MWUtilityClass.
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <mutex>

#include "app/foundation/MWUtilityClass.h"
#include "platform/core/AppFolders.h"
#include "platform/core/Files.h"
#include "platform/core/Keychain.h"
#include "platform/core/Log.h"
#include "platform/core/Numbers.h"
#include "platform/core/PropertyList.h"
#include "platform/core/Random.h"
#include "platform/ui/Screen.h"

namespace {

// Not secrets: the product name and the distribution channel the statistics endpoint expects.
constexpr const char* kAppName = "Mowlo";
constexpr int kChannel = 213001;
// Sent as text with one decimal place, so it appears in the request as "1.2".
constexpr double kApiVersion = 1.2;
// Key under which the identifier is looked up and stored. With another value the stored item would
// not be found and the device would get a new identifier.
constexpr const char* kDeviceIdGeneric = "Password";
// Returned by both memory functions when the system gives no figure, so callers see a very large
// number of megabytes and not an error.
constexpr double kUnknownMemory = 2147483647.0;

// Read again on each call. A missing or unreadable list becomes an empty object, so callers can
// use find() without a test for null.
core::Json bundleInfo() {
    return core::PropertyList::read(core::AppFolders::bundleResource("Info.plist"))
        .value_or(core::Json::object());
}

// Both requestPacking versions share these fields. Building them can touch the keychain, because
// the identifier is fetched or made on the way.
core::Json envelope(const std::string& requestName, const core::Json& requestInfo) {
    char api[16];
    std::snprintf(api, sizeof api, "%0.1f", kApiVersion);
    core::Json j = core::Json::object();
    j["app_name"] = kAppName;
    j["identifier"] = MWUtilityClass::cfUUIDfromKeyChain();
    j["app_version"] = MWUtilityClass::getBundleVersion();
    j["api_version"] = api;
    j["request_name"] = requestName;
    j["request_info"] = requestInfo;
    j["channel"] = kChannel;
    return j;
}

// The identifier made in this process, kept so that a keychain that cannot be written does not make the
// next call mint another one. Tied to the app home it was made for.
struct DeviceId {
    // Guards the other three fields and is held during the keychain access too, so two first
    // callers cannot make two different identifiers.
    std::mutex mutex;
    std::string value;
    // True only when the value was read from the keychain or written there successfully.
    bool persisted = false;
    // The app home generation that the value belongs to; a different one makes cfUUIDfromKeyChain
    // forget the value.
    uint64_t generation = 0;
};
DeviceId& deviceId() {
    static DeviceId d;
    return d;
}

} // namespace

std::string MWUtilityClass::requestPacking(const std::string& requestName, const core::Json& requestInfo) {
    return envelope(requestName, requestInfo).dump();
}

std::string MWUtilityClass::requestPacking(const std::string& requestName, const core::Json& requestInfo,
                                           const std::string& index) {
    core::Json j = envelope(requestName, requestInfo);
    j["index_id"] = index;
    return j.dump();
}

// Looks in memory first, then in the keychain, and makes a new identifier only when both have
// none.
std::string MWUtilityClass::cfUUIDfromKeyChain() {
    auto& d = deviceId();
    std::lock_guard lock(d.mutex);
    uint64_t generation = core::AppFolders::generation();
    if (d.generation != generation) {
        d.value.clear();
        d.persisted = false;
        d.generation = generation;
    }
    // A value that could not be stored does not stop here: it goes on to the keychain again, which
    // is how a failed write is retried.
    if (d.persisted && !d.value.empty()) return d.value;

    auto keychain = core::Keychain::shared();
    auto query = core::KeychainQuery::byGeneric(kDeviceIdGeneric);
    // The identifier is kept in the account field, so an item with an empty account counts as not
    // found.
    if (auto item = keychain->find(query); item && !item->account.empty()) {
        d.value = item->account;
        d.persisted = true;
        return d.value;
    }
    // A value left from an earlier failed write is used again, so the identifier stays the same
    // within the process.
    if (d.value.empty()) d.value = generateUuidString();
    core::KeychainItem item{"", kDeviceIdGeneric, d.value, ""};
    core::Status status = keychain->set(query, item);
    // On failure the caller still gets the identifier, and the next call tries to store it again.
    d.persisted = status.ok();
    if (!status) LOG_WARN("device", "cannot keep the device identifier in the keychain; retrying later");
    return d.value;
}

std::string MWUtilityClass::generateUuidString() {
    auto b = core::secureRandomBytes(16);
    // Keeps the low four bits and sets the high ones to 4: 0xAB becomes 0x4B.
    b[6] = static_cast<uint8_t>((b[6] & 0x0F) | 0x40); // version 4
    // Fixes the top two bits to binary 10: 0xFF becomes 0xBF.
    b[8] = static_cast<uint8_t>((b[8] & 0x3F) | 0x80); // RFC 4122 variant
    // 32 hex digits, 4 hyphens and the closing zero byte.
    char text[37];
    std::snprintf(text, sizeof text, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X",
                  b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13],
                  b[14], b[15]);
    return text;
}

std::string MWUtilityClass::getBundleVersion() {
    core::Json info = bundleInfo();
    auto it = info.find("CFBundleVersion");
    return it != info.end() && it->is_string() ? it->get<std::string>() : "";
}

// Accepts a number or a text that is a number as a whole: "12" gives 12 and "12a" gives -1, as
// does a missing entry.
int64_t MWUtilityClass::getInternalBundleVersion() {
    core::Json info = bundleInfo();
    auto it = info.find("Internal Bundle version");
    if (it == info.end()) return -1;
    if (it->is_number()) return core::Numbers::toInt64(*it).value_or(-1);
    if (it->is_string()) {
        const std::string& s = it->get_ref<const std::string&>();
        char* end = nullptr;
        long long v = std::strtoll(s.c_str(), &end, 10);
        // The empty text needs its own test, because strtoll then leaves end on the closing zero,
        // just as after a full match.
        if (!s.empty() && end != nullptr && *end == '\0') return v;
    }
    return -1;
}

std::string MWUtilityClass::getDeviceVersion() {
    // The machine field is the hardware name, not the version of the system.
    struct utsname info {};
    if (::uname(&info) != 0) return "";
    return info.machine;
}

float MWUtilityClass::getFreeDiskspace() {
    // Gives 0 when the free space cannot be read. A float holds about seven digits, so large
    // values are rounded.
    return static_cast<float>(core::files::freeSpace(core::AppFolders::documents()).value_or(0));
}

double MWUtilityClass::availableMemory() {
    long pages = ::sysconf(_SC_AVPHYS_PAGES);
    long pageSize = ::sysconf(_SC_PAGESIZE);
    // Zero free pages is a valid answer, so only a negative page count means failure.
    if (pages < 0 || pageSize <= 0) return kUnknownMemory;
    // Converted to double before multiplying, so the product cannot overflow a long: 262144 pages
    // of 4096 bytes give 1024 megabytes.
    return static_cast<double>(pages) * static_cast<double>(pageSize) / 1024.0 / 1024.0;
}

double MWUtilityClass::appUsedMemory() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    long pageSize = ::sysconf(_SC_PAGESIZE);
    // The first number is the total size and is read only to reach the second, the resident pages.
    if (!(statm >> size >> resident) || pageSize <= 0) return kUnknownMemory;
    return static_cast<double>(resident) * static_cast<double>(pageSize) / 1024.0 / 1024.0;
}

bool MWUtilityClass::isIPhone5() {
    // An exact match of the bounds, so the same screen reported as 568 by 320 gives false.
    return ui::Screen::main().bounds() == ui::Rect(0, 0, 320, 568);
}

ui::Rect MWUtilityClass::rectWithiOS7(const ui::Rect& rect) {
    // Passes 7.0 as the version, so this form returns the rectangle unchanged.
    return rectWithiOS7(rect, 7.0);
}

ui::Rect MWUtilityClass::rectWithiOS7(const ui::Rect& rect, double systemVersion) {
    if (systemVersion >= 7.0) return rect;
    ui::Rect moved = rect;
    // Below version 7 the copy moves up by 20, so y 64 becomes 44; the size and the caller's
    // rectangle stay as they are.
    moved.origin.y -= 20;
    return moved;
}
