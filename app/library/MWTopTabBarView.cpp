/*
 * Shows a two-button switch whose state is one number, tabStatus_. Set-up wires both buttons back
 * to the view; a press stores the new status, repaints both buttons from it and then calls the
 * delegate. Setting the status from outside repaints nothing, so setTabBarStatus() has to follow
 * it.
 */
#include "app/library/MWTopTabBarView.h"

#include "app/foundation/MWUserDefaults.h"
#include "platform/core/ThreadChecker.h"

ui::Color MWTopTabBarView::unselectedColor() {
    return ui::Color::rgb(225, 224, 219);
}

ui::Color MWTopTabBarView::selectedColor() {
    return ui::Color::rgb(247, 247, 245);
}

ui::Color MWTopTabBarView::titleColor() {
    return ui::Color::rgb(107, 106, 152);
}

MWTopTabBarView::MWTopTabBarView(const ui::Rect& frame) : ui::View(frame) {}

std::shared_ptr<MWTopTabBarView> MWTopTabBarView::initWithFrame(const ui::Rect& frame) {
    // setUp() calls shared_from_this(), which works only once a shared_ptr owns the view, so this
    // step cannot move into the constructor.
    auto view = std::make_shared<MWTopTabBarView>(frame);
    view->setUp();
    return view;
}

void MWTopTabBarView::setUp() {
    setBackgroundColor(ui::Color::clear());
    tabStatus_ = kTabAudio;
    // A frame 320 wide gives the audio tab 0 to 160 and the video tab 160 to 320.
    const double half = frame().size.width / 2;
    const double height = frame().size.height;
    auto self = std::static_pointer_cast<MWTopTabBarView>(shared_from_this());

    audioTab_ = ui::Button::create(ui::ButtonType::Custom, ui::Rect(0, 0, half, height));
    audioTab_->setTag(kAudioTabTag);
    audioTab_->setBackgroundColor(unselectedColor());
    audioTab_->addTarget(self, &MWTopTabBarView::audioTabPressed, ui::ControlEventTouchUpInside);
    addSubview(audioTab_);

    videoTab_ = ui::Button::create(ui::ButtonType::Custom, ui::Rect(half, 0, half, height));
    videoTab_->setTag(kVideoTabTag);
    videoTab_->setBackgroundColor(unselectedColor());
    videoTab_->addTarget(self, &MWTopTabBarView::videoTabPressed, ui::ControlEventTouchUpInside);
    videoTab_->setEnabled(MWUserDefaults::boolForKey("videoEnable"));
    addSubview(videoTab_);
}

void MWTopTabBarView::initTabWithTitleInHistory() {
    audioTab_->setTitle(kAudioHistoryTitle);
    audioTab_->setTitleColor(titleColor());
    videoTab_->setTitle(kVideoHistoryTitle);
    videoTab_->setTitleColor(titleColor());
}

void MWTopTabBarView::setTabBarStatus() {
    // A status other than kTabVideo counts as audio, so one tab is selected and the other is not,
    // whatever number was set.
    const bool video = tabStatus_ == kTabVideo;
    audioTab_->setSelected(!video);
    audioTab_->setBackgroundColor(video ? unselectedColor() : selectedColor());
    videoTab_->setSelected(video);
    videoTab_->setBackgroundColor(video ? selectedColor() : unselectedColor());
}

void MWTopTabBarView::audioTabPressed(ui::Button&) {
    STORYAPP_DCHECK_MAIN_THREAD();
    // Status and colours change before the delegate hears of the press, so a delegate that reads
    // tabStatus() sees the new tab. The locked pointer below keeps the delegate alive during its
    // call.
    tabStatus_ = kTabAudio;
    setTabBarStatus();
    if (auto d = tabBarDelegate()) {
        d->audioTabClick();
    }
}

void MWTopTabBarView::videoTabPressed(ui::Button&) {
    STORYAPP_DCHECK_MAIN_THREAD();
    tabStatus_ = kTabVideo;
    setTabBarStatus();
    if (auto d = tabBarDelegate()) {
        d->videoTabClick();
    }
}
