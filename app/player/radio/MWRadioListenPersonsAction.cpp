/*
 * Asks the server for a radio's listener count and passes the number to the delegate. The pending
 * service doubles as the busy flag: start() does nothing while it is set, and receiveData()
 * releases it before reporting.
 */
#include "app/player/radio/MWRadioListenPersonsAction.h"

#include "app/foundation/MWUserDefaults.h"
#include "app/protocol/wire/StoryServantCommon.h"
#include "platform/core/ThreadChecker.h"

namespace {
constexpr uint32_t kRadioListenPage = 99;
} // namespace

std::shared_ptr<JceObject> MWRadioListenPersonsService::getJceObj() {
    auto req = std::make_shared<SComm>();
    req->uLC = kStoryClientCode;
    req->uDevice = static_cast<uint32_t>(MWUserDefaults::integerForKey("gwretstat"));
    req->uStamp = 0;
    req->uAgeplanID = MWDataManager::shareInstance()->allAgeID();
    req->uLastID = static_cast<uint32_t>(radioID_); // the same bits on the wire
    req->uCount = kRadioListenPage;
    req->ePic = 0;
    return req;
}

void MWRadioListenPersonsAction::start() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (service()) return;
    sendService(std::make_shared<MWRadioListenPersonsService>(radioID_));
}

void MWRadioListenPersonsAction::receiveData(const MWServiceResponse& response) {
    STORYAPP_DCHECK_MAIN_THREAD();
    // Holds the action until the method ends, even if its owner lets go of it during the report.
    auto keep = shared_from_this();
    releaseService();
    if (onError(response)) return;
    // A successful reply without a number is reported as a count of 0, not as an error.
    reportData(MWActionData(std::make_shared<int64_t>(response.number.value_or(0))));
}
