#pragma once
// MWHomeController: the root screen of the home tab. It posts "MWHomeControllerWillAppearNotification"
// every time it is about to appear, and shows the tab-button face of the root tab bar.
// Thread contract: main thread only.
#include "app/shell/base/MWBaseViewController.h"

inline constexpr const char* kMWHomeControllerWillAppearNotification =
    "MWHomeControllerWillAppearNotification";

class MWHomeController : public MWBaseViewController {
public:
    MWHomeController();
    void viewWillAppear(bool animated) override;
    // Refits the screen's content to the view (nothing to refit yet).
    void resetTableViewFrame() {}
};
