#pragma once
// MWUpdateOffer: what the last check-in said about a newer version of the app, for the screens that show
// an update badge or open the update page.
//
//   if (MWUpdateOffer::updateType() != 0) MWOutsideAddress::open(MWUpdateOffer::updateURL());
//
// The check-in (MWCheckinManager) belongs to the root, which sets source() at launch (installFoundationHooks
// in app/shell/wiring). Unset, no update is offered: the type is 0 and the address is the App Store page of
// the configuration ("url.app_store"), as for a check-in that gave no address.
//
// Thread contract: main thread.
#include <cstdint>
#include <functional>
#include <string>

class MWUpdateOffer {
public:
    MWUpdateOffer() = delete;

    struct Source {
        std::function<int64_t()> updateType;    // the check-in's update type, 0 for none
        std::function<std::string()> updateURL; // the address that offers the update
    };
    static Source& source();

    static int64_t updateType();
    static std::string updateURL();
};
