#include "app/foundation/MWUpdateOffer.h"

#include "platform/core/Config.h"

MWUpdateOffer::Source& MWUpdateOffer::source() {
    // Set once at launch and kept for the whole run.
    static auto* source = new Source();
    return *source;
}

int64_t MWUpdateOffer::updateType() {
    const auto& type = source().updateType;
    return type ? type() : 0;
}

std::string MWUpdateOffer::updateURL() {
    const auto& url = source().updateURL;
    return url ? url() : core::Config::shared().string("url.app_store");
}
