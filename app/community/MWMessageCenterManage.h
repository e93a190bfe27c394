#pragma once
// MWMessageCenterManage: the application-wide message-centre poller. While a user is signed in it runs
// one fetch of new messages (MWMessageCenterFootAction, poll mode, over the user's cached list) every
// "udkey.message_center_interval" seconds, the first one interval after the start; each reply that says
// "count" >= 1 is posted as kMWMessageCenterNotification {"newmsg": bool, "count": int} and, while still
// signed in, followed by kMWShowBadgeIconNotification.
//
//   MWMessageCenterManage::initMessageManage()->start();   // launch and every return to the foreground
//   MWMessageCenterManage::initMessageManage()->stop();    // entering the background
//
// start() is idempotent (a changed interval takes effect after a stop); a login starts the poller, a
// logout stops only its timer (a fetch under way still reports). Errors of a fetch are ignored: the next
// tick tries again. At most one timer and one fetch exist at a time.
//
// Thread contract: main thread only (the timer fires on the main run loop).
#include <memory>

#include "app/protocol/transport/MWBaseAction.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Timer.h"

class MWMessageCenterFootAction;
namespace core {
template <typename T> class SharedSlot;
} // namespace core

inline constexpr const char* kMWMessageCenterNotification = "MWMessageCenterNotification";
inline constexpr const char* kMWShowBadgeIconNotification = "MWShowBadgeIconNotification";

class MWMessageCenterManage : public MWBaseActionDelegate,
                              public std::enable_shared_from_this<MWMessageCenterManage> {
public:
    // The single poller, created on the first call.
    static std::shared_ptr<MWMessageCenterManage> initMessageManage();
    // Forgets the poller (its fetch is cancelled, its timer stopped, its observers removed).
    static void destroyInstance();

    MWMessageCenterManage() = default;
    ~MWMessageCenterManage() override;

    // Starts the timer when signed in and none runs.
    void start();
    // Cancels the fetch under way and stops the timer.
    void stop();
    bool isRunning() const { return refreshTimer_.isValid(); }
    const std::shared_ptr<MWMessageCenterFootAction>& messageAction() const { return messageAction_; }

    // The timer's tick: a new fetch, and the statistics device registration while it has no id.
    void getCenterMessage();

    void onAction(const std::shared_ptr<MWBaseAction>& action, const MWActionData& data) override;
    void onAction(const std::shared_ptr<MWBaseAction>& action, const core::Error& error) override;

private:
    static core::SharedSlot<MWMessageCenterManage>& slot();
    void observeAccount();
    void startRefreshTimer();
    void stopRefreshTimer();
    void createMessageAction();
    void cleanMessageAction();

    std::shared_ptr<MWMessageCenterFootAction> messageAction_;
    core::Timer refreshTimer_;
    core::ObserverToken loginToken_;
    core::ObserverToken logoutToken_;
};
