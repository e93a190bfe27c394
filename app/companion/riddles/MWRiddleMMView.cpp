/*
 * Runs the small figure's blinking and its answer to taps. A one-shot timer calls closeEye, which
 * may start a blink and sets the timer for the next; a tap starts a longer squint. Both go through
 * play, which raises animating_, and the image view's own timer lowers it again through
 * animationFinish. While the flag is up, closeEye and pressMM start no animation.
 */
#include "app/companion/riddles/MWRiddleMMView.h"

#include "platform/core/Random.h"
#include "platform/core/ThreadChecker.h"
#include "platform/ui/GestureRecognizer.h"

// ---- MWRiddleImageView ----

void MWRiddleImageView::startAnimating() {
    ui::ImageView::startAnimating();
    // A timer left from an earlier run would report the end of this one too soon.
    finishTimer_.invalidate();
    std::weak_ptr<MWRiddleImageView> weak = std::static_pointer_cast<MWRiddleImageView>(shared_from_this());
    finishTimer_.start(animationDuration(), false, [weak] {
        if (auto self = weak.lock()) self->finish();
    });
}

void MWRiddleImageView::finish() {
    if (auto d = delegate_.lock()) d->animationFinish();
}

void MWRiddleImageView::cancel() {
    finishTimer_.invalidate();
}

// ---- MWRiddleMMView ----

std::shared_ptr<MWRiddleMMView> MWRiddleMMView::initWithFrame(const ui::Rect& frame) {
    auto view = std::make_shared<MWRiddleMMView>(frame);
    // build uses shared_from_this, which works only once a shared_ptr owns the view, so it cannot
    // run in the constructor.
    view->build();
    return view;
}

MWRiddleMMView::MWRiddleMMView(const ui::Rect& frame) : ui::View(frame) {}

void MWRiddleMMView::build() {
    auto self = std::static_pointer_cast<MWRiddleMMView>(shared_from_this());
    imageView_ = std::make_shared<MWRiddleImageView>(ui::Rect(0, 0, 90, 120));
    imageView_->setImageNamed("riddleMMNormal.png");
    imageView_->setUserInteractionEnabled(true);
    // A picture that answers taps: its text lets a reader of the screen reach it.
    imageView_->setAccessibilityLabel(kAccessibilityLabel);
    imageView_->setAnimationDelegate(std::weak_ptr<MWImageViewAnimationDelegate>(
        std::static_pointer_cast<MWImageViewAnimationDelegate>(self)));
    auto tap = std::make_shared<ui::TapGestureRecognizer>();
    tap->addTarget(self, &MWRiddleMMView::pressMM);
    imageView_->addGestureRecognizer(tap);
    addSubview(imageView_);
    scheduleBlink();
}

int MWRiddleMMView::randomSeconds() {
    return static_cast<int>(core::Random::shared()->below(5)) + 3;
}

void MWRiddleMMView::scheduleBlink() {
    std::weak_ptr<MWRiddleMMView> weak = std::static_pointer_cast<MWRiddleMMView>(shared_from_this());
    blinkTimer_.start(randomSeconds(), false, [weak] {
        if (auto self = weak.lock()) self->closeEye();
    });
}

void MWRiddleMMView::closeEye() {
    STORYAPP_DCHECK_MAIN_THREAD();
    // A blink that falls due during a squint is skipped, but the next is scheduled either way, so
    // the chain goes on.
    if (!animating_) setUnTapAnimations();
    scheduleBlink();
}

void MWRiddleMMView::play(const std::vector<std::string>& names, double seconds) {
    std::vector<ui::ImagePtr> images;
    for (const auto& name : names)
        if (auto image = ui::Image::named(name)) images.push_back(image);
    animating_ = true;
    imageView_->setAnimationImages(std::move(images));
    // Set before startAnimating, which reads the duration for its finish timer; seconds covers the
    // whole single run, not one picture.
    imageView_->setAnimationDuration(seconds);
    imageView_->setAnimationRepeatCount(1);
    imageView_->startAnimating();
}

void MWRiddleMMView::setUnTapAnimations() {
    // An odd draw closes the eyes twice within 0.3 seconds, an even one once for 0.2.
    if (core::Random::shared()->below(UINT32_MAX) % 2 == 1) {
        play({"riddleMMeyeClosed.png", "riddleMMNormal.png", "riddleMMeyeClosed.png"}, 0.3);
    } else {
        play({"riddleMMeyeClosed.png"}, 0.2);
    }
}

void MWRiddleMMView::setTapAnimations() {
    play({"riddleMMPresseyeClosed_1.png", "riddleMMPresseyeClosed_2.png", "riddleMMPresseyeClosed_1.png",
          "riddleMMPresseyeClosed_2.png"},
         1.0);
}

void MWRiddleMMView::pressMM() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (!animating_) setTapAnimations();
}

void MWRiddleMMView::animationFinish() {
    animating_ = false;
}

// Call this last, since closeEye would set the blink timer again. An animation still running does
// not report its end afterwards.
void MWRiddleMMView::cancel() {
    blinkTimer_.invalidate();
    if (imageView_) imageView_->cancel();
}

// ---- MWRiddleButton ----

void MWRiddleButton::setHighlighted(bool highlighted) {
    ui::Button::setHighlighted(highlighted);
    // Release sets each subview to 1.0, whatever alpha it had before the press.
    for (const auto& sub : subviews())
        sub->setAlpha(highlighted ? 0.5 : 1.0);
}
