#pragma once
// MWZiruDaziView: the older single-figure companion. The figure rests on the bundle picture
// "zirudazi_normal"; four clear touch zones over it (braid, head, belly, leg, stacked downwards) each play
// a random usable action of that body part (CDMMActionData) and report a statistics event, and the eyes
// blink every 3.0 to 4.9 s while the view lives.
//
//     auto figure = MWZiruDaziView::initWithFrame(ui::Screen::main().bounds());
//     parent->addSubview(figure);
//     ...
//     figure->cancel();   // before letting it go: no more blinks, the figure back at rest
//
// The blink timer holds the view weakly and dies with it; the destructor cancels as well. Actions are read
// from the main thread's context of the "MWZiruDaziModel" store.
//
// Thread contract: main thread only.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/companion/scene/MWAnimationView.h"
#include "platform/core/Clock.h"
#include "platform/core/Timer.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/View.h"

class CDMMActionData;

class MWZiruDaziView : public ui::View {
public:
    // Touch zones' tags, the body parts (CDMMActionData positions) they play.
    static constexpr int kBraidTag = 1, kHeadTag = 2, kLegTag = 4, kBellyTag = 8;
    static constexpr const char* kRestingPicture = "zirudazi_normal";

    // The figure with its touch zones; the first blink is scheduled.
    static std::shared_ptr<MWZiruDaziView> initWithFrame(const ui::Rect& frame);
    explicit MWZiruDaziView(const ui::Rect& frame);
    ~MWZiruDaziView() override;

    using ui::View::handleTap;
    // A touch zone's recogniser: reports the zone's event, then plays a random action of its body part.
    void handleTap(ui::GestureRecognizer& recognizer);
    // Restarts the figure's picture sequence with the action's pictures and duration; nothing for null.
    void startAnimationWithAction(const std::shared_ptr<CDMMActionData>& action);
    // Blinks (the eye action) unless an action is playing, and schedules the next blink.
    void startEyeAnimation();
    // Drops the scheduled blink and stops the figure on its resting picture.
    void cancel();

    const std::shared_ptr<MWAnimationView>& animationView() const { return animationView_; }
    // The touch zone with the tag, or null.
    std::shared_ptr<ui::View> touchZone(int tag) const;
    // When the next blink is due; nothing once cancelled.
    std::optional<core::TimePoint> nextBlinkDate() const { return blinkTimer_.fireDate(); }
    std::string className() const override { return "MWZiruDaziView"; }

private:
    void build();
    void scheduleEyeAnimation();

    std::shared_ptr<MWAnimationView> animationView_;
    std::vector<std::shared_ptr<ui::View>> zones_;
    core::Timer blinkTimer_;
};
