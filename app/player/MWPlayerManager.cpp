#include "app/player/MWPlayerManager.h"

#include "app/companion/MWRiddlePlayerController.h"
#include "app/contest/MWNewGoodSoundPlayView.h"
#include "app/foundation/CDRecord.h"
#include "app/foundation/MWAStory.h"
#include "app/recording/MWNewRecordLocalPlayView.h"
#include "platform/core/SharedSlot.h"
#include "platform/core/ThreadChecker.h"
#include "platform/ui/NavigationController.h"

namespace {

// Never destroyed, so a late reader on another thread never meets a destroyed slot. The pages' destructors
// may reach back for the registry when it is dropped (outside the slot's lock).
core::SharedSlot<MWPlayerManager>& playerManagerSlot() {
    static auto* slot = new core::SharedSlot<MWPlayerManager>();
    return *slot;
}

bool stackContains(const ui::NavigationController& nav, const std::shared_ptr<ui::ViewController>& page) {
    for (const auto& c : nav.viewControllers()) {
        if (c == page) {
            return true;
        }
    }
    return false;
}

} // namespace

MWPlayerManager::MWPlayerManager() {
    logoutObserver_ = core::NotificationCenter::defaultCenter().addObserver(
        kMWAccountWillLogoutNotification, [](const core::Notification& n) { MWPlayerManager::logout(n); });
}

MWPlayerManager::~MWPlayerManager() = default;

std::shared_ptr<MWPlayerManager> MWPlayerManager::sharedInstance() {
    return playerManagerSlot().get();
}

void MWPlayerManager::destroySharedInstance() {
    playerManagerSlot().reset();
}

void MWPlayerManager::logout(const core::Notification&) {
    sharedInstance()->stopNetRecord();
}

// ---- Taking a page ----

std::shared_ptr<MWRiddlePlayerController> MWPlayerManager::riddlePlayer() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (!riddlePlayer_) {
        riddlePlayer_ = std::make_shared<MWRiddlePlayerController>();
    }
    if (goodSoundPlayer_) {
        goodSoundPlayer_->stopStory();
    }
    if (newRecordPlayer_) {
        newRecordPlayer_->stopStory();
    }
    setControler_play_mode(PlayModeRiddle);
    return riddlePlayer_;
}

std::shared_ptr<MWNewGoodSoundPlayView> MWPlayerManager::goodSoundPlayer() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (riddlePlayer_) {
        riddlePlayer_->stopStory();
    }
    if (!goodSoundPlayer_) {
        goodSoundPlayer_ = std::make_shared<MWNewGoodSoundPlayView>();
    }
    if (newRecordPlayer_) {
        newRecordPlayer_->stopStory();
    }
    setControler_play_mode(PlayModeContestEntry);
    return goodSoundPlayer_;
}

std::shared_ptr<MWNewRecordLocalPlayView> MWPlayerManager::newRecordPlayer() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (riddlePlayer_) {
        riddlePlayer_->stopStory();
    }
    if (!newRecordPlayer_) {
        newRecordPlayer_ = std::make_shared<MWNewRecordLocalPlayView>();
    }
    if (goodSoundPlayer_) {
        goodSoundPlayer_->stopStory();
    }
    setControler_play_mode(PlayModeRecord);
    return newRecordPlayer_;
}

void MWPlayerManager::setRiddlePlayer(std::shared_ptr<MWRiddlePlayerController> page) {
    STORYAPP_DCHECK_MAIN_THREAD();
    riddlePlayer_ = std::move(page);
}

void MWPlayerManager::setGoodSoundPlayer(std::shared_ptr<MWNewGoodSoundPlayView> page) {
    STORYAPP_DCHECK_MAIN_THREAD();
    goodSoundPlayer_ = std::move(page);
}

void MWPlayerManager::setNewRecordPlayer(std::shared_ptr<MWNewRecordLocalPlayView> page) {
    STORYAPP_DCHECK_MAIN_THREAD();
    newRecordPlayer_ = std::move(page);
}

// ---- Pause and resume ----

bool MWPlayerManager::pauseBtPlayer() {
    STORYAPP_DCHECK_MAIN_THREAD();
    switch (controler_play_mode()) {
    case PlayModeRiddle: {
        bool result = true;
        if (riddlePlayer_ && riddlePlayer_->isPlaying()) {
            riddlePlayer_->pauseStory();
            result = false;
        }
        if (goodSoundPlayer_) {
            goodSoundPlayer_->pauseStory();
        }
        return result;
    }
    case PlayModeContestEntry:
        if (goodSoundPlayer_) {
            goodSoundPlayer_->pauseStory();
        }
        return true;
    case PlayModeRecord:
        if (newRecordPlayer_) {
            newRecordPlayer_->pauseStory();
        }
        return true;
    default:
        return true;
    }
}

