#pragma once
// MWVideoProgressView: the video player's loaded/played bar. Over the fraction slider it lays its bars out
// for its own width: the track runs along the thumb's travel (from half a thumb in to half a thumb before
// the end, maxProgressWidth = bar width - thumb after relayout) and is drawn whole, the cache bar over it at
// its exact fraction (1 point when empty, the full width when fully loaded) and the played bar over that;
// the thumb's centre stands at the played fraction of the track (track x + fraction x track width), so it
// reads against the whole track as the time does. The thumb may be dragged only inside the cached part,
// less bufferDistant points.
//
//   auto bar = MWVideoProgressView::create(ui::Rect(15, 2, 382, 20));
//   bar->setTarget(deck);            // not retained: progressSliderDragBegin / progressSliderDragEnd,
//                                    // and each drag step to an MWVideoProgressDragDelegate
//   bar->setCacheProgress(loaded);   // NaN is ignored
//   bar->setPlayProgress(played);    // NaN is ignored
//
// The operations that share a name with the base's (setActualCacheProgress, updatePlayingProgress, …) are
// this bar's own; call them through an MWVideoProgressView. Touch handling is virtual and reaches this
// class from the base as well (a cancelled touch ends like a lifted one).
//
// Thread contract: main thread only.
#include <memory>

#include "app/player/MWPlayerProgressView.h"

// What the video bar also tells a target that takes it: each step of a drag, after the thumb and the played
// fraction (currentPlayingProgress) have followed the finger, so that the owner can show the time the drop
// would seek to.
class MWVideoProgressDragDelegate {
public:
    virtual ~MWVideoProgressDragDelegate() = default;
    virtual void progressSliderDragMoved() {}
};

class MWVideoProgressView : public MWPlayerProgressView {
public:
    static constexpr double kBarY = 8;
    static constexpr double kBarHeight = 5;
    static constexpr double kThumbSide = 25;
    static constexpr double kThumbCentreY = 10;

    // Builds the bar with the video images and lays it out for `frame`.
    static std::shared_ptr<MWVideoProgressView> create(const ui::Rect& frame);
    explicit MWVideoProgressView(const ui::Rect& frame = {});

    float maxProgressWidth() const { return maxProgressWidth_; }
    // Stores the length that progress 1.0 spans (until the next relayout).
    void setProgressWidth(float width) { maxProgressWidth_ = width; }
    // Lays the bar out for its current frame; maxProgressWidth becomes the bar width less the thumb.
    void relayout();
    // Where the track starts (half a thumb in), in the bar's coordinates.
    double trackX() const;

    void setActualCacheProgress(float progress);
    void setCurrentPlayingProgress(float progress);
    void updateCacheProgress();
    // Moves the thumb and the played bar to the played fraction; does nothing during a drag.
    void updatePlayingProgress();
    // Outside a drag, the thumb's place becomes the played fraction; then the target hears the drag end.
    void computePlayingProgress();

    // The loaded fraction: the shown cache fraction, then the cache bar. NaN is ignored.
    void setCacheProgress(float progress);
    float getProgress() const { return currentCacheProgress_; }
    // The played fraction. NaN is ignored.
    void setPlayProgress(float progress);
    // Empty, no seek, thumb animation on.
    void reset();

    void touchesBegan(const ui::Touch& touch) override;
    void touchesMoved(const ui::Touch& touch) override;
    void touchesEnded(const ui::Touch& touch) override;

private:
    // The part of the bar a drag may not enter past the cached edge, as a fraction.
    double margin() const;
    // The fraction of the thumb's travel at `x` (0 when the bar is no wider than its thumb).
    double positionFraction(double x) const;
    // Where the thumb stops at the cached end.
    double cachedEndX() const;
    bool touchesIgnored() const;

    float maxProgressWidth_ = 0;
};
