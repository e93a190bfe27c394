#include "app/recording/MWRecordPlayerAction.h"

void MWRecordPlayerAction::pauseStory() {
    if (state_ == StatePlaying || state_ == StateLoading) {
        state_ = StateStopped;
    }
}

void MWRecordPlayerAction::stopStory() {
    state_ = StateStopped;
}