void MWPlayerManager::startBtPlayer() {
    STORYAPP_DCHECK_MAIN_THREAD();
    switch (controler_play_mode()) {
    case PlayModeRecord:
        if (newRecordPlayer_) {
            newRecordPlayer_->resumeStory();
        }
        break;
    case PlayModeContestEntry:
        if (goodSoundPlayer_) {
            goodSoundPlayer_->resumeStory();
        }
        break;
    case PlayModeRiddle:
        riddlePlayer()->resumeStory();
        break;
    default:
        break;
    }
}

// ---- Opening the active page ----

void MWPlayerManager::enterPlayingViewButtonPressed(const std::shared_ptr<ui::NavigationController>& nav) {
    STORYAPP_DCHECK_MAIN_THREAD();
    switch (controler_play_mode()) {
    case PlayModeRecord: {
        // The mode is only set by taking the page, so the page exists; a mode set by hand without one has
        // nothing to show.
        if (!newRecordPlayer_) {
            return;
        }
        newRecordPlayer_->setBIsBackToCurrentPlayingLayer(true);
        if (!nav || stackContains(*nav, newRecordPlayer_) ||
            std::dynamic_pointer_cast<MWNewRecordLocalPlayView>(nav->topViewController())) {
            return;
        }
        nav->pushViewController(newRecordPlayer_, true);
        break;
    }
    case PlayModeContestEntry:
        if (!goodSoundPlayer_) {
            return;
        }
        goodSoundPlayer_->setBIsBackToCurrentPlayingLayer(true);
        goodSoundPlayer_->setPlayingViewType(0);
        if (!nav) {
            return;
        }
        if (stackContains(*nav, goodSoundPlayer_)) {
            nav->popToViewController(goodSoundPlayer_, true);
        } else {
            nav->pushViewController(goodSoundPlayer_, true);
        }
        break;
    case PlayModeRiddle:
        if (!riddlePlayer_) {
            return;
        }
        riddlePlayer_->setBIsBackToCurrentPlayingLayer(true);
        if (nav && !stackContains(*nav, riddlePlayer_)) {
            nav->pushViewController(riddlePlayer_, true);
        }
        break;
    default:
        break;
    }
}

std::shared_ptr<ui::ViewController> MWPlayerManager::playingController() {
    STORYAPP_DCHECK_MAIN_THREAD();
    switch (controler_play_mode()) {
    case PlayModeRecord:
        if (newRecordPlayer_) {
            newRecordPlayer_->setBIsBackToCurrentPlayingLayer(true);
        }
        return newRecordPlayer_;
    case PlayModeContestEntry:
        if (goodSoundPlayer_) {
            goodSoundPlayer_->setBIsBackToCurrentPlayingLayer(true);
            goodSoundPlayer_->setPlayingViewType(0);
            goodSoundPlayer_->setIsGoogSoundHomePage(true);
        }
        return goodSoundPlayer_;
    case PlayModeRiddle:
        if (riddlePlayer_) {
            riddlePlayer_->setBIsBackToCurrentPlayingLayer(true);
        }
        return riddlePlayer_;
    default:
        return nullptr;
    }
}

void MWPlayerManager::showTabView(bool show) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (const auto& shower = tabBarShower()) {
        shower(show);
    }
}

std::function<void(bool show)>& MWPlayerManager::tabBarShower() {
    // Set once at launch and kept for the whole run.
    static auto* shower = new std::function<void(bool show)>();
    return *shower;
}

// ---- Plain fields ----

int32_t MWPlayerManager::controler_play_mode() const {
    std::lock_guard lock(mutex_);
    return playMode_;
}

void MWPlayerManager::setControler_play_mode(int32_t mode) {
    std::lock_guard lock(mutex_);
    playMode_ = mode;
}

std::optional<std::string> MWPlayerManager::playingStoryId() const {
    std::lock_guard lock(mutex_);
    return playingStoryId_;
}

void MWPlayerManager::setPlayingStoryId(std::optional<std::string> id) {
    std::lock_guard lock(mutex_);
    playingStoryId_ = std::move(id);
}

std::optional<std::string> MWPlayerManager::playingRecordId() const {
    std::lock_guard lock(mutex_);
    return playingRecordId_;
}

void MWPlayerManager::setPlayingRecordId(std::optional<std::string> id) {
    std::lock_guard lock(mutex_);
    playingRecordId_ = std::move(id);
}
