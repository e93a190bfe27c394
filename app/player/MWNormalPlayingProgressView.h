#pragma once
// MWNormalPlayingProgressView: the thin progress bar of a player page: the track, the cached part over it
// and the played part over that, proportional to the duration (nothing filled while the duration is 0).
// A drag the user releases asks the delegate to seek; the bar itself never changes the player.
//
//     bar->setDuration(player->duration());
//     bar->setPlayedTime(player->playedTime());
//     bar->setCachedTime(player->cachedTime());
//
// Thread contract: main thread only. The delegate is not retained.
#include <memory>

#include "platform/ui/View.h"

class MWNormalPlayingProgressView;

class MWNormalPlayingProgressViewDelegate {
public:
    virtual ~MWNormalPlayingProgressViewDelegate() = default;
    // The user released a drag at `seconds` into the story.
    virtual void onProgressView(MWNormalPlayingProgressView& view, double seconds) {
        (void)view;
        (void)seconds;
    }
};

class MWNormalPlayingProgressView : public ui::View {
public:
    explicit MWNormalPlayingProgressView(const ui::Rect& frame = {});

    double duration() const { return duration_; }
    void setDuration(double seconds);
    double playedTime() const { return playedTime_; }
    void setPlayedTime(double seconds);
    double cachedTime() const { return cachedTime_; }
    void setCachedTime(double seconds);
    // The time label's shadow (a look only).
    bool timeShadow() const { return timeShadow_; }
    void setTimeShadow() { timeShadow_ = true; }

    std::shared_ptr<MWNormalPlayingProgressViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<MWNormalPlayingProgressViewDelegate> d) { delegate_ = std::move(d); }

    // The end of a drag at x points into the bar: tells the delegate the time there (nothing while the
    // duration is 0).
    void dragEndedAt(double x);

    const ui::ViewPtr& cachedView() const { return cachedView_; }
    const ui::ViewPtr& playedView() const { return playedView_; }

private:
    void layoutBars();

    double duration_ = 0;
    double playedTime_ = 0;
    double cachedTime_ = 0;
    bool timeShadow_ = false;
    ui::ViewPtr cachedView_;
    ui::ViewPtr playedView_;
    std::weak_ptr<MWNormalPlayingProgressViewDelegate> delegate_;
};
