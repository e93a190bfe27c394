#pragma once
// MWCustomDetailController: the library screen of the stories of one user list. So far only its type exists:
// the list pop-up menu tells the screen that hosts a list by it. Main thread only.
#include "app/shell/base/MWBaseViewController.h"

class MWCustomDetailController : public MWBaseViewController {
public:
    MWCustomDetailController() = default;
};
