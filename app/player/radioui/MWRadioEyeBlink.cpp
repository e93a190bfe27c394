/*
 * Blinks one eye view from separate chains of one-shot timers. Each chain restarts its own timer
 * when it fires, while the chains share startTimer_ and endTimer_, so cancel() stops both the
 * chains and the blink under way.
 */
#include "app/player/radioui/MWRadioEyeBlink.h"

#include "platform/core/Random.h"
#include "platform/core/ThreadChecker.h"
#include "platform/ui/Image.h"

MWRadioEyeBlink::MWRadioEyeBlink(std::shared_ptr<ui::ImageView> eyes) : eyes_(std::move(eyes)) {}

uint32_t MWRadioEyeBlink::randomTime() {
    // The number is cut to 32 bits before the remainder: 0x100000003 becomes 3, giving 8 seconds.
    return 5 + static_cast<uint32_t>(core::Random::shared()->next()) % 5;
}

void MWRadioEyeBlink::schedule(double delay) {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto chain = chains_.emplace(chains_.end());
    // The list keeps each timer in place, so the iterator stays valid until cancel() drops the chain.
    chain->start(delay, false, [this, chain] { blinkAndReschedule(chain); });
}

void MWRadioEyeBlink::blinkAndReschedule(std::list<core::Timer>::iterator chain) {
    // The next pause is started before the blink, so it does not include the blink's length.
    chain->start(randomTime(), false, [this, chain] { blinkAndReschedule(chain); });
    beganEyeAnimation();
}

void MWRadioEyeBlink::cancel() {
    STORYAPP_DCHECK_MAIN_THREAD();
    chains_.clear();
    startTimer_.invalidate();
    endTimer_.invalidate();
    if (eyes_) {
        eyes_->stopAnimating();
        eyes_->setImage(nullptr);
    }
}

void MWRadioEyeBlink::beganEyeAnimation() {
    if (!eyes_) return;
    if (eyes_->animationImages().empty()) {
        eyes_->setAnimationImages({ui::Image::named("radio_eyes_02.png"),
                                   ui::Image::named("radio_eyes_03.png"),
                                   ui::Image::named("radio_eyes_02.png")});
        eyes_->setAnimationDuration(kBlinkDuration);
        eyes_->setAnimationRepeatCount(1);
    }
    startTimer_.start(kBlinkStartDelay, false, [this] {
        eyes_->startAnimating();
        // Started together with the animation, so the picture goes 0.1 + 0.2 = 0.3 seconds after
        // the blink was asked for.
        endTimer_.start(eyes_->animationDuration(), false, [this] { eyes_->setImage(nullptr); });
    });
}
