#pragma once
// MWGiftEggsCounter: counts the stories the players play for the gift-eggs campaign and announces a granted
// draw to the screens. Every play that passes half of its story
// ("MWPlayerOneStoryPlayedProgressOver50PercentNotification", from any player) goes to
// MWGiftEggsAction::oneStoryHasPlayed; when that asks the campaign address, the counter keeps the action
// until it answers. A granted draw ("0" or "1") counts one offer made ("done_times" + 1 in
// "giftEggs.plist") and is posted as "gift_eggs_show_notification" with the answer ({"gift_eggs_return",
// "run_url"}) as user information; the older list screen on top of the older tab bar offers it. A refusal
// or a failure offers nothing. While a request runs, further plays are not counted (its answer resets the
// count anyway).
//
//   MWGiftEggsCounter::install();   // MWAppWiring::installAll(), once at launch
//
// Thread contract: main thread only. Ownership: one instance in a shared slot; it observes the players for
// as long as it lives, and a dropped instance cancels its request.
#include <memory>

#include "app/protocol/transport/MWBaseAction.h"
#include "platform/core/NotificationCenter.h"

class MWGiftEggsAction;

inline constexpr const char* kGiftEggsShowNotification = "gift_eggs_show_notification";

class MWGiftEggsCounter : public MWBaseActionDelegate,
                          public std::enable_shared_from_this<MWGiftEggsCounter> {
public:
    // Makes the instance (and with it the observation of the players) unless there is one.
    static void install();
    static std::shared_ptr<MWGiftEggsCounter> sharedInstance();
    static void destroyInstance();
    // A counter observing the players (the slot's maker).
    static std::shared_ptr<MWGiftEggsCounter> create();

    MWGiftEggsCounter() = default;
    ~MWGiftEggsCounter() override;

    // One story played.
    void oneStoryHasPlayed();
    // Drops a running request unanswered.
    void cancel();

    void onAction(const std::shared_ptr<MWBaseAction>& action, const MWActionData& data) override;
    void onAction(const std::shared_ptr<MWBaseAction>& action, const core::Error& error) override;

private:
    std::shared_ptr<MWGiftEggsAction> action_;
    core::ObserverToken playedObserver_;
};
