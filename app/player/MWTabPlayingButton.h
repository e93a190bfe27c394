#pragma once
// MWTabPlayingButton: the now-playing button in the middle of the tab-button face: the picture
// "t_playing_bg" with a melody-bar view whose bars move while the story player is loading or playing
// (unless the live radio plays). It follows the player and radio notifications itself and half-fades while
// highlighted.
//
// Thread contract: main thread only. Create with create(); the observers hold the button weakly.
#include <memory>
#include <vector>

#include "platform/core/NotificationCenter.h"
#include "platform/ui/Button.h"

// Three bars that bounce while animating.
class MWMelodyView : public ui::View {
public:
    explicit MWMelodyView(ui::Rect frame) : ui::View(frame) {}
    void startAnimating() { animating_ = true; }
    void stopAnimating() { animating_ = false; }
    bool isAnimating() const { return animating_; }
    void draw(cairo_t* cr, const ui::Rect& rect) const override;

private:
    bool animating_ = false;
};

class MWTabPlayingButton : public ui::Button {
public:
    static std::shared_ptr<MWTabPlayingButton> create(const ui::Rect& frame);
    explicit MWTabPlayingButton(const ui::Rect& frame);

    // Starts the bars while the story player loads or plays and the live radio does not play; else stops.
    void update();
    const std::shared_ptr<MWMelodyView>& melodyView() const { return melodyView_; }

    void setHighlighted(bool h) override;

private:
    std::shared_ptr<MWMelodyView> melodyView_;
    std::vector<core::ObserverToken> observers_;
};
