#pragma once
// MWNormalPlayingProgressView: the thin progress bar of a player page, in seconds: a track, the cached part
// over it, the played part over that, a knob at the played time and the played time and duration as text
// above the bar. The knob is dragged with a pan gesture that never passes the cached part; on release the
// delegate is asked to seek, and for 1.0 s after that the player's own time reports are ignored so that
// the knob does not jump back before the seek takes effect.
//
//     bar->setDuration(player->duration());      // 0.1 s or less reads as "no duration" (-1)
//     bar->setPlayedTime(player->playedTime());  // ignored while dragging
//     bar->setCachedTime(player->cachedTime());  // always taken
//
// Thread contract: main thread only. The delegate is not retained. The owner calls cancel() before it drops
// the view (a pending release of the drag hold is then dropped; the timer is also cancelled on destruction).
#include <memory>

#include "platform/core/Timer.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

class MWNormalPlayingProgressView;

class MWNormalPlayingProgressViewDelegate {
public:
    virtual ~MWNormalPlayingProgressViewDelegate() = default;
    // The user released (or the system cancelled) a drag of the knob at `seconds` into the story.
    virtual void onProgressView(MWNormalPlayingProgressView& view, double seconds) {
        (void)view;
        (void)seconds;
    }
};

class MWNormalPlayingProgressView : public ui::View {
public:
    // Made with std::make_shared (the drag hold's timer reaches the view weakly).
    explicit MWNormalPlayingProgressView(const ui::Rect& frame = {});
    static std::shared_ptr<MWNormalPlayingProgressView> create(const ui::Rect& frame);
    ~MWNormalPlayingProgressView() override;

    // Seconds; -1 stands for "none".
    float duration() const { return duration_; }
    // Ignored while dragging; 0.1 s or less stores -1.
    void setDuration(float seconds);
    float playedTime() const { return playedTime_; }
    // Ignored while dragging.
    void setPlayedTime(float seconds);
    float cachedTime() const { return cachedTime_; }
    // Taken also while dragging.
    void setCachedTime(float seconds);
    // No duration, no played time, nothing cached, empty texts, knob at the start.
    void reset();
    void updateAll();
    // A grey text shadow with offset (1, 1) on both labels.
    void setTimeShadow();
    // Drops the pending release of the drag hold.
    void cancel();
    void releaseDragging() { isDragging_ = false; }

    bool isDragging() const { return isDragging_; }
    void setIsDragging(bool dragging) { isDragging_ = dragging; }

    std::shared_ptr<MWNormalPlayingProgressViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<MWNormalPlayingProgressViewDelegate> d) { delegate_ = std::move(d); }

    // The knob's pan gesture: steps move the played time by the finger's movement (never past the cached
    // part); the end asks the delegate to seek and holds time reports off for 1.0 s.
    void onPan(ui::GestureRecognizer& gesture);

    const std::shared_ptr<ui::ImageView>& backgroundView() const { return backgroundView_; }
    const std::shared_ptr<ui::ImageView>& cachedView() const { return cachedView_; }
    const std::shared_ptr<ui::ImageView>& playedView() const { return playedView_; }
    const std::shared_ptr<ui::ImageView>& slider() const { return slider_; }
    const std::shared_ptr<ui::Label>& durationLabel() const { return durationLabel_; }
    const std::shared_ptr<ui::Label>& playedLabel() const { return playedLabel_; }
    const std::shared_ptr<ui::PanGestureRecognizer>& panGesture() const { return pan_; }

private:
    void updateSlider();
    void updatePlayedAndDurationLabel();
    void updateCachedView();

    bool isDragging_ = false;
    std::shared_ptr<ui::ImageView> backgroundView_;
    std::shared_ptr<ui::ImageView> cachedView_;
    std::shared_ptr<ui::ImageView> playedView_;
    std::shared_ptr<ui::ImageView> slider_;
    std::shared_ptr<ui::Label> durationLabel_;
    std::shared_ptr<ui::Label> playedLabel_;
    std::shared_ptr<ui::PanGestureRecognizer> pan_;
    std::weak_ptr<MWNormalPlayingProgressViewDelegate> delegate_;
    float duration_ = -1;
    float playedTime_ = 0;
    float cachedTime_ = 0;
    core::Timer releaseTimer_;
};
