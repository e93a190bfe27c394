#include "app/player/radio/MWRadioColumnsAction.h"

#include "app/foundation/MWUserDefaults.h"
#include "app/player/radio/MWRadioColumManager.h"
#include "app/protocol/wire/RadioCourseStructures.h"
#include "app/protocol/wire/StoryServantCommon.h"

namespace {
// The whole day in one page.
constexpr uint32_t kRadioColumnPage = 99;
} // namespace

std::shared_ptr<JceObject> MWRadioColumnsService::getJceObj() {
    auto req = std::make_shared<SRadioColumnReq>();
    // The radio id travels as the unsigned field it is on the wire (same bits).
    req->uID = static_cast<uint32_t>(radioID_);
    req->sComm.uDevice = static_cast<uint32_t>(MWUserDefaults::integerForKey("gwretstat"));
    req->sComm.uStamp = 0;
    req->sComm.uLC = kStoryClientCode;
    req->sComm.uAgeplanID = MWDataManager::shareInstance()->allAgeID();
    req->sComm.uLastID = 0;
    req->sComm.uCount = kRadioColumnPage;
    req->sComm.ePic = 0;
    return req;
}

void MWRadioColumnsAction::start() {
    auto& cache = MWDataManager::shareInstance()->radioColumns();
    if (auto found = cache.find(MWDataManager::key(radioID_)); found != cache.end() && found->second) {
        reportData(found->second);
        return;
    }
    if (service()) return; // one request at a time
    sendService(std::make_shared<MWRadioColumnsService>(radioID_));
}

void MWRadioColumnsAction::receiveData(const MWServiceResponse& response) {
    auto keep = shared_from_this();
    releaseService();
    if (onError(response)) return;
    auto rsp = response.dataAs<SRadioColumnRsp>();
    if (!rsp) {
        // A success without the answer object has no server clock to trust: report it as a failure rather
        // than a schedule with a nonsense offset.
        reportError(MWServiceError(0));
        return;
    }
    auto schedule = MWRadioColumManager::instance();
    schedule->parseColumns(*rsp);
    reportData(MWActionData(schedule));
}
