#pragma once
// MWStoryCategoryViewController: the root screen of the category tab. It shows the tab-button face of the
// root tab bar. Thread contract: main thread only.
#include "app/shell/base/MWBaseViewController.h"

class MWStoryCategoryViewController : public MWBaseViewController {
public:
    MWStoryCategoryViewController();
};
