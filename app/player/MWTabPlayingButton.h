#pragma once
// MWTabPlayingButton: the now-playing button in the middle of the tab-button face: the picture
// "t_playing_bg" with a melody view (MWMelodyView) whose four bars jump while the shared story player loads
// or plays, or while the live radio plays, and stand still in grey otherwise. The button follows the player
// and radio notifications itself and half-fades while highlighted.
//
//     auto button = MWTabPlayingButton::create(ui::Rect(136, 0, 48, 48));   // observes from here on
//     bar->addSubview(button);
//
// While the live radio plays, story-player changes leave the bars alone: the radio's own notification
// drives them.
//
// Thread contract: main thread only. Create with create(); the observers hold the button weakly.
#include <memory>
#include <vector>

#include "platform/core/NotificationCenter.h"
#include "platform/core/Timer.h"
#include "platform/ui/Button.h"
#include "platform/ui/Color.h"

// Four bars standing on the bottom edge: random heights redrawn every 0.25 s in green while animating, the
// fixed heights 15, 19, 14, 10 in grey while still. The redraw timer runs on the main run loop (and so on
// core::Clock::shared()).
class MWMelodyView : public ui::View {
public:
    static constexpr int kBarCount = 4;
    static constexpr double kBarWidth = 4;
    static constexpr double kBarSpacing = 6;
    static constexpr double kRedrawInterval = 0.25;

    // Four bars in the still colour, then stopAnimating.
    explicit MWMelodyView(ui::Rect frame);
    ~MWMelodyView() override;

    // Green bars, a new set of heights every 0.25 s; starting again restarts the timer.
    void startAnimating();
    // Grey bars at the still heights; the timer is released.
    void stopAnimating();
    bool isAnimating() const { return isAnimating_; }

    // A bar height from 0 up to, not including, the view's height (truncated to whole points), in steps of
    // 0.01. A view less than one point high has no such height: the answer is then 0.
    double random() const;
    // Every bar gets a new random height, standing on the bottom edge.
    void redrawViews();
    // The bars take the animating or the still colour.
    void resetViewColor();
    void releaseTimer();

    // Whether the redraw timer runs.
    bool isTimerValid() const { return timer_.isValid(); }
    // The bars, left to right.
    const std::vector<ui::ViewPtr>& views() const { return views_; }
    void setViews(std::vector<ui::ViewPtr> views) { views_ = std::move(views); }
    const ui::Color& animatingColor() const { return animatingColor_; }
    void setAnimatingColor(const ui::Color& c) { animatingColor_ = c; }
    const ui::Color& stopedColor() const { return stopedColor_; }
    void setStopedColor(const ui::Color& c) { stopedColor_ = c; }

private:
    bool isAnimating_ = false;
    core::Timer timer_;
    std::vector<ui::ViewPtr> views_;
    ui::Color animatingColor_;
    ui::Color stopedColor_;
};

class MWTabPlayingButton : public ui::Button {
public:
    // The words the button answers to (its accessibility label): it opens the playing page.
    static constexpr const char* kSpokenName = "正在播放";

    // The button, showing the players' current states, observing their notifications.
    static std::shared_ptr<MWTabPlayingButton> create(const ui::Rect& frame);
    // Picture and melody view only; create() adds the update and the observations.
    explicit MWTabPlayingButton(const ui::Rect& frame);
    ~MWTabPlayingButton() override;

    // While the live radio plays: nothing. Otherwise the bars move while the shared story player loads
    // or plays, and stand still for any other state.
    void update();
    // The bars move while the live radio loads or plays, and stand still otherwise.
    void updateRadio();

    const std::shared_ptr<MWMelodyView>& melodyView() const { return melodyView_; }
    void setMelodyView(std::shared_ptr<MWMelodyView> view) { melodyView_ = std::move(view); }

    // Half-transparent while highlighted.
    void setHighlighted(bool h) override;

private:
    std::shared_ptr<MWMelodyView> melodyView_;
    std::vector<core::ObserverToken> observers_;
};
