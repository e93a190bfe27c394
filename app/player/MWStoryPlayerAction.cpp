#include "app/player/MWStoryPlayerAction.h"

#include "app/foundation/MWAStory.h"
#include "platform/core/NotificationCenter.h"

namespace {
std::shared_ptr<MWStoryPlayerAction>& instance() {
    static std::shared_ptr<MWStoryPlayerAction> player;
    return player;
}
} // namespace

std::shared_ptr<MWStoryPlayerAction> MWStoryPlayerAction::sharedPlayer() {
    auto& p = instance();
    if (!p) {
        p = std::make_shared<MWStoryPlayerAction>();
    }
    return p;
}

void MWStoryPlayerAction::destroySharedPlayer() {
    instance().reset();
}

void MWStoryPlayerAction::setState(int state) {
    if (state == state_) {
        return;
    }
    state_ = state;
    core::NotificationCenter::defaultCenter().post(kMWPlayerStateChangedNotification, shared_from_this(),
                                                   nullptr, shared_from_this());
}

void MWStoryPlayerAction::setPlaylist(std::vector<std::shared_ptr<MWAStory>> playlist, size_t index) {
    playlist_ = std::move(playlist);
    index_ = playlist_.empty() ? 0 : std::min(index, playlist_.size() - 1);
    core::NotificationCenter::defaultCenter().post(kMWPlayerPlaylistIndexChangedNotification,
                                                   shared_from_this());
}

std::shared_ptr<MWAStory> MWStoryPlayerAction::currentStory() const {
    return index_ < playlist_.size() ? playlist_[index_] : nullptr;
}

void MWStoryPlayerAction::play() {
    if (currentStory()) {
        setState(StatePlaying);
    }
}

void MWStoryPlayerAction::pause() {
    if (state_ == StatePlaying || state_ == StateLoading) {
        setState(StatePaused);
    }
}

void MWStoryPlayerAction::resume() {
    if (state_ == StatePaused) {
        setState(StatePlaying);
    }
}

void MWStoryPlayerAction::stop() {
    setState(StateStopped);
}

void MWStoryPlayerAction::playNext() {
    if (playlist_.empty()) {
        return;
    }
    index_ = (index_ + 1) % playlist_.size();
    core::NotificationCenter::defaultCenter().post(kMWPlayerPlaylistIndexChangedNotification,
                                                   shared_from_this());
    play();
}

void MWStoryPlayerAction::playOrPause() {
    switch (state_) {
    case StateStopped:
        play();
        break;
    case StatePlaying:
        pause();
        break;
    case StateLoading:
        stop();
        break;
    case StatePaused:
        resume();
        break;
    default:
        break;
    }
}
