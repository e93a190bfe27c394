#include "app/player/MWStreamingRadioController.h"

#include "platform/core/NotificationCenter.h"

void MWStreamingRadioController::setRadioPlayState(int state) {
    if (state == playState_) {
        return;
    }
    playState_ = state;
    core::NotificationCenter::defaultCenter().post(kMWRadioPlayStateNotification);
}

void MWStreamingRadioController::setChannel(int type, std::shared_ptr<MWColumnInfo> column,
                                            std::shared_ptr<MWAStory> story) {
    type_ = type;
    currentColumn_ = std::move(column);
    currentStory_ = std::move(story);
    core::NotificationCenter::defaultCenter().post(kMWRadioPlaylistChangedNotification);
}

void MWStreamingRadioController::playButtonAction() {
    setRadioPlayState(isPlaying() ? RadioStopped : RadioLoading);
}

namespace {
std::shared_ptr<MWRadioManager>& radioInstance() {
    static std::shared_ptr<MWRadioManager> manager;
    return manager;
}
} // namespace

std::shared_ptr<MWRadioManager> MWRadioManager::shareInstance() {
    auto& m = radioInstance();
    if (!m) {
        m = std::make_shared<MWRadioManager>();
    }
    return m;
}

void MWRadioManager::destroyInstance() {
    radioInstance().reset();
}

std::shared_ptr<MWStreamingRadioController> MWRadioManager::streamingRadioController() {
    if (!controller_) {
        controller_ = std::make_shared<MWStreamingRadioController>();
    }
    return controller_;
}
