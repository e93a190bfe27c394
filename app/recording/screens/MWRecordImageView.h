#pragma once
// MWRecordImageView: the record pages' 320-point photo slideshow. It shows "newRecordPlay_DefaultBg" until
// a picture is there, then changes to another finished picture at random every 5.0 s while the slideshow
// runs (beganImageAnimation … stopImageAnimation). Two overlays ask for photos: showAlertType (a plain
// panel with an add-photo button) and recordConfirmAlert (the unlit star field with a rounded panel);
// both buttons send addPhotosPress. A tap elsewhere sends recordImageViewPress.
//
// Pictures come from local paths (setImageURLs, addOnePhoto); network addresses in a list are left out
// here (the photo wall hands its downloaded files over as paths). Thread contract: main thread only. The
// delegate is not retained; randomness comes from core::Random::shared().
#include <memory>
#include <string>
#include <vector>

#include "app/recording/screens/MWRecordFunctionDelegate.h"
#include "platform/core/Timer.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"

class MWRecordImageView : public ui::View {
public:
    static constexpr double kChangeSeconds = 5.0;
    static constexpr const char* kDefaultPicture = "newRecordPlay_DefaultBg";

    static std::shared_ptr<MWRecordImageView> create(const ui::Rect& frame);
    explicit MWRecordImageView(const ui::Rect& frame) : ui::View(frame) {}

    // Replaces the pictures with the files of the list, up to its first empty entry.
    void setImageURLs(const std::vector<std::string>& paths);
    void addOnePhoto(const ui::ImagePtr& image);
    void beganImageAnimation();
    void stopImageAnimation();
    void removeAllImages();
    // One change now (what the 5 s timer does).
    void exchangeImage();

    void showAlertType();
    void removeAlert();
    void recordConfirmAlert();
    void removeConfirmAlert();
    void recordAddButtonVisible(bool visible);

    bool handleTap(const ui::Touch& touch) override;

    std::shared_ptr<MWRecordImageViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<MWRecordImageViewDelegate> d) { delegate_ = std::move(d); }
    size_t imageCount() const { return images_.size(); }
    ui::ImagePtr shownImage() const { return imageView_->image(); }
    bool isAnimating() const { return timer_.isValid(); }
    const ui::ViewPtr& alertView() const { return alertView_; }
    const ui::ViewPtr& confirmAlertView() const { return confirmAlertView_; }
    const std::shared_ptr<ui::Button>& confirmAddButton() const { return confirmAddButton_; }

private:
    void build();
    void show(const ui::ImagePtr& image);
    std::shared_ptr<ui::Button> addPhotoButton(const ui::Rect& frame, const char* picture);

    std::shared_ptr<ui::ImageView> imageView_;
    std::vector<ui::ImagePtr> images_;
    ui::ViewPtr alertView_;
    ui::ViewPtr confirmAlertView_;
    std::shared_ptr<ui::Button> confirmAddButton_;
    core::Timer timer_;
    bool running_ = false;
    std::weak_ptr<MWRecordImageViewDelegate> delegate_;
};
