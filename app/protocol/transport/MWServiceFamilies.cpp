/*
 * Builds the address and body that each family of server calls sends. The WUP service prepares its
 * whole request here, taking the address from makeURL() and packing a binary structure. The JSON
 * services supply serverURL() and a body made in one fixed order: requestHeader() gives the
 * default members, updateRequestHeader() changes them, and postObject() is added last. The
 * signed-in service uses the middle step to put login values over the defaults, so a subclass that
 * overrides that step must call it too or lose them.
 */
#include "app/protocol/transport/MWServiceFamilies.h"

#include <charconv>

#include "app/foundation/MWLoginRecord.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/protocol/wire/GWCrypt.h"
#include "app/protocol/wire/StoryServantCommon.h"
#include "app/protocol/wire/UniPacket.h"
#include "platform/ui/Screen.h"

// --- WUP ---------------------------------------------------------------------------------------------

MWWupBaseService::MWWupBaseService() {
    setProtocolType(kWupReply);
}

std::string MWWupBaseService::makeURL() {
    return MWServerHosts::wupURL();
}

void MWWupBaseService::defaultRequestMake() {
    auto request = MWNetCallRequest::requestWithURL(makeURL());
    request->setShouldCompressRequestBody(true);
    request->setAllowCompressedResponse(true);
    request->setTeaKey(GWTeaKeyGenerator::teaKeyOfStat());
    request->setShouldTeaEncryptRequestBody(true);
    request->setAllowTeaEncryptedResponse(true);
    request->setAllowStatEncrypt(true);
    request->setShouldContinueWhenAppEntersBackground(true);
    request->setTimeOutSeconds(kTimeOutSeconds);
    request->setNumberOfTimesToRetryOnTimeout(kRetries);
    // weak_from_this() is empty unless a shared_ptr already owns the service, so this cannot move
    // to the constructor. The weak form also keeps the request from holding its service alive.
    request->setDelegate(weak_from_this());
    if (auto body = getPostData()) {
        request->appendPostData(*body);
    }
    setRequest(std::move(request));
    setBeginSendRequestDate(core::Clock::current());
}

std::optional<std::string> MWWupBaseService::getPostData() {
    auto object = getJceObj();
    UniPacket packet;
    packet.sServantName = kStoryServantName;
    packet.sFuncName = wupFunction();
    // Without a request structure the packet still goes out with just its servant and function
    // names; only a failed encoding gives nothing.
    if (object && !packet.putObjectAttr("req", *object)) {
        return std::nullopt;
    }
    auto bytes = packet.toData();
    if (!bytes) {
        return std::nullopt;
    }
    // The iterator pair copies by length, so zero bytes inside the packet survive.
    return std::string(bytes->begin(), bytes->end());
}

// --- story JSON --------------------------------------------------------------------------------------

core::Json MWNewBaseService::requestHeader() {
    return core::Json{{"cid", theCID()},    {"stamp", 0},
                      {"lc", kMWClientLC},  {"device", MWUtilityClass::cfUUIDfromKeyChain()},
                      {"condition", 0},     {"definition", 0},
                      {"user", int64_t{0}}, {"ticket", ""}};
}

std::optional<std::string> MWNewBaseService::getPostData() {
    core::Json header = requestHeader();
    // Runs before "request" is set, so a non-null postObject() replaces anything the hook stored
    // under that key.
    updateRequestHeader(header);
    core::Json object = postObject();
    if (!object.is_null()) {
        header["request"] = std::move(object);
    }
    return header.dump();
}

std::string MWNewBaseService::serverURL() {
    return MWServerHosts::jsonURL("/story/");
}

// --- micro-cloud JSON --------------------------------------------------------------------------------

core::Json MWMCBaseService::requestHeader() {
    return core::Json{{"cid", theCID()},    {"lc", kMWClientLC},
                      {"stamp", 0},         {"device", MWUtilityClass::cfUUIDfromKeyChain()},
                      {"user", int64_t{0}}, {"ticket", ""},
                      {"api_version", 4},   {"openid", ""}};
}

std::string MWMCBaseService::serverURL() {
    return MWServerHosts::jsonURL("/micro_cloud/");
}

// --- signed-in micro-cloud JSON ----------------------------------------------------------------------

namespace {
// Reads the leading decimal digits and ignores what follows: "123abc" gives 123. Missing, empty or
// non-numeric text and a number too large for 64 bits give 0, without an exception.
int64_t userNumber(const std::optional<std::string>& text) {
    if (!text) return 0;
    int64_t value = 0;
    auto [ptr, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
    (void)ptr;
    return ec == std::errc() ? value : 0;
}
} // namespace

void MWNewMCBaseService::updateRequestHeader(core::Json& header) {
    // "definition" is not in the inherited header, so this adds it; the assignments below replace
    // defaults. "cid", "lc" and "api_version" stay as requestHeader() made them.
    header["definition"] = definitionForScale(ui::Screen::main().scale());
    header["device"] = MWUtilityClass::cfUUIDfromKeyChain();
    header["user"] = userNumber(MWLoginRecord::garrowUser());
    header["openid"] = MWLoginRecord::openID().value_or("");
    header["ticket"] = MWLoginRecord::accessToken().value_or("");
    header["stamp"] = stamp_;
}

std::string MWNewMCBaseService::serverURL() {
    return MWServerHosts::jsonURL("/micro_cloud/");
}
