/*
 * Plays one radio's stories on a player of its own: create() wires up the player and its
 * observers, a list request supplies the stories, and the player's notices then drive the reports
 * to the delegate and the move to the next story. A non-null getListAction_ marks the radio as
 * fetching; meanwhile state notices and playPause() are ignored, and a failure leaves it set for
 * the retry. The arriving list clears it and, unless empty, starts playback at a random index.
 * cancel() takes this apart again, and the destructor runs it too.
 */
#include "app/player/radio/MWNewRadioAction.h"

#include "app/foundation/MWAStory.h"
#include "app/player/MWPlayerHelper.h"
#include "app/player/MWStoryPlayerAction.h"
#include "app/player/radio/MWGetRadioStorysAction.h"
#include "platform/core/Random.h"
#include "platform/core/ThreadChecker.h"

namespace {
// The radio instance of the story player: its listening time counts as radio listening time.
constexpr int32_t kStoryRadioRadioPlayerFlag = 4;
constexpr int32_t kStoryRadioRandomPlayMode = 2;
constexpr int32_t kStoryRadioStateStopped = 0;
constexpr int32_t kStoryRadioStateLoading = 2;
} // namespace

MWNewRadioAction::MWNewRadioAction(Token, int32_t radioID, std::weak_ptr<MWNewRadioActionDelegate> delegate)
    : radioID_(radioID), delegate_(std::move(delegate)) {}

std::shared_ptr<MWNewRadioAction> MWNewRadioAction::create(int32_t radioID,
                                                           std::weak_ptr<MWNewRadioActionDelegate> delegate) {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto action = std::make_shared<MWNewRadioAction>(Token{}, radioID, std::move(delegate));
    action->state_ = kStoryRadioStateStopped;

    auto player = MWStoryPlayerAction::create();
    player->setFlag(kStoryRadioRadioPlayerFlag);
    player->setShouldSaveCacheWhenPlaying(true);
    player->setMode(kStoryRadioRandomPlayMode);
    action->radioPlayer_ = player;
    MWPlayerHelper::setRadioPlayer(player);
    MWPlayerHelper::pause();

    // The closures hold the action weakly: it owns the observer tokens, so a strong capture would
    // let its own observers keep it alive and the destructor's cancel() would not run.
    std::weak_ptr<MWNewRadioAction> weak = action;
    auto& center = core::NotificationCenter::defaultCenter();
    auto on = [weak](void (MWNewRadioAction::*method)(const core::Notification&)) {
        return [weak, method](const core::Notification& n) {
            if (auto self = weak.lock()) ((*self).*method)(n);
        };
    };
    action->observations_.push_back(center.addObserver(kMWOtherPlayerStateChangedNotification,
                                                       on(&MWNewRadioAction::playerStateChanged)));
    action->observations_.push_back(center.addObserver(kMWOtherPlayerStartPlayingOneStoryNotification,
                                                       on(&MWNewRadioAction::playerStartedStory)));
    action->observations_.push_back(
        center.addObserver(kMWOtherPlayingEOFNotification, on(&MWNewRadioAction::playerReachedEnd)));

    action->state_ = kStoryRadioStateLoading;
    // create() has not returned yet, so the delegate has to use the action it is handed here, not
    // a member its owner fills from the return value.
    if (auto d = action->delegate_.lock()) d->onAction(action, kStoryRadioStateLoading);
    action->startListAction();
    return action;
}

MWNewRadioAction::~MWNewRadioAction() {
    cancel();
}

std::shared_ptr<MWAStory> MWNewRadioAction::currentStory() const {
    return radioPlayer_ ? radioPlayer_->currentStory() : nullptr;
}

void MWNewRadioAction::startListAction() {
    auto list = std::make_shared<MWGetRadioStorysAction>(radioID_, kStoryCount, 0);
    list->setActionDelegate(weak_from_this());
    // Set before start(), because onAction() drops an answer whose sender is not getListAction_,
    // even one delivered inside start().
    getListAction_ = list;
    list->start();
}

void MWNewRadioAction::onAction(const std::shared_ptr<MWBaseAction>& action, const MWActionData& data) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (!action || action != getListAction_) return;
    // The request is let go before setPlaylist(): playerStateChanged() ignores notices while
    // getListAction_ is set and would lose a state change posted during that call.
    getListAction_->setActionDelegate({});
    getListAction_.reset();
    auto list = data.as<MWGetRadioStorysAction::Stories>();
    if (!list || !radioPlayer_) return; // not a list: the radio stays loading
    stories_ = *list;
    // The draw is made unsigned before the modulo, so the index lies in 0 to n - 1: with 50
    // stories, a draw of 137 starts at 37.
    const auto n = static_cast<uint32_t>(stories_.size());
    // An empty list is handed over as it is and nothing starts (no index to draw: no modulo by zero).
    const uint32_t index = n == 0 ? 0 : static_cast<uint32_t>(core::Random::shared()->next()) % n;
    radioPlayer_->setPlaylist(stories_, index, n != 0);
}

void MWNewRadioAction::onAction(const std::shared_ptr<MWBaseAction>& action, const core::Error& error) {
    STORYAPP_DCHECK_MAIN_THREAD();
    (void)error;
    // The failed request stays in getListAction_, so the radio still counts as fetching, the
    // delegate hears nothing and the same object is started again.
    if (!action || action != getListAction_) return;
    std::weak_ptr<MWNewRadioAction> weak = weak_from_this();
    retryTimer_.start(kRetryDelay, false, [weak] {
        auto self = weak.lock();
        if (!self || !self->getListAction_) return;
        self->getListAction_->start();
    });
}

bool MWNewRadioAction::isOwnPlayer(const core::Notification& notification) const {
    auto poster = notification.userObjectAs<std::shared_ptr<MWStoryPlayerAction>>();
    return radioPlayer_ && poster && *poster == radioPlayer_;
}

void MWNewRadioAction::playerStateChanged(const core::Notification& notification) {
    if (getListAction_ || !isOwnPlayer(notification)) return;
    const int32_t state = radioPlayer_->state();
    // Only a change is reported. When the list arrives state_ is still 2, so the player's own
    // loading state brings no second report.
    if (state == state_) return;
    state_ = state;
    if (auto d = delegate_.lock()) d->onAction(shared_from_this(), state_);
}

void MWNewRadioAction::playerStartedStory(const core::Notification& notification) {
    if (!isOwnPlayer(notification)) return;
    if (auto d = delegate_.lock()) d->onAction(shared_from_this(), currentStory());
}

void MWNewRadioAction::playerReachedEnd(const core::Notification& notification) {
    if (!isOwnPlayer(notification)) return;
    // The local copy keeps the player valid for play() even if radioPlayer_ is reset while next()
    // runs.
    auto player = radioPlayer_;
    player->next();
    player->play();
}

void MWNewRadioAction::playPause() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (getListAction_ || !radioPlayer_) return;
    radioPlayer_->playPause();
}

void MWNewRadioAction::cancel() {
    // Observers go first, so notices posted while the player is being cancelled no longer come
    // back here. state_ and stories_ keep their last values.
    observations_.clear();
    retryTimer_.invalidate();
    if (radioPlayer_) {
        // Unregister only our own player: a newer radio may have registered its player meanwhile.
        if (MWPlayerHelper::shared()->radioPlayer() == radioPlayer_) MWPlayerHelper::setRadioPlayer(nullptr);
    }
    if (getListAction_) {
        getListAction_->setActionDelegate({});
        getListAction_->cancel();
        getListAction_.reset();
    }
    if (radioPlayer_) {
        radioPlayer_->cancel();
        radioPlayer_.reset();
    }
}
