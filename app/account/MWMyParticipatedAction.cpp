#include "app/account/MWMyParticipatedAction.h"

#include "app/account/GWSignUpManager.h"
#include "app/account/MWAccountCommonMethod.h"
#include "app/foundation/MWDictionaryActionData.h"
#include "app/protocol/transport/MWGVData.h"
#include "app/protocol/transport/MWListInfo.h"
#include "platform/core/ThreadChecker.h"

namespace {
using D = MWDictionaryActionData;
}

MWMyParticipatedAction::MWMyParticipatedAction(int32_t lastID)
    : lastID_(lastID), listInfo_(std::make_shared<MWListInfo>()) {}

void MWMyParticipatedAction::start() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (!MWAccountCommonMethod::isLogin()) {
        reportError(core::Error{kErrorDomain, -30002, "not signed in"});
        return;
    }
    listInfo_->editableResult().clear();
    if (!service()) sendService(std::make_shared<MWMyParticipatedService>(lastID_));
    needResend_ = false;
}

void MWMyParticipatedAction::receiveData(const MWServiceResponse& response) {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto keep = shared_from_this();
    resetAction();
    if (response.kError) {
        needResend_ = true;
        receiveFailed(*response.kError);
        return;
    }
    convertResponseDataToListInfo(response.reply);
    reportData(MWActionData(listInfo_));
}

void MWMyParticipatedAction::convertResponseDataToListInfo(const core::Json& reply) {
    auto domain = D::stringForKey(reply, "domain");
    const core::Json* response = D::dictionaryForKey(reply, "response");
    listInfo_->editableResult().clear();
    if (!response) return;
    if (const core::Json* items = D::arrayForKey(*response, "itemlist")) {
        for (const auto& item : *items) {
            if (!item.is_object()) break;
            listInfo_->editableResult().push_back(
                MWCacheValue(MWParticipatedData::readMyEntry(item, domain)));
        }
    }
    listInfo_->setCountInNet(static_cast<int32_t>(D::integerForKey(*response, "total")));
    listInfo_->setTotalPraiseCount(static_cast<int32_t>(D::integerForKey(*response, "totalpraise")));
    listInfo_->setTotalPlayCount(static_cast<int32_t>(D::integerForKey(*response, "totalcount")));
    listInfo_->setTotalComment(static_cast<int32_t>(D::integerForKey(*response, "total_comment")));
    listInfo_->setTotalShare(static_cast<int32_t>(D::integerForKey(*response, "total_share")));
}

void MWMyParticipatedAction::receiveFailed(const core::Error& error) {
    if (error.code == 11 || error.code == 12) {
        GWSignUpManager::logOutTencent();
        reportError(core::Error{kErrorDomain, -30001, "the login must be renewed"});
        return;
    }
    reportError(error);
}

void MWMyParticipatedAction::clearDataForRefresh() {
    lastID_ = 0;
    listInfo_->editableResult().clear();
}
