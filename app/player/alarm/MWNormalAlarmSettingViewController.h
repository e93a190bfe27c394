#pragma once
// MWNormalAlarmSettingViewController: the sleep-timer panel that slides up from the bottom of the normal
// and radio playing screens. Two rows of round buttons: "定时" (10 to 60 minutes) and "定量" (2 to 6
// stories). Choosing a button starts the shared MWAlarm with its value and remembers the row and index in
// the settings ("udkey.alarm.mode", "udkey.alarm.index"); choosing the selected button again stops the
// timer. The panel stays open after a choice; a tap above the body closes it.
//
//   auto panel = std::make_shared<MWNormalAlarmSettingViewController>();
//   panel->setDelegate(screen);                 // not retained
//   window->addSubview(panel->view());          // in front
//   panel->show();                              // the body slides up in 0.2 s
//   ...  // delegate->onCloseNormalAlarmSettingViewController(panel) after the slide down: remove it
//
// The panel is laid out for a width of 320 points and the main screen's height H: the body (320 x 240)
// waits at (0, H + 20) and shows at (0, H - 240).
//
// Thread contract: main thread only.
#include <memory>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

class MWNormalAlarmSettingViewController;

class MWNormalAlarmSettingViewControllerDelegate {
public:
    virtual ~MWNormalAlarmSettingViewControllerDelegate() = default;
    // The panel slid down after a tap above it; the delegate removes it.
    virtual void onCloseNormalAlarmSettingViewController(MWNormalAlarmSettingViewController& controller) {
        (void)controller;
    }
};

class MWNormalAlarmSettingViewController : public ui::ViewController {
public:
    // Row tables: button index → minutes (timing) and → stories (counting).
    static constexpr int kTimingMinutes[] = {10, 20, 30, 40, 50, 60};
    static constexpr int kCountingStories[] = {2, 3, 4, 5, 6};
    static constexpr double kSlideDuration = 0.2;
    static constexpr double kBodyHeight = 240;
    // What the clear area above the body (gestureView) answers to: a tap there closes the panel.
    static constexpr const char* kCloseWord = "关闭";

    MWNormalAlarmSettingViewController();
    ~MWNormalAlarmSettingViewController() override;

    void loadView() override;
    void viewDidLoad() override;
    // Does nothing (the panel has no appearance work).
    void viewWillAppear(bool animated) override;

    // The panel body (loads the view).
    std::shared_ptr<ui::View> contentView();
    std::shared_ptr<MWNormalAlarmSettingViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<MWNormalAlarmSettingViewControllerDelegate>& d) { delegate_ = d; }

    // Slides the body up to (0, H - 240) in 0.2 s (the opening the playing screens do).
    void show();

    // Button actions: toggle the button; start the alarm with its value or stop it.
    void onClickTimingButton(ui::Button& button);
    void onClickCountingButton(ui::Button& button);
    // The tap above the body: closes once (later taps are ignored).
    void onTap();

    const std::vector<std::shared_ptr<ui::Button>>& timingButtons() const { return timingButtons_; }
    const std::vector<std::shared_ptr<ui::Label>>& timingLabels() const { return timingLabels_; }
    const std::vector<std::shared_ptr<ui::Button>>& countingButtons() const { return countingButtons_; }
    const std::vector<std::shared_ptr<ui::Label>>& countingLabels() const { return countingLabels_; }
    // The clear view above the body that takes the closing tap.
    const std::shared_ptr<ui::View>& gestureView() const { return gestureView_; }

private:
    void initUI();
    void initBackgroundUI();
    void initContentUI();
    void initTimingUI();
    void initCountingUI();
    void initUILayout();
    void initCurrentSelectedState();
    void initGestures();
    void resetAllButtons();
    void closeSelf();

    std::weak_ptr<MWNormalAlarmSettingViewControllerDelegate> delegate_;
    std::shared_ptr<ui::View> shadowView_;
    std::shared_ptr<ui::View> contentView_;
    std::shared_ptr<ui::View> timingView_;
    std::shared_ptr<ui::View> countingView_;
    std::shared_ptr<ui::View> gestureView_;
    std::vector<std::shared_ptr<ui::Button>> timingButtons_;
    std::vector<std::shared_ptr<ui::Label>> timingLabels_;
    std::vector<std::shared_ptr<ui::Button>> countingButtons_;
    std::vector<std::shared_ptr<ui::Label>> countingLabels_;
    bool isClicked_ = false;
};
