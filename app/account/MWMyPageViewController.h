#pragma once
// MWMyPageViewController: the root screen of the personal ("My") tab. It shows the tab-button face of the
// root tab bar. Thread contract: main thread only.
#include "app/shell/base/MWBaseViewController.h"

class MWMyPageViewController : public MWBaseViewController {
public:
    MWMyPageViewController();
};
