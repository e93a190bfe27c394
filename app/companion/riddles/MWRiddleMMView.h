#pragma once
// The riddle screen's small ZiruDazi figure (90 × 120): it blinks after a random 3 to 7 seconds, again and
// again while it lives, and squints when tapped; one animation at a time. MWRiddleImageView is its picture
// view, which reports the end of each animation; MWRiddleButton dims its picture while pressed.
//
// Thread contract: main thread only; the delayed calls run on the main run loop and end with cancel().
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Timer.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"

class MWImageViewAnimationDelegate {
public:
    virtual ~MWImageViewAnimationDelegate() = default;
    virtual void animationFinish() = 0;
};

class MWRiddleImageView : public ui::ImageView {
public:
    using ui::ImageView::ImageView;
    // Plays the pictures once and reports animationFinish after the animation's duration.
    void startAnimating();
    void finish();
    void cancel();
    void setAnimationDelegate(std::weak_ptr<MWImageViewAnimationDelegate> d) { delegate_ = std::move(d); }

private:
    std::weak_ptr<MWImageViewAnimationDelegate> delegate_;
    core::Timer finishTimer_;
};

class MWRiddleMMView : public ui::View, public MWImageViewAnimationDelegate {
public:
    static constexpr const char* kAccessibilityLabel = "ZiruDazi";
    static std::shared_ptr<MWRiddleMMView> initWithFrame(const ui::Rect& frame);
    explicit MWRiddleMMView(const ui::Rect& frame);

    void closeEye();
    void pressMM();
    void setTapAnimations();
    void setUnTapAnimations();
    // A whole number of seconds from 3 to 7.
    static int randomSeconds();
    void animationFinish() override;
    void cancel();

    bool isAnimatingFigure() const { return animating_; }
    const std::shared_ptr<MWRiddleImageView>& imageView() const { return imageView_; }

private:
    void build();
    void scheduleBlink();
    void play(const std::vector<std::string>& names, double seconds);

    std::shared_ptr<MWRiddleImageView> imageView_;
    core::Timer blinkTimer_;
    bool animating_ = false;
};

class MWRiddleButton : public ui::Button {
public:
    using ui::Button::Button;
    void setHighlighted(bool highlighted) override;
};
