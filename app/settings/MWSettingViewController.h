#pragma once
// MWSettingViewController: the settings list screen (plain construction), titled "设置". Only the screen
// itself exists so far: other screens push it (the downloading screen's Wi-Fi-only alert); its rows come
// with the settings subsystem. Main thread only.
#include "app/shell/base/MWBaseTableViewController.h"

class MWSettingViewController : public MWBaseTableViewController {
public:
    static constexpr const char* kTitle = "设置";

    MWSettingViewController() { setHidesBottomBarWhenPushed(true); }

    void viewWillAppear(bool animated) override {
        MWBaseTableViewController::viewWillAppear(animated);
        setNavBarTitle(kTitle);
    }
};
