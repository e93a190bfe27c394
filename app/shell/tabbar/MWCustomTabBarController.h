#pragma once
// MWCustomTabBarController: the older tab bar controller. Its real tab bar is hidden under a drawn black
// bar (tag 1101) of four picture buttons (tags 1102 to 1105 for tabs 0 to 3) over "player_green.png",
// with a dot badge (tag 1106) on the fourth button whenever "addBadgeToTabBar" is posted. Choosing the
// fourth tab clears the stored badge value ("tabBarBadgeValue") and the dot; choosing the selected tab
// pops it to its root; leaving a video screen of the second tab while video is off pops that tab.
//
// Thread contract: main thread only (setBadge takes the controller's lock as well).
#include <memory>
#include <mutex>
#include <vector>

#include "platform/core/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/TabBarController.h"

class MWCustomTabBarController : public ui::TabBarController {
public:
    static constexpr int kBarTag = 1101;
    static constexpr int kFirstButtonTag = 1102;
    static constexpr int kBadgeTag = 1106;

    MWCustomTabBarController();

    void viewDidLoad() override;
    unsigned supportedInterfaceOrientations() override { return ui::OrientationMaskPortrait; }

    void hideRealTabBar();
    void customTabBar();
    void setBadge();
    void tabChanged(ui::Button& button);

    const std::vector<std::shared_ptr<ui::Button>>& tabBarItems() const { return tabBarItems_; }
    const ui::ViewPtr& customTabBarView() const { return customTabBarView_; }
    bool hasEnteredVideoSubController() const { return hasEnteredVideoSubController_; }
    void setHasEnteredVideoSubController(bool v) { hasEnteredVideoSubController_ = v; }

private:
    std::vector<std::shared_ptr<ui::Button>> tabBarItems_;
    ui::ViewPtr customTabBarView_;
    bool hasEnteredVideoSubController_ = false;
    std::mutex badgeMutex_;
    core::ObserverToken badgeObserver_;
};
