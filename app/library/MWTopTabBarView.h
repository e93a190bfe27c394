#pragma once
// MWTopTabBarView: the audio/video switch at the top of a library list (history, local stories). Two
// buttons fill the left and right halves; a press selects its tab and tells the delegate, also when that
// tab was selected already (the delegate decides whether anything changes). The video tab is enabled
// only while the setting "videoEnable" is on when the switch is made.
//
//     auto tabs = MWTopTabBarView::initWithFrame(ui::Rect(0, 0, 320, 48));
//     tabs->initTabWithTitleInHistory();
//     tabs->setTabStatus(1);
//     tabs->setTabBarStatus();
//     tabs->setTabBarDelegate(screen);
//
// Ownership: made by initWithFrame(); the delegate is not retained. Main thread only.
#include <cstdint>
#include <memory>

#include "platform/ui/Button.h"
#include "platform/ui/Color.h"
#include "platform/ui/View.h"

class MWTopTabBarDelegate {
public:
    virtual ~MWTopTabBarDelegate() = default;
    virtual void audioTabClick() {}
    virtual void videoTabClick() {}
};

class MWTopTabBarView : public ui::View {
public:
    static constexpr int kAudioTabTag = 8500;
    static constexpr int kVideoTabTag = 8501;
    static constexpr int32_t kTabAudio = 0;
    static constexpr int32_t kTabVideo = 1;
    static constexpr const char* kAudioHistoryTitle = "最近收听";
    static constexpr const char* kVideoHistoryTitle = "最近收看";

    // Background of a tab that is not selected (also the toolbar's), of the selected tab, and the titles.
    static ui::Color unselectedColor();
    static ui::Color selectedColor();
    static ui::Color titleColor();

    // Clear background, tabStatus 0, both tabs unselected; the video tab enabled by "videoEnable".
    static std::shared_ptr<MWTopTabBarView> initWithFrame(const ui::Rect& frame);
    explicit MWTopTabBarView(const ui::Rect& frame);

    // The history titles "最近收听" / "最近收看" in the title colour.
    void initTabWithTitleInHistory();
    // Shows tabStatus on the two tabs (selected state and background).
    void setTabBarStatus();

    // The buttons' actions.
    void audioTabPressed(ui::Button& sender);
    void videoTabPressed(ui::Button& sender);

    int32_t tabStatus() const { return tabStatus_; }
    void setTabStatus(int32_t status) { tabStatus_ = status; }
    std::shared_ptr<MWTopTabBarDelegate> tabBarDelegate() const { return tabBarDelegate_.lock(); }
    void setTabBarDelegate(std::weak_ptr<MWTopTabBarDelegate> d) { tabBarDelegate_ = std::move(d); }
    const std::shared_ptr<ui::Button>& audioTab() const { return audioTab_; }
    const std::shared_ptr<ui::Button>& videoTab() const { return videoTab_; }

private:
    void setUp();

    std::shared_ptr<ui::Button> audioTab_;
    std::shared_ptr<ui::Button> videoTab_;
    std::weak_ptr<MWTopTabBarDelegate> tabBarDelegate_;
    int32_t tabStatus_ = kTabAudio;
};
