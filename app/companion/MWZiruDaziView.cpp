/*
 * Builds the figure's picture and touch zones and plays short picture sequences on it. Taps arrive
 * in handleTap and blinks in startEyeAnimation; both play through startAnimationWithAction on the
 * one shared animationView_. A tap replaces whatever is playing, while a blink gives way to it.
 * Blinks form a chain of one-shot timers, each scheduling the next, until cancel() drops the
 * pending one. Views must come from initWithFrame, since build() needs a shared owner.
 */
#include "app/companion/MWZiruDaziView.h"

#include "app/companion/CDMMActionData.h"
#include "app/foundation/MWImageCategories.h"
#include "app/statistics/MWStatHelper.h"
#include "platform/core/Random.h"
#include "platform/core/ThreadChecker.h"
#include "platform/ui/Color.h"
#include "platform/ui/Screen.h"

namespace {

// The statistics event of a touch zone; null for a tag that is no zone.
const char* figureTouchEvent(int tag) {
    switch (tag) {
    case MWZiruDaziView::kBraidTag:
        return "MWStat_4_3_zirudazi_touch_braid";
    case MWZiruDaziView::kHeadTag:
        return "MWStat_4_3_zirudazi_touch_head";
    case MWZiruDaziView::kLegTag:
        return "MWStat_4_3_zirudazi_touch_leg";
    case MWZiruDaziView::kBellyTag:
        return "MWStat_4_3_zirudazi_touch_bauch";
    default:
        return nullptr;
    }
}

// 3.0 to 4.9 s in steps of 0.1 s.
double nextBlinkDelay() {
    // below(20) yields 0 to 19, so a draw of 7 gives 3.7 s. Dividing by 10.0 keeps the tenths that
    // an integer division would drop.
    return 3.0 + static_cast<double>(core::Random::shared()->below(20)) / 10.0;
}

} // namespace

std::shared_ptr<MWZiruDaziView> MWZiruDaziView::initWithFrame(const ui::Rect& frame) {
    auto view = std::make_shared<MWZiruDaziView>(frame);
    // Not done in the constructor, because shared_from_this() works only once a shared_ptr owns
    // the view.
    view->build();
    return view;
}

MWZiruDaziView::MWZiruDaziView(const ui::Rect& frame) : ui::View(frame) {}

MWZiruDaziView::~MWZiruDaziView() {
    cancel();
}

void MWZiruDaziView::build() {
    STORYAPP_DCHECK_MAIN_THREAD();
    const ui::Rect b = bounds();
    const ui::Rect screen = ui::Screen::main().bounds();

    // The resting picture is drawn for the 568-point screen: a shorter screen shows its lower part.
    animationView_ = ui::make<MWAnimationView>(b);
    // On a 480-point screen the cut starts at 568 - 480 = 88, so the top 88 points are left out.
    animationView_->setDefaultImage(MWImageCategories::imageNamed(
        kRestingPicture, ui::Rect(0, 568 - screen.height(), b.width(), b.height())));
    addSubview(animationView_);

    struct Zone {
        int tag;
        double x, width, height;
    };
    // Listed from top to bottom, which is not the order of the tags. On the 568-point screen the
    // zones start at 130, 245, 375 and 455.
    const Zone zones[] = {{kBraidTag, 102, 105, 115},
                          {kHeadTag, 60, 202, 130},
                          {kBellyTag, 95, 130, 80},
                          {kLegTag, 110, 100, 50}};
    // The figure stands lower on the 4-inch screen; each zone starts where the one above ends.
    double y = screen == ui::Rect(0, 0, 320, 568) ? 130 : 45;
    // The view owns the zones, which own the recognisers; a strong pointer in the handler would
    // close a cycle and keep the view alive.
    std::weak_ptr<MWZiruDaziView> weak = std::static_pointer_cast<MWZiruDaziView>(shared_from_this());
    for (const Zone& z : zones) {
        auto zone = ui::make<ui::View>(ui::Rect(z.x, y, z.width, z.height));
        zone->setTag(z.tag);
        zone->setBackgroundColor(ui::Color::clear());
        zone->setAlpha(0.4);
        auto tap = std::make_shared<ui::TapGestureRecognizer>();
        tap->addHandler([weak](ui::GestureRecognizer& recognizer) {
            if (auto self = weak.lock()) self->handleTap(recognizer);
        });
        zone->addGestureRecognizer(tap);
        addSubview(zone);
        zones_.push_back(zone);
        y += z.height;
    }
    scheduleEyeAnimation();
}

std::shared_ptr<ui::View> MWZiruDaziView::touchZone(int tag) const {
    for (const auto& zone : zones_)
        if (zone->tag() == tag) return zone;
    return nullptr;
}

void MWZiruDaziView::handleTap(ui::GestureRecognizer& recognizer) {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto zone = recognizer.view();
    if (!zone) return;
    const int tag = zone->tag();
    // Reported before an action is looked up, so a touch counts even when there is nothing to
    // play.
    if (const char* event = figureTouchEvent(tag)) MWStatHelper::reportEvent(event);
    startAnimationWithAction(CDMMActionData::randomActionWithPosition(tag));
}

void MWZiruDaziView::startAnimationWithAction(const std::shared_ptr<CDMMActionData>& action) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (!action) return;
    animationView_->stopAnimating();
    animationView_->setImagePaths(action->imagePaths());
    // Durations are stored in milliseconds: 500 becomes 0.5 s, and a missing one becomes 0.
    animationView_->setAnimationDuration(static_cast<double>(action->duration().value_or(0)) / 1000.0);
    animationView_->startAnimating();
}

void MWZiruDaziView::startEyeAnimation() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (!animationView_->isAnimating()) startAnimationWithAction(CDMMActionData::eyeAction());
    // Scheduled even when this blink was skipped; otherwise one touch at the wrong moment would
    // end the blinking.
    scheduleEyeAnimation();
}

void MWZiruDaziView::scheduleEyeAnimation() {
    std::weak_ptr<MWZiruDaziView> weak = std::static_pointer_cast<MWZiruDaziView>(shared_from_this());
    blinkTimer_.start(nextBlinkDelay(), false, [weak] {
        if (auto self = weak.lock()) self->startEyeAnimation();
    });
}

void MWZiruDaziView::cancel() {
    blinkTimer_.invalidate();
    // The picture is null if the view was constructed without build(), and the destructor comes
    // through here too.
    if (animationView_) animationView_->stopAnimating();
}
