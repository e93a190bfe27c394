#include "app/recording/MWNewRecordBaseController.h"

MWNewRecordBaseController::MWNewRecordBaseController()
    : playAction_(std::make_shared<MWRecordPlayerAction>()) {}

void MWNewRecordBaseController::viewDidLoad() {
    MWListViewController::viewDidLoad();
    setActionState(StateOwnList);
}

bool MWNewRecordBaseController::isPlaying() const {
    const int32_t s = playAction_->state();
    return s == MWRecordPlayerAction::StatePlaying || s == MWRecordPlayerAction::StateLoading;
}

void MWNewRecordBaseController::stopStory() {
    playAction_->stopStory();
}

void MWNewRecordBaseController::pauseStory() {
    playAction_->pauseStory();
}

void MWNewRecordBaseController::resumeStory() {
    playAction_->resumeStory();
}
