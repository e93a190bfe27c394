#pragma once
// MWPlayerProgressView: a progress slider in fractions (0 to 1): a back bar, a cache bar that eases towards
// the real cache progress, a played bar and a thumb dragged by raw touches. The view reports a drag to its
// target and never plays anything itself; the target starts the drag (setIsSliderDragging(true) after
// progressSliderDragBegin) and the view ends it when the touch ends.
//
//     auto bar = MWPlayerProgressView::create(ui::Rect(-10, -8, 340, 50));
//     bar->setTarget(self);
//     bar->setActualCacheProgress(0.4f);     // the cache bar moves a fifth of a large gap per call
//     bar->setCurrentPlayingProgress(0.2f);  // held two hundredths behind the cache edge
//
// Subclasses set their four image names (setPlayingThumb, …) on the object before initialise() runs, so
// their names survive the defaults. Thread contract: main thread only. The target is not retained.
#include <memory>
#include <string>

#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"

class MWPlayerProgressView;

// Every operation is optional (empty by default).
class MWPlayerProgressDelegate {
public:
    virtual ~MWPlayerProgressDelegate() = default;
    virtual void progressSliderDragBegin() {}
    virtual void progressSliderDragEnd() {}
    virtual void progressSliderDragEnd(MWPlayerProgressView& view) { (void)view; }
    // Declared for owners; no view sends them.
    virtual void pauseToWaitCache() {}
    virtual void continueToPlay() {}
};

class MWPlayerProgressView : public ui::View {
public:
    // Builds the view with the default image names (create() = constructor + initialise()).
    static std::shared_ptr<MWPlayerProgressView> create(const ui::Rect& frame);
    explicit MWPlayerProgressView(const ui::Rect& frame = {});
    // Fills the image names that are still empty with the defaults, resets the values and builds the
    // subviews (initUI). Subclasses call it after setting their own names.
    void initialise();

    // Image names (empty: the default at initialise()).
    const std::string& cacheThumb() const { return cacheThumb_; }
    void setCacheThumb(std::string name) { cacheThumb_ = std::move(name); }
    const std::string& playingThumb() const { return playingThumb_; }
    void setPlayingThumb(std::string name) { playingThumb_ = std::move(name); }
    const std::string& progressTrackImage() const { return progressTrackImage_; }
    void setProgressTrackImage(std::string name) { progressTrackImage_ = std::move(name); }
    const std::string& playingProgressTrackImage() const { return playingProgressTrackImage_; }
    void setPlayingProgressTrackImage(std::string name) { playingProgressTrackImage_ = std::move(name); }
    const std::string& progressBackImage() const { return progressBackImage_; }
    void setProgressBackImage(std::string name) { progressBackImage_ = std::move(name); }

    bool allowDrag() const { return allowDrag_; }
    void setAllowDrag(bool allow) { allowDrag_ = allow; }
    float actualCacheProgress() const { return actualCacheProgress_; }
    // Stores the real cache progress and moves the cache bar towards it (updateCacheProgress).
    void setActualCacheProgress(float progress);
    float currentCacheProgress() const { return currentCacheProgress_; }
    // Stores the shown cache progress only.
    void setCurrentCacheProgress(float progress) { currentCacheProgress_ = progress; }
    float currentPlayingProgress() const { return currentPlayingProgress_; }
    // Stores the played progress (held behind the cache edge) and moves the thumb and the played bar.
    void setCurrentPlayingProgress(float progress);
    bool isSliderDragging() const { return isSliderDragging_; }
    void setIsSliderDragging(bool dragging) { isSliderDragging_ = dragging; }
    bool isPlayThumbAnimationEnable() const { return isPlayThumbAnimationEnable_; }
    void setIsPlayThumbAnimationEnable(bool on) { isPlayThumbAnimationEnable_ = on; }
    bool seeking() const { return seeking_; }
    // While set, every touch is ignored.
    void setSeeking(bool seeking) { seeking_ = seeking; }
    float bufferDistant() const { return bufferDistant_; }
    void setBufferDistant(float points) { bufferDistant_ = points; }
    std::shared_ptr<MWPlayerProgressDelegate> target() const { return target_.lock(); }
    void setTarget(std::weak_ptr<MWPlayerProgressDelegate> target) { target_ = std::move(target); }

    void updateCacheProgress();
    void updatePlayingProgress();
    // The thumb's place as the played progress, then the target's drag-end callbacks.
    void computePlayingProgress();
    // Reloads the four images from the names; the back bar becomes (10, 20, 320, 8).
    void refreshUI();
    void removeCacheThumb();

    void touchesBegan(const ui::Touch& touch) override;
    void touchesMoved(const ui::Touch& touch) override;
    void touchesEnded(const ui::Touch& touch) override;
    void touchesCancelled(const ui::Touch& touch) override;

    const std::shared_ptr<ui::ImageView>& backBarView() const { return backBarView_; }
    const std::shared_ptr<ui::ImageView>& cacheThumbView() const { return cacheThumbView_; }
    const std::shared_ptr<ui::ImageView>& playingProgressView() const { return playingProgressView_; }
    const std::shared_ptr<ui::ImageView>& playingThumbView() const { return playingThumbView_; }
    const std::shared_ptr<ui::ImageView>& progressObitView() const { return progressObitView_; }

protected:
    virtual void initUI();
    // Whether touches are ignored now (too little cached, or seeking).
    bool ignoresTouches() const;
    // The fraction under a touch at `x` in the view.
    double fractionAt(double x) const;
    double thumbWidth() const;

    std::string cacheThumb_;
    std::string playingThumb_;
    std::string progressTrackImage_;
    std::string playingProgressTrackImage_;
    std::string progressBackImage_;
    bool allowDrag_ = true;
    float actualCacheProgress_ = 0;
    float currentCacheProgress_ = 0;
    float currentPlayingProgress_ = 0;
    bool isSliderDragging_ = false;
    bool isPlayThumbAnimationEnable_ = false;
    bool seeking_ = false;
    std::shared_ptr<ui::ImageView> backBarView_;
    std::shared_ptr<ui::ImageView> cacheThumbView_;
    std::shared_ptr<ui::ImageView> playingProgressView_;
    std::shared_ptr<ui::ImageView> playingThumbView_;
    std::shared_ptr<ui::ImageView> progressObitView_;
    float bufferDistant_ = 1.0f;
    std::weak_ptr<MWPlayerProgressDelegate> target_;
};
