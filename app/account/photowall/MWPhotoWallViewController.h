#pragma once
// The photo wall screens.
//
// MWPhotoWallViewController, "我的照片": the signed-in user's wall from the local store, refreshed from the
// server at every appearance; the add tile asks for the camera or the album, and the picked (cropped)
// picture is uploaded, after which the wall is always fetched again (so it shows the server's wall, failed
// or not). Callers check the login before pushing it.
//
// MWGetOtherListViewController, "照片墙": another user's wall, fetched at every appearance behind the
// loading view; a failed fetch tells the user and closes the page. It is a list screen
// (MWListViewController) that fills itself (action state 4): the list's own request never runs, and the
// page has the list screen's gift-eggs offer.
//
// A tap on a photo opens the full-screen pager; further taps are ignored for one second.
//
// The device's image picker and photo album are handed in through imagePicker() and saveToAlbum(); without
// a picker no source is offered by the device and the sheet's choices do nothing.
//
// Thread contract: main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "app/account/photowall/MWPhotoData.h"
#include "app/account/photowall/MWPhotoWallView.h"
#include "app/kit/base/MWBaseViewController.h"
#include "app/library/MWTableViewController.h"
#include "app/protocol/transport/MWBaseAction.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Timer.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Image.h"

class MWPhotoWallUploadPhotoAction;
class MWPhotoWallGetListAction;
class MWPhotoWallGetOtherListAction;
class MWNewLoadingView;

enum class MWImagePickerSource { Camera, PhotoLibrary };

class MWPhotoWallViewController : public MWBaseViewController,
                                  public MWPhotoWallViewDelegate,
                                  public MWPhotoWallViewDataSource {
public:
    static constexpr const char* kTitle = "我的照片";
    static constexpr double kTapBlockSeconds = 1.0;

    // Presents the device's picker for `source` over `from` with cropping allowed; calls back with the
    // edited and the unedited picture (either may be null), or not at all when cancelled. Returns false
    // when the device does not offer the source.
    using ImagePicker =
        std::function<bool(MWImagePickerSource source, const std::shared_ptr<ui::ViewController>& from,
                           std::function<void(ui::ImagePtr edited, ui::ImagePtr original)> picked)>;
    static ImagePicker& imagePicker();
    // Saves a picture to the device's photo album (run on the serial work queue).
    using SaveToAlbum = std::function<void(const ui::ImagePtr& image)>;
    static SaveToAlbum& saveToAlbum();

    MWPhotoWallViewController();
    ~MWPhotoWallViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // MWPhotoWallViewDelegate / DataSource
    void onClickAddPhoto() override;
    void onClickOnePhoto(const MWPhotoData& photo) override;
    size_t countOfPhotos() override { return photos_.size(); }
    MWPhotoData photoDataAtIndex(size_t index) override {
        return index < photos_.size() ? photos_[index] : MWPhotoData{};
    }

    // The picker's answer: saves a camera picture to the album, uploads the edited one.
    void imagePicked(MWImagePickerSource source, const ui::ImagePtr& edited, const ui::ImagePtr& original);
    // Reloads the photos from the store and the grid; closes the waiting dialog.
    void refreshFromStore();

    const std::vector<MWPhotoData>& photos() const { return photos_; }
    const std::shared_ptr<MWPhotoWallView>& wallView() const { return wall_; }
    bool isWaiting() const { return waiting_ && waiting_->isVisible(); }
    bool isBusy() const { return uploadAction_ || listAction_; }

private:
    std::shared_ptr<MWPhotoWallViewController> self();
    void startList(core::Json info);
    void onUploaded(const core::Notification& note);
    void onList(const core::Notification& note);
    void closeWaiting();
    void cancelUpload();

    std::vector<MWPhotoData> photos_;
    std::shared_ptr<MWPhotoWallView> wall_;
    std::shared_ptr<ui::AlertView> waiting_;
    std::shared_ptr<MWPhotoWallUploadPhotoAction> uploadAction_;
    std::shared_ptr<MWPhotoWallGetListAction> listAction_;
    std::vector<core::ObserverToken> observers_;
    bool blocked_ = false;
    core::Timer unblock_;
};

class MWGetOtherListViewController : public MWListViewController,
                                     public MWPhotoWallViewDelegate,
                                     public MWPhotoWallViewDataSource {
public:
    static constexpr const char* kTitle = "照片墙";
    static constexpr const char* kFailedMessage = "拉取用户照片墙失败";

    explicit MWGetOtherListViewController(int64_t userID);
    ~MWGetOtherListViewController() override;
    static std::shared_ptr<MWGetOtherListViewController> initWithUserID(int64_t userID) {
        return std::make_shared<MWGetOtherListViewController>(userID);
    }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void onAction(const std::shared_ptr<MWBaseAction>& action, const MWActionData& data) override;
    void onAction(const std::shared_ptr<MWBaseAction>& action, const core::Error& error) override;
    void onClickOnePhoto(const MWPhotoData& photo) override;
    size_t countOfPhotos() override { return photos_.size(); }
    MWPhotoData photoDataAtIndex(size_t index) override {
        return index < photos_.size() ? photos_[index] : MWPhotoData{};
    }

    int64_t userID() const { return userID_; }
    const std::vector<MWPhotoData>& photos() const { return photos_; }
    const std::shared_ptr<MWPhotoWallOtherView>& wallView() const { return wall_; }
    bool isLoading() const { return loading_ != nullptr; }
    bool isBusy() const { return action_ != nullptr; }

private:
    std::shared_ptr<MWGetOtherListViewController> self();
    void removeLoading();

    int64_t userID_;
    std::vector<MWPhotoData> photos_;
    std::shared_ptr<MWPhotoWallOtherView> wall_;
    std::shared_ptr<MWNewLoadingView> loading_;
    std::shared_ptr<MWPhotoWallGetOtherListAction> action_;
    bool blocked_ = false;
    core::Timer unblock_;
};
