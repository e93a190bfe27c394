#include "app/account/MWRoundNetImageView.h"

#include <filesystem>

#include "app/account/MWAccountCommonMethod.h"
#include "app/foundation/MWUtilityClass.h"
#include "platform/core/Files.h"
#include "platform/core/Log.h"

namespace {

const char* kRoundNetImageViewTag = "MWRoundNetImageView";

constexpr double kPictureCornerRadius = 6.0;
constexpr double kDefaultBorderWidth = 4.0;

ui::Color defaultBorderColor() {
    return ui::Color::rgb(6, 59, 104);
}

} // namespace

MWRoundNetImageView::MWRoundNetImageView(ui::Rect frame) : MWBorderedImageView<MWNetImageView>(frame) {
    showLocalPictures();
}

std::shared_ptr<MWRoundNetImageView> MWRoundNetImageView::create(ui::Rect frame) {
    auto view = std::make_shared<MWRoundNetImageView>(frame);
    view->refresh();
    return view;
}

std::string MWRoundNetImageView::savedAvatarPath() {
    return MWUtilityClass::fileWithPath("userInfo/user.png");
}

bool MWRoundNetImageView::showLocalPictures() {
    setDefaultImage(cachedBundleImage(kDefaultAvatarURL));
    const std::string saved = savedAvatarPath();
    if (!core::files::isRegularFile(saved)) {
        return false;
    }
    auto picture = ui::Image::fromFile(saved);
    if (!picture) {
        LOG_WARN(kRoundNetImageViewTag, "the saved avatar is not a picture: " << picture.error().message);
        return false;
    }
    setImage(picture.value());
    return true;
}

void MWRoundNetImageView::refresh() {
    if (showLocalPictures()) {
        return;
    }
    if (auto address = MWAccountCommonMethod::userBabyPic()) {
        setUrlPath(*address);
    }
}

void MWRoundNetImageView::setImage(ui::ImagePtr image) {
    const bool real = image && image != defaultImage();
    MWBorderedImageView<MWNetImageView>::setImage(std::move(image));
    layer().setMasksToBounds(true);
    layer().setCornerRadius(kPictureCornerRadius);
    setBackgroundColor(ui::Color::clear());
    setBorderType(1);
    if (real) {
        setBorderWidth(changeBorderWidth_ != 0 ? changeBorderWidth_ : kDefaultBorderWidth);
        setCornerRadius(kPictureCornerRadius);
        setBorderColor(changeBorderColor_ ? *changeBorderColor_ : defaultBorderColor());
    } else {
        setBorderWidth(0);
        setCornerRadius(0);
        setBorderColor(ui::Color::clear());
    }
}

void MWRoundNetImageView::requestDidFinishLoad(const std::shared_ptr<net::ImageRequest>& request) {
    if (this->request() && this->request() != request) {
        return;
    }
    auto response = std::dynamic_pointer_cast<MWURLImageResponse>(request->response());
    ui::ImagePtr picture = response ? response->image() : nullptr;
    setImage(picture);
    imageViewDidLoadImage(picture);
    tell([&](MWNetImageViewDelegate& d) { d.netImageViewDidLoadImage(*this, picture); });
    auto avatar = MWAccountCommonMethod::userBabyPic();
    if (picture && avatar && request->urlPath() == *avatar) {
        const std::string path = savedAvatarPath();
        core::files::createFolders(std::filesystem::path(path).parent_path().string());
        if (auto status = picture->writePng(path); !status) {
            LOG_WARN(kRoundNetImageViewTag, "cannot save the avatar: " << status.error().message);
        }
    }
    dropHeldRequest();
}

void MWRoundNetImageView::imageViewDidLoadImage(const ui::ImagePtr&) {
    if (autoDisplayActivityIndicator()) {
        activityIndicatorView()->stopAnimating();
    }
}
