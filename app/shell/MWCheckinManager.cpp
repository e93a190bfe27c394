#include "app/shell/MWCheckinManager.h"

#include "app/account/MWAccountCommonMethod.h"
#include "app/foundation/MWDictionaryActionData.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/library/MWMyStoryBadgeHelper.h"
#include "platform/core/Config.h"
#include "platform/core/Log.h"
#include "platform/core/SharedSlot.h"

namespace {
core::SharedSlot<MWCheckinManager>& checkinManagerSlot() {
    static auto* slot = new core::SharedSlot<MWCheckinManager>();
    return *slot;
}

} // namespace

std::shared_ptr<MWCheckinManager> MWCheckinManager::shareInstance() {
    return checkinManagerSlot().get();
}

void MWCheckinManager::destroyInstance() {
    checkinManagerSlot().reset();
}

int64_t MWCheckinManager::updateType() {
    return shareInstance()->updateTypeValue;
}

std::string MWCheckinManager::updateURL() {
    auto url = shareInstance()->updateUrl;
    if (url && !url->empty() && MWIsWebAddress(*url)) return *url;
    return core::Config::shared().string("url.app_store");
}

std::optional<std::string> MWCheckinService::getPostData() {
    core::Json info = {
        {"device_info", deviceInfo()}, {"Statistics", ""}, {"last_update_date", "1900-00-00 00:00:00.0"}};
    auto user = MWAccountCommonMethod::tencentGarrowUser();
    if (user && !user->empty()) {
        return MWUtilityClass::requestPacking("checkin", info, *user);
    }
    return MWUtilityClass::requestPacking("checkin", info);
}

void MWCheckinAction::start() {
    releaseService();
    sendService(std::make_shared<MWCheckinService>());
}

void MWCheckinAction::receiveData(const MWServiceResponse& response) {
    auto keep = shared_from_this();
    releaseService();
    if (onError(response)) {
        return;
    }
    saveCheckinResponseDataToManager(response.reply);
    reportData(MWActionData());
}

void MWCheckinAction::saveCheckinResponseDataToManager(const core::Json& answer) {
    using D = MWDictionaryActionData;
    auto manager = MWCheckinManager::shareInstance();
    static const core::Json kEmpty = core::Json::object();
    const core::Json* found = D::dictionaryForKey(answer, "response_info");
    const core::Json& info = found ? *found : kEmpty;
    auto arrayOrEmpty = [&info](const char* key) {
        const core::Json* a = D::arrayForKey(info, key);
        return a ? *a : core::Json::array();
    };
    manager->popularizes = arrayOrEmpty("popularize");
    manager->recommends = arrayOrEmpty("recommend");
    manager->splashs = arrayOrEmpty("splash");
    manager->updateTypeValue = D::integerForKey(info, "update_type");
    const core::Json* soft = D::dictionaryForKey(info, "recommend_url");
    manager->necessarySoftData = soft ? *soft : core::Json::object();
    if (auto msg = D::stringForKey(info, "msg")) {
        manager->updateMsg = *msg;
    }
    if (auto url = D::stringForKey(info, "url")) {
        // The address is opened as a link: only web addresses are taken; anything else keeps the last one.
        if (MWIsWebAddress(*url)) {
            manager->updateUrl = *url;
        } else {
            LOG_WARN("checkin", "update address ignored: not an http(s) address");
        }
    }
    if (manager->updateTypeValue != 0) {
        MWMyStoryBadgeHelper::showMineUpdate();
    }
}
