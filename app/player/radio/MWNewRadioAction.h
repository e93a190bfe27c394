#pragma once
// MWNewRadioAction: a story-list radio being played. It fetches the radio's stories and plays them in
// random order on a story player of its own (flag 4, play mode 2, registered with the player facade).
//
//     radio_ = std::make_shared<MWNewRadioAction>(radioID, weakSelf);   // state 2 at once, fetching
//     ...  onAction(radio, changedState) / onAction(radio, changedStory) arrive on the delegate
//     radio_->playPause();
//     radio_->cancel();                                                // before dropping it
//
// The one rule: the action reacts only to the notices of its own player. Every non-shared story player posts
// the same "Other" notices (the course players too), so a notice whose player is not radioPlayer() is
// ignored; otherwise another player's story end would skip the radio on.
//
// A failed stories request is sent again 1 second later (core::Clock), without limit, until the stories
// arrive or the action is cancelled.
//
// Threads: main thread only. Create with std::make_shared (the constructor's work that needs the shared
// pointer runs in create()); the delegate is not retained.
#include <cstdint>
#include <memory>
#include <vector>

#include "app/protocol/transport/MWBaseAction.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Timer.h"

class MWAStory;
class MWNewRadioAction;
class MWStoryPlayerAction;
class MWGetRadioStorysAction;

// Both optional.
class MWNewRadioActionDelegate {
public:
    virtual ~MWNewRadioActionDelegate() = default;
    virtual void onAction(const std::shared_ptr<MWNewRadioAction>& action, int32_t changedState) {
        (void)action;
        (void)changedState;
    }
    virtual void onAction(const std::shared_ptr<MWNewRadioAction>& action,
                          const std::shared_ptr<MWAStory>& changedStory) {
        (void)action;
        (void)changedStory;
    }
};

class MWNewRadioAction : public MWBaseActionDelegate, public std::enable_shared_from_this<MWNewRadioAction> {
public:
    // How many stories the radio asks for, and the wait before a failed request is sent again (seconds).
    static constexpr int32_t kStoryCount = 50;
    static constexpr double kRetryDelay = 1.0;

    // Makes the player, registers it, pauses every story player, observes the players' notices, reports
    // state 2 to the delegate and starts the stories request.
    static std::shared_ptr<MWNewRadioAction> create(int32_t radioID,
                                                    std::weak_ptr<MWNewRadioActionDelegate> delegate);
    ~MWNewRadioAction() override;

    // 0 stopped, 1 playing, 2 loading, 3 paused.
    int32_t state() const { return state_; }
    int32_t radioID() const { return radioID_; }
    std::weak_ptr<MWNewRadioActionDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<MWNewRadioActionDelegate> d) { delegate_ = std::move(d); }
    const std::shared_ptr<MWStoryPlayerAction>& radioPlayer() const { return radioPlayer_; }
    const std::shared_ptr<MWGetRadioStorysAction>& getListAction() const { return getListAction_; }
    const std::vector<std::shared_ptr<MWAStory>>& stories() const { return stories_; }
    // The player's current story, or null.
    std::shared_ptr<MWAStory> currentStory() const;

    // Nothing while the stories are fetched; otherwise the player's play/pause.
    void playPause();
    // Stops observing and retrying, unregisters and cancels the player, drops the request. Idempotent.
    void cancel();

    // The stories request answers here.
    void onAction(const std::shared_ptr<MWBaseAction>& action, const MWActionData& data) override;
    void onAction(const std::shared_ptr<MWBaseAction>& action, const core::Error& error) override;

    struct Token {
    private:
        Token() = default;
        friend class MWNewRadioAction;
    };
    MWNewRadioAction(Token, int32_t radioID, std::weak_ptr<MWNewRadioActionDelegate> delegate);

private:
    void startListAction();
    bool isOwnPlayer(const core::Notification& notification) const;
    void playerStateChanged(const core::Notification& notification);
    void playerStartedStory(const core::Notification& notification);
    void playerReachedEnd(const core::Notification& notification);

    int32_t state_ = 0;
    int32_t radioID_;
    std::weak_ptr<MWNewRadioActionDelegate> delegate_;
    std::shared_ptr<MWStoryPlayerAction> radioPlayer_;
    std::shared_ptr<MWGetRadioStorysAction> getListAction_;
    std::vector<std::shared_ptr<MWAStory>> stories_;
    std::vector<core::ObserverToken> observations_;
    core::Timer retryTimer_;
};
