/*
 * Runs a text bar through slide-in, display and slide-out, about 4 s in all. bar_, tipShow_ and
 * disappearing_ hold the state: no bar, a bar showing, or a bar leaving. A message builds a bar,
 * the end of its slide-in starts the timer, the timer starts the slide-out, and the end of that
 * clears the state. Callbacks hold the view and bar weakly and compare the bar with bar_, so a
 * late one cannot act on a newer bar.
 */
#include "app/kit/common/MWDownLoadAlertView.h"

#include "platform/core/SharedSlot.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

namespace {
// The bar's timers are cancelled and it is taken off the screen when it leaves the slot.
core::SharedSlot<MWDownLoadAlertView>& downLoadAlertSlot() {
    // The slot is allocated once and not deleted, so no static destructor runs on it at exit.
    static auto* slot = new core::SharedSlot<MWDownLoadAlertView>({.retire = [](const auto& old) {
        old->cancel();
        old->removeFromSuperview();
    }});
    return *slot;
}
} // namespace

std::shared_ptr<MWDownLoadAlertView> MWDownLoadAlertView::sharedAlertView() {
    return downLoadAlertSlot().get();
}

void MWDownLoadAlertView::destroySharedAlertView() {
    downLoadAlertSlot().reset();
}

void MWDownLoadAlertView::showAlert() {
    // Without a key window nothing is attached, though a message already set stays in the shared
    // view.
    auto window = ui::Application::shared().keyWindow();
    if (window) {
        window->addSubview(sharedAlertView());
    }
}

MWDownLoadAlertView::MWDownLoadAlertView() : ui::View(ui::Rect(0, 0, 320, 20)) {
    setBackgroundColor(ui::Color::clear());
}

MWDownLoadAlertView::~MWDownLoadAlertView() = default;

std::string MWDownLoadAlertView::currentText() const {
    if (!bar_) {
        return {};
    }
    auto label = std::dynamic_pointer_cast<ui::Label>(bar_->viewWithTag(kLabelTag));
    return label ? label->text() : std::string();
}

void MWDownLoadAlertView::showDownLoadCompleteAlertWithString(const std::string& text) {
    if (tipShow_ && disappearing_) {
        // The bar is already sliding away: let it go and bring a fresh one down, so that the new
        // message is not carried off with the old bar.
        auto old = bar_;
        bar_.reset();
        if (old) {
            old->removeFromSuperview();
        }
        tipShow_ = false;
    }
    // A bar that is not leaving is reused: the old countdown is stopped before the text changes,
    // then a full 3 s is requested.
    if (tipShow_) {
        cancel();
        modifyModeName(text);
        displayAlert();
        return;
    }
    disappearing_ = false;
    // The bar starts at y 0 and slides down by its own height to y 20. That is outside this view's
    // 20-point frame, so clipping the view to its bounds would hide it.
    bar_ = ui::make<ui::View>(ui::Rect(0, 0, 320, 20));
    bar_->setBackgroundColor(ui::Color::black());
    bar_->setAlpha(0.8);
    bar_->setTag(kBarTag);
    auto label = ui::make<ui::Label>(ui::Rect(0, 0, 320, 20));
    label->setText(text);
    label->setBackgroundColor(ui::Color::clear());
    label->setTextColor(ui::Color::whiteColor());
    label->setFont(ui::Font::system(13));
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setTag(kLabelTag);
    bar_->addSubview(label);
    addSubview(bar_);

    // The animation is kept by the bar itself: its blocks hold the bar weakly, or the two would keep
    // each other alive after the bar is dropped.
    std::weak_ptr<ui::View> weakBar = bar_;
    // shared_from_this requires that a shared_ptr already owns the view, so this method cannot be
    // called from the constructor.
    std::weak_ptr<MWDownLoadAlertView> weak =
        std::static_pointer_cast<MWDownLoadAlertView>(shared_from_this());
    ui::View::animate(
        kSlideDuration,
        [weakBar] {
            auto bar = weakBar.lock();
            if (!bar) return;
            ui::Point c = bar->center();
            c.y += bar->frame().height();
            bar->setCenter(c);
        },
        [weak, weakBar](bool) {
            auto self = weak.lock();
            auto bar = weakBar.lock();
            // The countdown starts only if this bar is still the current one and has not begun to
            // leave during its slide-in.
            if (self && bar && self->bar_ == bar && !self->disappearing_) {
                self->displayAlert();
            }
        });
    tipShow_ = true;
}

void MWDownLoadAlertView::modifyModeName(const std::string& text) {
    if (!bar_) {
        return;
    }
    if (auto label = std::dynamic_pointer_cast<ui::Label>(bar_->viewWithTag(kLabelTag))) {
        label->setText(text);
    }
}

void MWDownLoadAlertView::displayAlert() {
    std::weak_ptr<MWDownLoadAlertView> weak =
        std::static_pointer_cast<MWDownLoadAlertView>(shared_from_this());
    // One shot; the weak pointer keeps a pending timer from prolonging the view's life.
    disappearTimer_.start(kDisplayDuration, false, [weak] {
        if (auto self = weak.lock()) {
            self->disappearAlert();
        }
    });
}

void MWDownLoadAlertView::disappearAlert() {
    auto bar = bar_;
    if (!bar || disappearing_) {
        return;
    }
    // Set before the animation starts, so that a message arriving during the slide-out gets a
    // fresh bar. tipShow_ stays true until removeAlertView.
    disappearing_ = true;
    std::weak_ptr<MWDownLoadAlertView> weak =
        std::static_pointer_cast<MWDownLoadAlertView>(shared_from_this());
    std::weak_ptr<ui::View> weakBar = bar;
    ui::View::animate(
        kSlideDuration,
        [weakBar] {
            auto bar = weakBar.lock();
            if (!bar) return;
            ui::Point c = bar->center();
            c.y -= bar->frame().height();
            bar->setCenter(c);
        },
        [weak, weakBar](bool) {
            auto self = weak.lock();
            auto bar = weakBar.lock();
            // If a new message has replaced the bar meanwhile, the old slide-out must not remove
            // its successor.
            if (self && bar && self->bar_ == bar) {
                self->removeAlertView();
            }
        });
}

void MWDownLoadAlertView::removeAlertView() {
    if (bar_) {
        bar_->removeFromSuperview();
        bar_.reset();
    }
    disappearing_ = false;
    tipShow_ = false;
}

void MWDownLoadAlertView::cancel() {
    // Stops the countdown only; a slide already running goes on to its completion block.
    disappearTimer_.invalidate();
}
