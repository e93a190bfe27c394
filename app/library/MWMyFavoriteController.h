#pragma once
// MWMyFavoriteController: the library screen of the favourite stories. So far only its type exists: the
// list pop-up menu tells the screen that hosts a list by it. Main thread only.
#include "app/shell/base/MWBaseViewController.h"

class MWMyFavoriteController : public MWBaseViewController {
public:
    MWMyFavoriteController() = default;
};
