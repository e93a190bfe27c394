#pragma once
// MWNewRecordLocalPlayView: the page that plays one of the user's local recordings. The player registry
// (MWPlayerManager) creates one and reuses it; this is the least the registry needs of it (the record
// page operations of MWNewRecordBaseController). Thread contract: main thread only.
#include "app/recording/MWNewRecordBaseController.h"

class MWNewRecordLocalPlayView : public MWNewRecordBaseController {
public:
    MWNewRecordLocalPlayView() = default;
};
