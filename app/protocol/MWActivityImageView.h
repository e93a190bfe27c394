#pragma once
// The network picture views of record pictures (MWActivityImageView) and contest entry tiles
// (MWActivityNetImageView, with a border). They load like MWNetImageView, through the shared image request
// queue and cache, but without blur and without the bundle and documents look-up in reload(), and they
// show a downloaded picture in one of three ways (animationType):
//   0  at once;
//   1  cross-fading over a cover with the old picture, 1.5 s;
//   2  a flip from the right, 0.5 s, the view staying touchable;
//   any other value: the picture is not shown.
// A picture from the memory cache is always shown at once. Unlike MWNetImageView, a loaded picture leaves
// the layer's border and background alone (callers set a border on the tiles).
//
// The activity delegate has MWNetImageViewDelegate's five optional methods and is that delegate (the view
// passed to them is this view). Main thread only; make the views with std::make_shared.
#include <memory>

#include "app/protocol/MWBorderedImageView.h"
#include "app/protocol/MWNetImageView.h"

using MWActivityImageViewDelegate = MWNetImageViewDelegate;

class MWActivityImageView : public MWNetImageView {
public:
    explicit MWActivityImageView(ui::Rect frame = {}) : MWNetImageView(frame) {}

    // Not retained.
    std::weak_ptr<MWActivityImageViewDelegate> activityDelegate() const { return delegate(); }
    void setActivityDelegate(std::weak_ptr<MWActivityImageViewDelegate> d) { setDelegate(std::move(d)); }
    int animationType() const { return animationType_; }
    void setAnimationType(int type) { animationType_ = type; }

    // Without a request held and with an address: a memory-cache picture is shown at once and told as
    // finishShowImage; otherwise the request is sent (unless loading waits for a tap), and the default
    // picture shows while nothing else does.
    void reload() override;
    void requestDidFinishLoad(const std::shared_ptr<net::ImageRequest>& request) override;

    static constexpr double kCrossFadeDuration = 1.5;
    static constexpr double kFlipDuration = 0.5;

protected:
    // Stops the spinner only.
    void imageViewDidLoadImage(const ui::ImagePtr& image) override;

private:
    void flipTo(const ui::ImagePtr& picture);

    int animationType_ = 0;
};

// A contest entry tile's picture: an activity picture view with a border, whose layer clips the picture to
// its rounded bounds.
class MWActivityNetImageView : public MWBorderedImageView<MWActivityImageView> {
public:
    explicit MWActivityNetImageView(ui::Rect frame = {}) : MWBorderedImageView<MWActivityImageView>(frame) {}
    // The border marks when it is rebuilt; the picture comes through setImage.
    const std::type_info* markedDrawingClass() const override { return &typeid(MWActivityNetImageView); }
    // The picture first, the border over it.
    const std::type_info* pictureFirstClass() const override { return &typeid(MWActivityNetImageView); }

    void setImage(ui::ImagePtr image) override;
};
