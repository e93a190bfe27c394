#pragma once
// MWStoryHistoryController: the library screen of the play history (stories and videos recently played). So
// far only its type exists: the list pop-up menu tells the screen that hosts a list by it. Main thread only.
#include "app/shell/base/MWBaseViewController.h"

class MWStoryHistoryController : public MWBaseViewController {
public:
    MWStoryHistoryController() = default;
};
