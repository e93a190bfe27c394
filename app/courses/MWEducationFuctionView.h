#pragma once
// MWEducationFuctionView: the large round play button in the audio course page's header, with its loading
// spinner. It shows what the page last set with setButton() and forwards a tap as playButtonPress; it
// decides nothing itself.
//
//   auto bar = MWEducationFuctionView::initWithFrame(ui::Rect(220, 88, 320, 100));
//   bar->setFunctionDelegate(page);     // page: MWPlayerFunctionDelegate
//   bar->setButton(MWEducationFuctionView::kButtonLoading);
//
// The spinner is an endless layer animation: it stops when the application is in the background, so the
// bar restarts it on every return to the foreground (and the page restarts it when it is shown again).
//
// Thread contract: main thread only. Ownership: the delegate is not retained; the bar observes the
// application's will-enter-foreground notification while it lives.
#include <cstdint>
#include <memory>

#include "platform/core/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"

// The play controls' delegate. The course bar sends only playButtonPress; the other operations are for
// players with next, previous and a progress slider.
class MWPlayerFunctionDelegate {
public:
    virtual ~MWPlayerFunctionDelegate() = default;
    virtual void playButtonPress() = 0;
    virtual void nextButtonPress() = 0;
    virtual void preButtonPress() = 0;
    virtual void drugStopAtPoint(double point) = 0;
};

class MWEducationFuctionView : public ui::View {
public:
    // setButton values.
    static constexpr int32_t kButtonPlaying = 1; // the pause picture: the course audio plays
    static constexpr int32_t kButtonPaused = 2;  // the play picture: paused or stopped
    static constexpr int32_t kButtonLoading = 3; // the spinner
    // The button's name by what it shows: play, pause, or the spinner (a press while loading stops).
    static constexpr const char* kPlayLabel = "播放";
    static constexpr const char* kPauseLabel = "暂停";
    static constexpr const char* kLoadingLabel = "缓冲中";
    static constexpr const char* kLoadingAnimationKey = "loadingAnimation";

    static std::shared_ptr<MWEducationFuctionView> initWithFrame(ui::Rect frame);
    explicit MWEducationFuctionView(ui::Rect frame);
    ~MWEducationFuctionView() override;

    // Stores the value whatever it is; 1, 2 and 3 change the pictures as their names say, other values
    // change nothing else.
    void setButton(int32_t type);
    // Turns the spinner again when the last state set is loading (after a return from the background).
    void resetPlayButton();
    // The button's action: sends playButtonPress to a live delegate.
    void playPress();
    // Exist for the delegate contract; do nothing.
    void prePress() {}
    void nextPress() {}

    int32_t buttonType() const { return buttonType_; }
    std::shared_ptr<MWPlayerFunctionDelegate> functionDelegate() const { return functionDelegate_.lock(); }
    void setFunctionDelegate(std::weak_ptr<MWPlayerFunctionDelegate> d) { functionDelegate_ = std::move(d); }
    const std::shared_ptr<ui::ImageView>& playImageView() const { return playImageView_; }
    const std::shared_ptr<ui::ImageView>& bgIamgeView() const { return bgIamgeView_; }
    const std::shared_ptr<ui::Button>& playButton() const { return playButton_; }
    // Never created by the bar; kept for pages that look for it.
    const ui::ViewPtr& bottomView() const { return bottomView_; }

private:
    std::shared_ptr<ui::ImageView> playImageView_;
    std::shared_ptr<ui::ImageView> bgIamgeView_;
    std::shared_ptr<ui::Button> playButton_;
    ui::ViewPtr bottomView_;
    std::weak_ptr<MWPlayerFunctionDelegate> functionDelegate_;
    int32_t buttonType_ = 0;
    core::ObserverToken foregroundToken_;
};
