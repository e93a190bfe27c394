#pragma once
// MWNewGoodSoundPlayView: the page that plays an online recording or a contest entry. The player registry
// (MWPlayerManager) creates one and reuses it; the player facade reads its record player (playAction).
// This is the least those callers need of it (the record page operations of MWNewRecordBaseController).
// Thread contract: main thread only.
#include "app/recording/MWNewRecordBaseController.h"

class MWNewGoodSoundPlayView : public MWNewRecordBaseController {
public:
    MWNewGoodSoundPlayView() = default;
};
