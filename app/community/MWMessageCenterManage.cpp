#include "app/community/MWMessageCenterManage.h"

#include "app/account/MWAccountCommonMethod.h"
#include "app/account/MWAccountNotifications.h"
#include "app/community/messages/MWMessageCenterData.h"
#include "app/community/messages/MWMessageCenterFootAction.h"
#include "app/foundation/MWUserDefaults.h"
#include "app/statistics/MWRozAdazServantHelper.h"
#include "platform/core/SharedSlot.h"
#include "platform/core/ThreadChecker.h"

core::SharedSlot<MWMessageCenterManage>& MWMessageCenterManage::slot() {
    static auto* slot = new core::SharedSlot<MWMessageCenterManage>({.make = [] {
        auto poller = std::make_shared<MWMessageCenterManage>();
        poller->observeAccount();
        return poller;
    }});
    return *slot;
}

std::shared_ptr<MWMessageCenterManage> MWMessageCenterManage::initMessageManage() {
    STORYAPP_DCHECK_MAIN_THREAD();
    return slot().get();
}

void MWMessageCenterManage::destroyInstance() {
    STORYAPP_DCHECK_MAIN_THREAD();
    slot().reset();
}

MWMessageCenterManage::~MWMessageCenterManage() {
    cleanMessageAction();
    stopRefreshTimer();
}

void MWMessageCenterManage::observeAccount() {
    std::weak_ptr<MWMessageCenterManage> weak = weak_from_this();
    auto& center = core::NotificationCenter::defaultCenter();
    loginToken_ = center.addObserver(kMWAccountLoginNotification, [weak](const core::Notification&) {
        if (auto self = weak.lock()) self->start();
    });
    logoutToken_ = center.addObserver(kMWAccountLogoutNotification, [weak](const core::Notification&) {
        if (auto self = weak.lock()) self->stopRefreshTimer();
    });
}

void MWMessageCenterManage::start() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (!MWAccountCommonMethod::isLogin()) {
        return;
    }
    startRefreshTimer();
}

void MWMessageCenterManage::stop() {
    STORYAPP_DCHECK_MAIN_THREAD();
    cleanMessageAction();
    stopRefreshTimer();
}

void MWMessageCenterManage::startRefreshTimer() {
    if (refreshTimer_.isValid()) {
        return;
    }
    const auto interval = static_cast<double>(MWUserDefaults::messageCenterInterval());
    std::weak_ptr<MWMessageCenterManage> weak = weak_from_this();
    refreshTimer_.start(interval, true, [weak] {
        if (auto self = weak.lock()) self->getCenterMessage();
    });
}

void MWMessageCenterManage::stopRefreshTimer() {
    refreshTimer_.invalidate();
}

void MWMessageCenterManage::getCenterMessage() {
    STORYAPP_DCHECK_MAIN_THREAD();
    createMessageAction();
    if (MWUserDefaults::integerForKey(MWRozAdazServantHelper::kDeviceIdKey) == 0) {
        MWRozAdazServantHelper::sendRegist();
    }
}

void MWMessageCenterManage::createMessageAction() {
    cleanMessageAction();
    auto user = MWAccountCommonMethod::tencentGarrowUser();
    if (!user) {
        return;
    }
    auto cache = MWMessageCenterData::readCache(*user);
    messageAction_ = MWMessageCenterFootAction::initWithMessageLastItem(cache.messages);
    messageAction_->setActionDelegate(weak_from_this());
    messageAction_->start(false);
}

void MWMessageCenterManage::cleanMessageAction() {
    if (messageAction_) {
        messageAction_->setActionDelegate({});
        messageAction_->cancel();
        messageAction_.reset();
    }
}

void MWMessageCenterManage::onAction(const std::shared_ptr<MWBaseAction>& action, const MWActionData& data) {
    (void)action;
    auto info = data.as<MWListInfo>();
    if (!info || info->totalPlayCount() < 1) {
        return;
    }
    auto& center = core::NotificationCenter::defaultCenter();
    center.post(kMWMessageCenterNotification, {},
                core::Json{{"newmsg", info->isNewMessage()}, {"count", info->totalPlayCount()}});
    if (MWAccountCommonMethod::isLogin()) {
        center.post(kMWShowBadgeIconNotification);
    }
}

void MWMessageCenterManage::onAction(const std::shared_ptr<MWBaseAction>& action, const core::Error& error) {
    (void)action;
    (void)error;
}
