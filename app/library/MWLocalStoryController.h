#pragma once
// MWLocalStoryController: the library screen of the stories and videos kept on the device. So far only its
// type exists: the list pop-up menu tells the screen that hosts a list by it. Main thread only.
#include "app/shell/base/MWBaseViewController.h"

class MWLocalStoryController : public MWBaseViewController {
public:
    MWLocalStoryController() = default;
};
