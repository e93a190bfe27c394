#include "app/recording/screens/MWRecordImageView.h"

#include "app/recording/screens/MWRecordBackRoundView.h"
#include "platform/core/Random.h"

std::shared_ptr<MWRecordImageView> MWRecordImageView::create(const ui::Rect& frame) {
    auto view = std::make_shared<MWRecordImageView>(frame);
    view->build();
    return view;
}

void MWRecordImageView::build() {
    setClipsToBounds(true);
    imageView_ = std::make_shared<ui::ImageView>(bounds());
    imageView_->setImageNamed(kDefaultPicture);
    addSubview(imageView_);
}

void MWRecordImageView::show(const ui::ImagePtr& image) {
    imageView_->setImage(image);
}

void MWRecordImageView::setImageURLs(const std::vector<std::string>& paths) {
    imageView_->setImageNamed(kDefaultPicture);
    if (paths.empty()) return;
    removeAllImages();
    for (const auto& path : paths) {
        if (path.empty()) break;
        if (path.rfind("http", 0) == 0) continue;
        if (auto image = ui::Image::fromFile(path)) images_.push_back(*image);
    }
    if (!images_.empty()) {
        show(images_.back());
        beganImageAnimation();
    }
}

void MWRecordImageView::addOnePhoto(const ui::ImagePtr& image) {
    if (!image) return;
    images_.push_back(image);
    if (images_.size() == 1) {
        show(image);
        beganImageAnimation();
    }
}

void MWRecordImageView::beganImageAnimation() {
    if (running_) return;
    running_ = true;
    std::weak_ptr<MWRecordImageView> weak = std::static_pointer_cast<MWRecordImageView>(shared_from_this());
    timer_.start(kChangeSeconds, true, [weak] {
        if (auto self = weak.lock()) self->exchangeImage();
    });
}

void MWRecordImageView::stopImageAnimation() {
    running_ = false;
    timer_.invalidate();
}

void MWRecordImageView::removeAllImages() {
    stopImageAnimation();
    images_.clear();
    imageView_->setImageNamed(kDefaultPicture);
}

void MWRecordImageView::exchangeImage() {
    if (images_.size() < 2) return;
    const auto shown = imageView_->image();
    auto random = core::Random::shared();
    for (;;) {
        const auto& pick = images_[random->below(uint32_t(images_.size()))];
        if (pick != shown) {
            show(pick);
            return;
        }
    }
}

std::shared_ptr<ui::Button> MWRecordImageView::addPhotoButton(const ui::Rect& frame, const char* picture) {
    auto button = std::make_shared<ui::Button>(frame);
    button->setImageNamed(picture);
    button->setTitle("添加照片");
    std::weak_ptr<MWRecordImageView> weak = std::static_pointer_cast<MWRecordImageView>(shared_from_this());
    button->addHandler(ui::ControlEventTouchUpInside, [weak](ui::Control&) {
        auto self = weak.lock();
        if (!self) return;
        if (auto d = self->delegate_.lock()) d->addPhotosPress();
    });
    return button;
}

void MWRecordImageView::showAlertType() {
    removeAlert();
    alertView_ = std::make_shared<ui::View>(bounds());
    alertView_->setBackgroundColor(ui::Color::rgb(236, 233, 226));
    alertView_->addSubview(addPhotoButton(ui::Rect(110, 110, 100, 100), "newRecorPlay_addPhoto"));
    addSubview(alertView_);
}

void MWRecordImageView::removeAlert() {
    if (alertView_) alertView_->removeFromSuperview();
    alertView_.reset();
}

void MWRecordImageView::recordConfirmAlert() {
    removeConfirmAlert();
    auto field = MWRecordBackRoundView::create(bounds());
    auto panel = std::make_shared<ui::View>(ui::Rect(80, 90, 160, 140));
    panel->setBackgroundColor(ui::Color{1, 1, 1, 0.85});
    panel->layer().setCornerRadius(10);
    confirmAddButton_ = addPhotoButton(ui::Rect(30, 20, 100, 100), "new_record_addphoto");
    panel->addSubview(confirmAddButton_);
    field->addSubview(panel);
    confirmAlertView_ = field;
    addSubview(confirmAlertView_);
}

void MWRecordImageView::removeConfirmAlert() {
    if (confirmAlertView_) confirmAlertView_->removeFromSuperview();
    confirmAlertView_.reset();
    confirmAddButton_.reset();
}

void MWRecordImageView::recordAddButtonVisible(bool visible) {
    if (confirmAddButton_) confirmAddButton_->setHidden(!visible);
}

bool MWRecordImageView::handleTap(const ui::Touch& touch) {
    (void)touch;
    if (auto d = delegate_.lock()) d->recordImageViewPress();
    return true;
}
