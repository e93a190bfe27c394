#include "app/catalogue/MWGetAgesAction.h"

#include "app/catalogue/MWTab2CommonMethods.h"
#include "app/foundation/MWDataManager.h"
#include "app/foundation/MWUserDefaults.h"
#include "app/protocol/MWNetImageView.h"
#include "app/protocol/wire/LibraryStructures.h"
#include "app/protocol/wire/StoryServantCommon.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/SharedSlot.h"
#include "platform/core/ThreadChecker.h"

namespace {

// The process-wide action, touched on the main thread only. Its own delegate: it is told to forget that
// before it is cancelled.
core::SharedSlot<MWGetAgesAction>& getAgesSlot() {
    static auto* slot =
        new core::SharedSlot<MWGetAgesAction>({.make =
                                                   [] {
                                                       auto action = std::make_shared<MWGetAgesAction>();
                                                       action->setActionDelegate(action);
                                                       return action;
                                                   },
                                               .retire =
                                                   [](const std::shared_ptr<MWGetAgesAction>& action) {
                                                       action->setActionDelegate({});
                                                       action->cancel();
                                                   }});
    return *slot;
}

void postAgeFinished(const std::optional<core::Error>& error) {
    auto& center = core::NotificationCenter::defaultCenter();
    if (!error) {
        center.post(kGetAgeFinishNotification);
        return;
    }
    core::Json info{
        {"kError", {{"domain", error->domain}, {"code", error->code}, {"message", error->message}}}};
    center.post(kGetAgeFinishNotification, {}, std::move(info), *error);
}

} // namespace

std::shared_ptr<JceObject> MWGetAgesService::getJceObj() {
    auto comm = std::make_shared<SComm>();
    comm->uLC = kStoryClientCode;
    // The device id is a 32-bit number on the wire; the settings hold what the statistics servant gave.
    comm->uDevice = static_cast<uint32_t>(MWUserDefaults::integerForKey("gwretstat"));
    auto stored = MWTab2CommonMethods::getAgePlanDic();
    comm->uStamp = stored ? stored->stamp : 0;
    comm->ePic = 0;
    return comm;
}

std::shared_ptr<MWGetAgesAction> MWGetAgesAction::instance() {
    STORYAPP_DCHECK_MAIN_THREAD();
    return getAgesSlot().get();
}

bool MWGetAgesAction::actionIsActive() {
    return getAgesSlot().hasInstance();
}

void MWGetAgesAction::destroyInstance() {
    STORYAPP_DCHECK_MAIN_THREAD();
    getAgesSlot().reset();
}

MWGetAgesAction::~MWGetAgesAction() = default;

MWAgePlans MWGetAgesAction::cachedPlans() {
    MWAgePlans plans;
    for (const auto& value : MWDataManager::shareInstance()->agePlans()) {
        if (auto plan = value.as<MWAgeObject>()) plans.push_back(std::move(plan));
    }
    return plans;
}

void MWGetAgesAction::updataWitharr(const MWAgePlans& plans) {
    const uint32_t current = MWDataManager::shareInstance()->getCurrentAgeID();
    for (const auto& plan : plans) {
        if (plan) plan->isSelected = plan->ageID == current;
    }
}

void MWGetAgesAction::start() {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto keep = shared_from_this();
    if (!MWDataManager::shareInstance()->agePlans().empty()) {
        if (!actionDelegate().expired()) {
            auto plans = std::make_shared<MWAgePlans>(cachedPlans());
            updataWitharr(*plans);
            reportData(MWActionData(plans));
        }
        return;
    }
    if (service()) {
        return; // one request at a time
    }
    sendService(std::make_shared<MWGetAgesService>());
}

void MWGetAgesAction::receiveData(const MWServiceResponse& response) {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto keep = shared_from_this();
    releaseService();
    if (auto error = onError(response)) {
        postAgeFinished(error);
        finish();
        return;
    }
    auto reply = response.dataAs<SGetAgePlansResp>();
    auto stored = MWTab2CommonMethods::getAgePlanDic();
    const uint32_t storedStamp = stored ? stored->stamp : 0;
    if (reply && reply->uStamp != 0 && reply->uStamp == storedStamp) {
        finish(); // unchanged: the file and the in-memory list stay as they are
        return;
    }
    if (!reply || !reply->vecAgePlans || reply->vecAgePlans->empty()) {
        postAgeFinished(core::Error{kAgePlanErrorDomain, 1, "no age plans"});
        finish();
        return;
    }

    auto manager = MWDataManager::shareInstance();
    const uint32_t current = manager->getCurrentAgeID();
    MWAgePlans plans;
    MWCacheArray cached;
    for (const SAgePlan& source : *reply->vecAgePlans) {
        auto plan = std::make_shared<MWAgeObject>();
        plan->ageID = source.uID;
        plan->isSelected = source.uID == current;
        plan->ageName = source.strName;
        if (source.sLogo) {
            plan->iconURL = MWImagePiexHelper::picURLWithType(1, source.sLogo->strUrl);
            plan->picVersion = source.sLogo->uVer;
        }
        plan->beginAge = source.uAgeBegin;
        plan->endAge = source.uAgeEnd;
        cached.push_back(MWCacheValue(plan));
        plans.push_back(std::move(plan));
    }
    manager->setAgePlans(std::move(cached));
    MWTab2CommonMethods::saveAgePlan(MWAgePlanDic{plans, reply->uStamp});
    postAgeFinished(std::nullopt);
    finish();
}

void MWGetAgesAction::onAction(const std::shared_ptr<MWBaseAction>& action, const core::Error&) {
    if (action && action == getAgesSlot().peek()) destroyInstance();
}

void MWGetAgesAction::onAction(const std::shared_ptr<MWBaseAction>& action, const MWActionData&) {
    if (action && action == getAgesSlot().peek()) destroyInstance();
}

void MWGetAgesAction::finish() {
    if (getAgesSlot().peek().get() == this) destroyInstance();
}
