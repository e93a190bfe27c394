#include "app/contest/join/MWActivityAction.h"

#include "app/account/MWAccountCommonMethod.h"
#include "app/foundation/CDRecord.h"
#include "platform/core/ThreadChecker.h"

namespace {

// The signed-in user's server id as the envelope's number: 0 without a user or with an unreadable one.
int64_t activityActionUserNumber() {
    auto user = MWAccountCommonMethod::tencentGarrowUser();
    if (!user) return 0;
    try {
        return std::stoll(*user);
    } catch (...) {
        return 0;
    }
}

} // namespace

void MWActivityService::updateRequestHeader(core::Json& header) {
    header["user"] = activityActionUserNumber();
    header["openid"] = MWAccountCommonMethod::tencentOpenID().value_or("");
    header["ticket"] = MWAccountCommonMethod::tencentAccessToken().value_or("");
}

core::Json MWActivityService::postObject() {
    core::Json story{
        {"id", serviceId_}, {"share", 1}, {"author", MWAccountCommonMethod::userBabyName().value_or("")}};
    return core::Json{{"story", std::move(story)}, {"gameid", gameID_}};
}

void MWActivityAction::start() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (service()) return;
    sendService(std::make_shared<MWActivityService>(uploadServiceId_, gameID_));
}

void MWActivityAction::receiveData(const MWServiceResponse& response) {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto keep = shared_from_this();
    releaseService();
    if (onError(response)) return;
    // The reply's content carries nothing the app needs: its success is the answer.
    reportData(MWActionData());
}
