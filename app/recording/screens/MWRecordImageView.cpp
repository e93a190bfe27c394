#include "app/recording/screens/MWRecordImageView.h"

#include <algorithm>
#include <array>

#include "app/foundation/MWUtilityClass.h"
#include "app/recording/screens/MWRecordBackRoundView.h"
#include "platform/core/Random.h"
#include "platform/ui/Animation.h"

namespace {
constexpr std::array<const char*, 4> kTransitionTypes = {"fade", "reveal", "moveIn", "push"};
constexpr std::array<const char*, 4> kTransitionSides = {"fromLeft", "fromBottom", "fromRight", "fromTop"};
} // namespace

std::shared_ptr<MWRecordImageView> MWRecordImageView::create(const ui::Rect& frame) {
    auto view = std::make_shared<MWRecordImageView>(frame);
    view->build();
    return view;
}

MWRecordImageView::~MWRecordImageView() {
    cancelLoads();
}

void MWRecordImageView::build() {
    setClipsToBounds(true);
    imageView1_ = std::make_shared<ui::ImageView>(bounds());
    imageView1_->setImageNamed(kDefaultPicture);
    imageView2_ = std::make_shared<ui::ImageView>(bounds());
    imageView2_->setHidden(true);
    addSubview(imageView2_);
    addSubview(imageView1_);
}

const std::shared_ptr<ui::ImageView>& MWRecordImageView::visibleImageView() const {
    return imageView1_->isHidden() ? imageView2_ : imageView1_;
}

ui::ImagePtr MWRecordImageView::shownImage() const {
    return visibleImageView()->image();
}

void MWRecordImageView::cancelLoads() {
    auto loaders = std::move(loadingViews_);
    loadingViews_.clear();
    for (const auto& loader : loaders) {
        loader->setActivityDelegate({});
        loader->stopLoading();
    }
}

void MWRecordImageView::removeTransitions() {
    imageView1_->layer().removeAnimationForKey(kTransitionKey);
    imageView2_->layer().removeAnimationForKey(kTransitionKey);
}

void MWRecordImageView::setImageURLs(const std::vector<std::string>& urls) {
    removeTransitions();
    visibleImageView()->setImageNamed(kDefaultPicture);
    if (urls.empty()) return;
    stopImageAnimation();
    cancelLoads();
    images_.clear();
    awaitingFirst_ = true;
    std::weak_ptr<MWActivityImageViewDelegate> me =
        std::static_pointer_cast<MWRecordImageView>(shared_from_this());
    ui::ImagePtr lastLocal;
    for (const auto& url : urls) {
        if (url.empty()) break;
        if (MWUtilityClass::isNetUrl(url)) {
            auto loader = std::make_shared<MWActivityImageView>(ui::Rect(0, 0, kSide, kSide));
            loader->setActivityDelegate(me);
            // Held before it loads: a picture in the memory cache arrives inside setUrlPath.
            loadingViews_.push_back(loader);
            loader->setUrlPath(url);
        } else if (auto image = ui::Image::fromFile(url)) {
            images_.push_back(*image);
            lastLocal = *image;
        }
    }
    if (lastLocal && awaitingFirst_) showFirst(lastLocal);
}

void MWRecordImageView::showFirst(const ui::ImagePtr& image) {
    awaitingFirst_ = false;
    animation(image);
    beganImageAnimation();
}

void MWRecordImageView::netImageViewFinishShowImage(MWNetImageView& view, const ui::ImagePtr& image) {
    auto it = std::find_if(loadingViews_.begin(), loadingViews_.end(),
                           [&](const auto& loader) { return loader.get() == &view; });
    if (it == loadingViews_.end()) return;
    auto loader = *it; // the loader reports from inside itself
    loadingViews_.erase(it);
    loader->setActivityDelegate({});
    if (!image) return;
    images_.push_back(image);
    if (awaitingFirst_) showFirst(image);
}

void MWRecordImageView::netImageViewDidFailLoadWithError(MWNetImageView& view,
                                                         const std::optional<core::Error>&) {
    auto it = std::find_if(loadingViews_.begin(), loadingViews_.end(),
                           [&](const auto& loader) { return loader.get() == &view; });
    if (it == loadingViews_.end()) return;
    auto loader = *it;
    loadingViews_.erase(it);
    loader->setActivityDelegate({});
}

void MWRecordImageView::addOnePhoto(const ui::ImagePtr& image) {
    if (!image) return;
    images_.push_back(image);
    if (images_.size() == 1) {
        awaitingFirst_ = false;
        removeTransitions();
        animation(image);
        beganImageAnimation();
    }
}

bool MWRecordImageView::animation(const ui::ImagePtr& image) {
    if (imageView1_->layer().animationForKey(kTransitionKey) ||
        imageView2_->layer().animationForKey(kTransitionKey)) {
        return false;
    }
    auto random = core::Random::shared();
    ui::Transition transition;
    transition.setType(kTransitionTypes[random->below(uint32_t(kTransitionTypes.size()))]);
    transition.setSubtype(kTransitionSides[random->below(uint32_t(kTransitionSides.size()))]);
    transition.setDuration(kTransitionSeconds);
    const auto& hidden = imageView1_->isHidden() ? imageView1_ : imageView2_;
    hidden->setImage(image);
    imageView1_->layer().addAnimation(transition, kTransitionKey);
    imageView2_->layer().addAnimation(transition, kTransitionKey);
    const bool firstHidden = imageView1_->isHidden();
    imageView1_->setHidden(!firstHidden);
    imageView2_->setHidden(firstHidden);
    return true;
}

void MWRecordImageView::scheduleChange() {
    std::weak_ptr<MWRecordImageView> weak = std::static_pointer_cast<MWRecordImageView>(shared_from_this());
    timer_.start(kChangeSeconds, false, [weak] {
        if (auto self = weak.lock()) self->exchangeImage();
    });
}

void MWRecordImageView::beganImageAnimation() {
    if (running_) return;
    running_ = true;
    scheduleChange();
}

void MWRecordImageView::stopImageAnimation() {
    running_ = false;
    timer_.invalidate();
}

void MWRecordImageView::removeAllImages() {
    stopImageAnimation();
    cancelLoads();
    images_.clear();
    awaitingFirst_ = false;
    removeTransitions();
    visibleImageView()->setImageNamed(kDefaultPicture);
}

void MWRecordImageView::exchangeImage() {
    if (images_.size() >= 2) {
        const auto shown = shownImage();
        std::vector<ui::ImagePtr> others;
        for (const auto& image : images_) {
            if (image != shown) others.push_back(image);
        }
        if (!others.empty()) animation(others[core::Random::shared()->below(uint32_t(others.size()))]);
    }
    if (running_) scheduleChange();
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
