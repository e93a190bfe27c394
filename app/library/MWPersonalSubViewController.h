#pragma once
// MWPersonalSubViewController: the table screen under every page of the My tab. It can show the
// audio/video switch (MWTopTabBarView, tag 534) at the top of its view; localType says which list of the
// screen is shown (0 audio, 1 video) and which tab the switch starts on. Subclasses answer the switch's
// presses by overriding audioTabClick and videoTabClick (empty here).
//
// Thread contract: main thread only. The switch's delegate is this screen (not retained).
#include <cstdint>
#include <memory>

#include "app/kit/base/MWBaseTableViewController.h"
#include "app/library/MWTopTabBarView.h"

class MWPersonalSubViewController : public MWBaseTableViewController, public MWTopTabBarDelegate {
public:
    static constexpr int kTopTabBarTag = 534;
    static constexpr double kTopTabBarHeight = 48;

    MWPersonalSubViewController();
    ~MWPersonalSubViewController() override;

    // The table draws no separators.
    void viewDidLoad() override;

    // Adds the switch (once: nothing when a subview tagged 534 is there) across the top of the view,
    // 48 points high, on the tab of localType, with the history titles.
    void showAudioAndVideoTab();
    // Removes the switch, if shown.
    void removeAudioAndVideoTab();
    // The switch shown, else null.
    std::shared_ptr<MWTopTabBarView> topTabBarView() const;

    // MWTopTabBarDelegate: nothing here.
    void audioTabClick() override {}
    void videoTabClick() override {}

    int32_t localType() const { return localType_; }
    void setLocalType(int32_t type) { localType_ = type; }

private:
    int32_t localType_ = 0;
};
