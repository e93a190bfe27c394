/*
 * Asks the server for the client's intervals and keeps the answer in the user defaults, which also
 * hold the state that decides when to ask again. A start goes through two gates, the stored time
 * of the last success plus the interval, then a service still in flight, before it sends. The
 * answer comes back through receiveData, which frees the service and writes the settings only once
 * the data has been decoded.
 */
#include "app/shell/MWConfigurationRequestAction.h"

#include "app/foundation/MWUserDefaults.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/protocol/wire/ConfigSceneStructures.h"
#include "app/protocol/wire/StoryServantCommon.h"
#include "platform/core/Clock.h"

std::shared_ptr<JceObject> MWConfigurationRequestService::getJceObj() {
    auto comm = std::make_shared<SComm>();
    comm->uDevice = static_cast<uint32_t>(MWUserDefaults::integerForKey("gwretstat"));
    comm->uStamp = 0;
    comm->uLC = kStoryClientCode;
    comm->ePic = 0;
    return comm;
}

void MWConfigurationRequestAction::start() {
    MWUtilityClass::configeMaxLocalStoriesCount();
    // A first run gets an interval of 86400 seconds, one day. It delays nothing yet, because
    // without a last request time the gate below stays open.
    if (MWUserDefaults::valueForKey("next_req_time").is_null()) {
        MWUserDefaults::setInteger(86400, "next_req_time");
    }
    bool haveLast = !MWUserDefaults::valueForKey("last_req_302_time").is_null();
    bool haveInterval = !MWUserDefaults::valueForKey("next_req_time").is_null();
    if (haveLast && haveInterval) {
        int64_t last = MWUserDefaults::integerForKey("last_req_302_time");
        int64_t interval = MWUserDefaults::integerForKey("next_req_time");
        int64_t now = static_cast<int64_t>(core::Clock::current());
        // With last 1000 and interval 86400, a start at 87400 still returns and one at 87401 goes
        // on.
        if (last + interval >= now) {
            return;
        }
    }
    if (service()) {
        return; // one request at a time
    }
    sendService(std::make_shared<MWConfigurationRequestService>());
}

void MWConfigurationRequestAction::receiveData(const MWServiceResponse& response) {
    auto keep = shared_from_this();
    // Released ahead of the error checks, so that a failed request does not leave start() stopped
    // at its one-request guard.
    releaseService();
    if (onError(response)) {
        return;
    }
    auto config = response.dataAs<SGetLCConfigResp>();
    if (!config) {
        reportError(MWServiceError(0));
        return;
    }
    // Stamped with the time of the answer, not of the sending, so the interval counts from here.
    MWUserDefaults::setInteger(static_cast<int64_t>(core::Clock::current()), "last_req_302_time");
    MWUserDefaults::setInteger(100000, "max_local_story");
    MWUserDefaults::setInteger(config->uRequestInterval, "next_req_time");
    MWUserDefaults::setInteger(config->uSyncInterval, "next_change_res");
    MWUserDefaults::setInteger(config->uSyncInterval, "next_clear_catch");
    reportData(MWActionData(std::make_shared<MWServiceResponse>(response)));
}
