#pragma once
// MWBabyShowViewController: the root screen of the baby-show tab. It shows the tab-button face of the root
// tab bar. Thread contract: main thread only.
#include "app/shell/base/MWBaseViewController.h"

class MWBabyShowViewController : public MWBaseViewController {
public:
    MWBabyShowViewController();
};
