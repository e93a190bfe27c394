#include "app/player/MWPlayerManager.h"

std::shared_ptr<MWPlayerManager> MWPlayerManager::sharedInstance() {
    static const auto instance = std::make_shared<MWPlayerManager>();
    return instance;
}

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
