/*
 * Collects device and application facts for server calls and lays them out as JSON. The
 * MWRequestData constructor reads them once, and envelope() writes what the members hold when it
 * is called, so a caller can still change them in between. The header helper instead asks the same
 * sources anew on each call and puts a fixed text in place of an empty answer.
 */
#include "app/protocol/transport/MWRequestData.h"

#include "app/foundation/MWUtilityClass.h"
#include "app/protocol/transport/MWDeviceFacts.h"

MWRequestData::MWRequestData(int64_t commandId)
    : cid(commandId), machine(MWUtilityClass::getDeviceVersion()),
      version(MWUtilityClass::getBundleVersion()), identifier(MWUtilityClass::cfUUIDfromKeyChain()),
      os(MWDeviceFacts::systemVersion()) {}

core::Json MWRequestData::envelope() const {
    core::Json j = core::Json::object();
    // Tests whether the optional holds a value, not what the value is: the default stamp of 0 is
    // still written as "stamp": 0.
    auto put = [&j](const char* key, const auto& value) {
        if (value) j[key] = *value;
    };
    put("cid", cid);
    put("stamp", stamp);
    put("machine", machine);
    put("version", version);
    put("identifier", identifier);
    put("os", os);
    put("channel", channel);
    put("app", appName);
    // An empty object is not null, so it is sent and keeps requestArray out.
    if (!request.is_null()) {
        j["request"] = request;
    } else if (!requestArray.is_null()) {
        j["request"] = requestArray;
    }
    return j;
}

namespace {
std::string orFallback(std::string value, const char* fallback) {
    return value.empty() ? std::string(fallback) : value;
}
} // namespace

std::string MWServiceHeaderHelper::theMachine() {
    return orFallback(MWUtilityClass::getDeviceVersion(), "Unknown Device");
}
std::string MWServiceHeaderHelper::theVersion() {
    return orFallback(MWUtilityClass::getBundleVersion(), "Unknown Version");
}
std::string MWServiceHeaderHelper::theIdentifier() {
    return orFallback(MWUtilityClass::cfUUIDfromKeyChain(), "Unknown Identifier");
}
std::string MWServiceHeaderHelper::theOS() {
    return orFallback(MWDeviceFacts::systemVersion(), "Unknown Version");
}
