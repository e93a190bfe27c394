/*
 * Keeps one of three children on the panel: the loading text, the lyric list or the retry button.
 * Each change takes all three off and adds the one wanted. A load shows the loading text, then
 * hands the story to the lyric view, whose success or failure callback swaps in the list or the
 * button.
 */
#include "app/player/lrc/MWLrcView.h"

#include "platform/core/ThreadChecker.h"

// The wiring is done here, not in the constructor, because both the delegate and the button target
// need the shared pointer that make_shared returns.
std::shared_ptr<MWLrcView> MWLrcView::create(const ui::Rect& frame) {
    auto view = std::make_shared<MWLrcView>(frame);
    view->showView_->setDelegate(std::weak_ptr<MWLRCViewLoadDelegate>(view));
    view->retryButton_->addTarget(view, &MWLrcView::onRetry, ui::ControlEventTouchUpInside);
    return view;
}

MWLrcView::MWLrcView(const ui::Rect& frame) : ui::View(frame) {
    const double w = frame.size.width;
    const double h = frame.size.height;
    setBackgroundColor(ui::Color::clear());
    showView_ = MWLRCShowView::create(ui::Rect(0, 0, w, h));
    showView_->setIsShowGuide(true);
    showView_->setNormalColor(ui::Color::whiteColor());
    showView_->setHightlightColor(ui::Color::rgb(247, 255, 115));
    showView_->setLrcFont(ui::Font::system(17));

    // A bare tap target: no title, no picture.
    retryButton_ = ui::Button::create(ui::ButtonType::Custom, ui::Rect((w - 100) / 2, (h - 20) / 2, 100, 20));
    retryButton_->setAccessibilityLabel("重新加载歌词"); // nothing shows on it: found by what it does

    loadingLabel_ = std::make_shared<ui::Label>(ui::Rect(0, (h - 20) / 2, w, 20));
    loadingLabel_->setText("加载中");
    loadingLabel_->setFont(ui::Font::system(20));
    loadingLabel_->setTextColor(ui::Color::whiteColor());
    loadingLabel_->setTextAlignment(ui::TextAlignment::Center);
    loadingLabel_->setBackgroundColor(ui::Color::clear());
    addSubview(loadingLabel_);
}

// showView() hands out shared pointers, so the lyric view can outlive the panel; it is detached
// and its drag timer dropped.
MWLrcView::~MWLrcView() {
    showView_->setDelegate({});
    showView_->cancel();
}

void MWLrcView::setData(std::shared_ptr<MWAStory> story) {
    STORYAPP_DCHECK_MAIN_THREAD();
    // Compares pointers, so another object with the same story id loads again. A null story is
    // stored but leaves the display as it was.
    if (story == data_) return;
    data_ = std::move(story);
    if (data_) reload();
}

void MWLrcView::reload() {
    STORYAPP_DCHECK_MAIN_THREAD();
    load(false);
}

void MWLrcView::retry() {
    STORYAPP_DCHECK_MAIN_THREAD();
    // The lyric view already holds this story; only a forced load starts a new fetch.
    load(true);
}

void MWLrcView::load(bool force) {
    auto self = shared_from_this();
    takePartsOff();
    // Must come before setStory: a local file can answer inside that call, and the callback then
    // takes this text off again.
    addSubview(loadingLabel_);
    // Set on each load because removeSubviews detaches it.
    showView_->setDelegate(std::weak_ptr<MWLRCViewLoadDelegate>(std::static_pointer_cast<MWLrcView>(self)));
    showView_->setStory(data_, force);
}

void MWLrcView::removeSubviews() {
    STORYAPP_DCHECK_MAIN_THREAD();
    takePartsOff();
    showView_->setDelegate({});
}

void MWLrcView::lrcViewLoadSuccess(MWLRCShowView&) {
    takePartsOff();
    addSubview(showView_);
}

void MWLrcView::lrcViewLoadFailed(MWLRCShowView&) {
    takePartsOff();
    addSubview(retryButton_);
}

void MWLrcView::takePartsOff() {
    showView_->removeFromSuperview();
    loadingLabel_->removeFromSuperview();
    retryButton_->removeFromSuperview();
}
