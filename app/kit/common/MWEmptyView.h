#pragma once
// MWEmptyView: shown over a screen whose list is empty: a picture over the caller's text, optionally
// tappable. The caller sets the frame, which places the block at the view's vertical centre plus
// posOffSetY; callers may also change the picture and text colour and send update().
//
// Ownership: made with initWithContent(); the touch delegate is not retained. Main thread only.
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Color.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

class MWEmptyViewTouchDelegate {
public:
    virtual ~MWEmptyViewTouchDelegate() = default;
    virtual void touchEmptyView() {}
};

class MWEmptyView : public ui::View {
public:
    static constexpr int kImageTag = 7001;
    static constexpr int kTextTag = 7002;
    // Shown by update() when imageName names no picture.
    static constexpr const char* kFallbackImage = "zirudazijianying.png";

    // The view's own frame is empty until the caller sets it.
    static std::shared_ptr<MWEmptyView> initWithContent(const std::string& content, bool canTap);
    explicit MWEmptyView(const std::string& content);

    // Sets the frame and places the block (centre x kept, centre y = height / 2 + posOffSetY).
    void setFrame(const ui::Rect& frame);
    // Applies imageName and changeTextColor.
    void update();
    // The tap's action: tells the touch delegate.
    void touch();

    std::shared_ptr<MWEmptyViewTouchDelegate> emptyViewTouchDelegate() const { return touchDelegate_.lock(); }
    void setEmptyViewTouchDelegate(std::weak_ptr<MWEmptyViewTouchDelegate> d) {
        touchDelegate_ = std::move(d);
    }
    const std::shared_ptr<ui::Label>& emptyTextlabel() const { return emptyTextlabel_; }
    const std::shared_ptr<ui::View>& emptyBackgroundView() const { return emptyBackgroundView_; }
    const std::shared_ptr<ui::ImageView>& emptyImageView() const { return emptyImageView_; }
    const std::string& imageName() const { return imageName_; }
    void setImageName(const std::string& name) { imageName_ = name; }
    const std::optional<ui::Color>& changeTextColor() const { return changeTextColor_; }
    void setChangeTextColor(std::optional<ui::Color> c) { changeTextColor_ = std::move(c); }
    double posOffSetY() const { return posOffSetY_; }
    void setPosOffSetY(double y) { posOffSetY_ = y; }

protected:
    void boundsSizeDidChange(ui::Size oldSize) override;

private:
    void placeBlock();

    std::weak_ptr<MWEmptyViewTouchDelegate> touchDelegate_;
    std::shared_ptr<ui::Label> emptyTextlabel_;
    std::shared_ptr<ui::View> emptyBackgroundView_;
    std::string imageName_;
    std::shared_ptr<ui::ImageView> emptyImageView_;
    std::optional<ui::Color> changeTextColor_;
    double posOffSetY_ = 0;
};
