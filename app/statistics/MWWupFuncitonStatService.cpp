/*
 * Builds a device registration packet from the device's identity, versions and screen size, and
 * sends it through an action that holds the service until a reply arrives. A packet that cannot be
 * encoded yields no post data.
 */
#include "app/statistics/MWWupFuncitonStatService.h"

#include <algorithm>

#include "app/foundation/MWUtilityClass.h"
#include "app/protocol/transport/MWDeviceFacts.h"
#include "app/protocol/wire/StatServant.h"
#include "app/protocol/wire/UniPacket.h"
#include "app/statistics/MWRozAdazServantHelper.h"
#include "platform/ui/Screen.h"

std::optional<std::string> MWWupFuncitonStatService::getPostData() {
    SRegistReq request;
    request.strKey = MWUtilityClass::cfUUIDfromKeyChain();
    request.strMachine = MWUtilityClass::getDeviceVersion();
    request.strOS = MWDeviceFacts::systemVersion();
    request.strOSVer = MWUtilityClass::getBundleVersion();
    auto bounds = ui::Screen::main().bounds();
    // Clamped before the cast, because converting a double outside the range of uint16_t is
    // undefined: 70000.0 becomes 65535.
    request.usHeight = static_cast<uint16_t>(std::clamp(bounds.size.height, 0.0, 65535.0));
    request.usWidth = static_cast<uint16_t>(std::clamp(bounds.size.width, 0.0, 65535.0));
    UniPacket packet;
    packet.iVersion = MWRozAdazServantHelper::kPacketVersion;
    packet.sServantName = MWRozAdazServantHelper::kServantName;
    packet.sFuncName = wupFunction();
    if (!packet.putObjectAttr("req", request)) return std::nullopt;
    auto bytes = packet.toData();
    if (!bytes) return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

void MWKidFunStatAction::start() {
    // A service still held means a send is under way, so a repeated start() does nothing.
    if (service()) return;
    sendService(std::make_shared<MWWupFuncitonStatService>());
}

void MWKidFunStatAction::receiveData(const MWServiceResponse&) {
    // Keeps the action alive to the end of the method, even if releasing the service drops the
    // last other reference.
    auto keep = shared_from_this();
    releaseService();
}
