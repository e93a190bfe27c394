#pragma once
// MWRecordImageView: the record pages' 320-point photo slideshow. It shows "newRecordPlay_DefaultBg" until
// a picture is there, then changes to another finished picture at random every 5.0 s while the slideshow
// runs (beganImageAnimation … stopImageAnimation). Two overlays ask for photos: showAlertType (a plain
// panel with an add-photo button) and recordConfirmAlert (the unlit star field with a rounded panel);
// both buttons send addPhotosPress. A tap elsewhere sends recordImageViewPress.
//
//     imageView->setImageURLs({"/home/…/Documents/photo/1.jpg", "http://…/2.jpg"});
//
// A list holds local paths, read at once, and network addresses, each loaded by an MWActivityImageView
// (the shared picture queue and cache) and added to the finished pictures when it arrives. The first
// picture shown is the list's last local one, or without any the first network picture to arrive.
//
// Every change goes through a transition of 0.7 s (key "aaa") of a random type (fade, reveal, move-in,
// push) from a random side: the new picture goes to the hidden one of two stacked picture views, both get
// the transition and they swap their hidden states. A change while a transition still runs is skipped.
//
// Thread contract: main thread only. The delegate is not retained; randomness comes from
// core::Random::shared().
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/protocol/MWActivityImageView.h"
#include "app/recording/screens/MWRecordFunctionDelegate.h"
#include "platform/core/Timer.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"

class MWRecordImageView : public ui::View, public MWActivityImageViewDelegate {
public:
    static constexpr double kChangeSeconds = 5.0;
    static constexpr double kTransitionSeconds = 0.7;
    static constexpr const char* kTransitionKey = "aaa";
    static constexpr const char* kDefaultPicture = "newRecordPlay_DefaultBg";
    static constexpr double kSide = 320;

    static std::shared_ptr<MWRecordImageView> create(const ui::Rect& frame);
    explicit MWRecordImageView(const ui::Rect& frame) : ui::View(frame) {}
    ~MWRecordImageView() override;

    // Shows the default picture; a non-empty list then replaces the pictures and loads of an earlier one
    // with its entries up to the first empty one.
    void setImageURLs(const std::vector<std::string>& urls);
    // A finished picture; the only one is shown at once and starts the changes.
    void addOnePhoto(const ui::ImagePtr& image);
    // Starts the changes (the first one 5.0 s later) unless they run.
    void beganImageAnimation();
    void stopImageAnimation();
    // Stops, drops every picture and load, and shows the default picture.
    void removeAllImages();
    // One change: another finished picture at random (with two or more), then the next change is
    // scheduled while the slideshow runs.
    void exchangeImage();
    // Shows `image` through a random transition; false, and nothing changes, while one still runs.
    bool animation(const ui::ImagePtr& image);

    void showAlertType();
    void removeAlert();
    void recordConfirmAlert();
    void removeConfirmAlert();
    void recordAddButtonVisible(bool visible);

    bool handleTap(const ui::Touch& touch) override;

    // The network loaders report here.
    void netImageViewFinishShowImage(MWNetImageView& view, const ui::ImagePtr& image) override;
    void netImageViewDidFailLoadWithError(MWNetImageView& view,
                                          const std::optional<core::Error>& error) override;

    std::shared_ptr<MWRecordImageViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<MWRecordImageViewDelegate> d) { delegate_ = std::move(d); }
    // Finished pictures.
    size_t imageCount() const { return images_.size(); }
    // Network pictures still loading.
    size_t loadingCount() const { return loadingViews_.size(); }
    // The picture on the visible picture view.
    ui::ImagePtr shownImage() const;
    const std::shared_ptr<ui::ImageView>& visibleImageView() const;
    bool isAnimating() const { return running_; }
    const ui::ViewPtr& alertView() const { return alertView_; }
    const ui::ViewPtr& confirmAlertView() const { return confirmAlertView_; }
    const std::shared_ptr<ui::Button>& confirmAddButton() const { return confirmAddButton_; }

private:
    void build();
    void cancelLoads();
    void removeTransitions();
    void scheduleChange();
    void showFirst(const ui::ImagePtr& image);
    std::shared_ptr<ui::Button> addPhotoButton(const ui::Rect& frame, const char* picture);

    // Two stacked picture views; exactly one is visible.
    std::shared_ptr<ui::ImageView> imageView1_;
    std::shared_ptr<ui::ImageView> imageView2_;
    std::vector<ui::ImagePtr> images_;
    std::vector<std::shared_ptr<MWActivityImageView>> loadingViews_;
    // The current list has not shown a picture yet.
    bool awaitingFirst_ = false;
    ui::ViewPtr alertView_;
    ui::ViewPtr confirmAlertView_;
    std::shared_ptr<ui::Button> confirmAddButton_;
    core::Timer timer_;
    bool running_ = false;
    std::weak_ptr<MWRecordImageViewDelegate> delegate_;
};
