#include "app/player/MWPlayerHelper.h"

#include "app/player/MWStoryPlayerAction.h"

bool MWPlayerHelper::isCurrentPlaying() {
    auto player = MWStoryPlayerAction::sharedPlayer();
    return player && player->state() == 1;
}
