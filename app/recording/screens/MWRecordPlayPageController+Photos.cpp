// The record play pages' photos: the photo wall's pictures as the slideshow, the add-photo prompt, and the
// way to more photos (sign-in or the photo-wall page).
#include "app/account/GWSIgnUpItem.h"
#include "app/account/GWSignUpManager.h"
#include "app/account/MWAccountCommonMethod.h"
#include "app/account/MWAccountNotifications.h"
#include "app/account/photowall/MWPhotoWallHelper.h"
#include "app/account/photowall/MWPhotoWallNotifications.h"
#include "app/recording/screens/MWRecordImageView.h"
#include "app/recording/screens/MWRecordPlayPageController.h"
#include "platform/ui/NavigationController.h"

namespace {
// One maker serves all pages. As a local static it is built on first use, so it can be set at any
// point of start-up; until then it is empty.
MWRecordPlayPageController::PhotoWallScreenMaker& photoWallMaker() {
    static MWRecordPlayPageController::PhotoWallScreenMaker maker;
    return maker;
}
} // namespace

void MWRecordPlayPageController::setPhotoWallScreenMaker(PhotoWallScreenMaker maker) {
    photoWallMaker() = std::move(maker);
}

MWRecordPlayPageController::PhotoWallScreenMaker MWRecordPlayPageController::photoWallScreenMaker() {
    return photoWallMaker();
}

void MWRecordPlayPageController::showPhotoPrompt() {
    imageView_->showAlertType();
}

// Rebuilds the picture list from the start, so it can be called again after any change. Signed
// out, the list stays empty and the page asks for photos.
void MWRecordPlayPageController::showPhotos() {
    observePhotos();
    imageView_->removeAlert();
    imageView_->removeConfirmAlert();
    currentImages_.clear();
    if (MWAccountCommonMethod::isLogin()) {
        for (const auto& photo : MWPhotoWallHelper::getAllPhotoData()) {
            if (auto path = photo.imagePath()) currentImages_.push_back(*path);
        }
    }
    // An empty list given to setImageURLs would keep the old pictures, so they are removed
    // explicitly here.
    if (currentImages_.empty()) {
        imageView_->removeAllImages();
        showPhotoPrompt();
        return;
    }
    imageView_->setImageURLs(currentImages_);
}

void MWRecordPlayPageController::observePhotos() {
    // The three observers are registered together, so one token stands for all. Without this check
    // each sign-in, which calls showPhotos again, would add another set.
    if (loginToken_.active()) return;
    // The observers hold the page weakly, so a registration does not keep a closed page alive.
    std::weak_ptr<MWRecordPlayPageController> weak =
        std::static_pointer_cast<MWRecordPlayPageController>(shared_from_this());
    auto& center = core::NotificationCenter::defaultCenter();
    loginToken_ = center.addObserver(kMWAccountLoginNotification, [weak](const core::Notification&) {
        if (auto s = weak.lock()) s->showPhotos();
    });
    logoutToken_ = center.addObserver(kMWAccountLogoutNotification, [weak](const core::Notification&) {
        auto s = weak.lock();
        if (!s) return;
        // Forgetting the paths lets the same photos be accepted again after the next sign-in.
        s->currentImages_.clear();
        s->imageView_->removeAllImages();
        s->showPhotoPrompt();
    });
    photoToken_ = center.addObserver(MWPhotoWallDataUpdated, [weak](const core::Notification& n) {
        if (auto s = weak.lock()) s->onePhotoDownLoadFinish(n.userInfo);
    });
}

// Adds one photo to the running slideshow without restarting it. Messages of another type, without
// a text path, or for a file already listed are ignored.
void MWRecordPlayPageController::onePhotoDownLoadFinish(const core::Json& info) {
    if (!info.is_object() || info.value("type", core::Json()) != core::Json(1)) return;
    const auto& path = info.value("path", core::Json());
    if (!path.is_string()) return;
    const std::string file = path.get<std::string>();
    for (const auto& shown : currentImages_) {
        if (shown == file) return;
    }
    auto image = ui::Image::fromFile(file);
    if (!image) return;
    // The path is kept only once the picture could be read, so a file that failed can be taken by
    // a later message.
    currentImages_.push_back(file);
    imageView_->removeAlert();
    imageView_->removeConfirmAlert();
    imageView_->addOnePhoto(*image);
}

// Signed out, this starts the sign-in; the login notification then brings the photos in through
// showPhotos. Signed in, it opens the photo wall, or does nothing without a maker or a navigation
// controller.
void MWRecordPlayPageController::addPhotos() {
    if (!MWAccountCommonMethod::isLogin()) {
        GWSignUpHelper::setRootViewController(shared_from_this());
        // setPlatform fills the registered app id and callback; without them the page only says
        // "参数错误".
        GWSIgnUpItem item;
        item.setPlatform(1);
        item.setIsAnimation(true);
        GWSignUpManager::signWithItem(item);
        return;
    }
    auto& maker = photoWallMaker();
    auto nav = navigationController();
    if (!maker || !nav) return;
    if (auto page = maker()) nav->pushViewController(page, true);
}
