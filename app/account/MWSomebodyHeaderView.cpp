#include "app/account/MWSomebodyHeaderView.h"

#include "app/account/MWFingureExpandView.h"
#include "app/account/MWRegion.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/protocol/MWNetImageView.h"
#include "app/statistics/MWStatHelper.h"
#include "platform/core/Clock.h"
#include "platform/ui/Image.h"
#include "platform/ui/Window.h"

namespace {

const ui::Color kGreyText = ui::Color::rgb(110, 110, 110);
// From the avatar's right edge to the header's right, 40 high, its foot 7 above the header's foot.
const ui::Rect kStripFrame{89, 167 - 7 - 40, 320 - 89, 40};

std::shared_ptr<ui::Label> greyLabel(const ui::Rect& frame, const std::string& text) {
    auto label = std::make_shared<ui::Label>(frame);
    label->setFont(ui::Font::system(16));
    label->setTextColor(kGreyText);
    label->setText(text);
    return label;
}

std::string genderWord(int32_t gender) {
    if (gender == 1) return "男宝宝";
    if (gender == 0 || gender == 3) return "未知";
    return "女宝宝";
}

} // namespace

MWSomebodyHeaderView::MWSomebodyHeaderView(const ui::Rect& frame) : ui::View(frame) {}

std::shared_ptr<MWSomebodyHeaderView> MWSomebodyHeaderView::create(const ui::Rect& frame) {
    auto view = std::make_shared<MWSomebodyHeaderView>(frame);
    view->build();
    return view;
}

void MWSomebodyHeaderView::build() {
    setClipsToBounds(true);
    std::weak_ptr<MWSomebodyHeaderView> weak =
        std::static_pointer_cast<MWSomebodyHeaderView>(shared_from_this());
    auto background = std::make_shared<ui::ImageView>(ui::Rect{0, 0, 320, 120});
    background->setImageNamed("baby_show_headerbg.png");
    addSubview(background);

    icon_ = std::make_shared<MWNetImageView>(ui::Rect{14, 80, 75, 75});
    icon_->setDefaultImage(ui::Image::named("gv_rank_cell_default.png"));
    icon_->layer().setCornerRadius(5);
    icon_->layer().setBorderWidth(2);
    icon_->layer().setBorderColor(ui::Color::whiteColor());
    icon_->setClipsToBounds(true);
    addSubview(icon_);
    auto iconButton = ui::Button::create(ui::ButtonType::Custom, ui::Rect{14, 80, 75, 75});
    iconButton->setAccessibilityLabel(kAvatarLabel);
    iconButton->addHandler(ui::ControlEventTouchUpInside, [weak](ui::Control&) {
        if (auto self = weak.lock()) self->iconTapped();
    });
    addSubview(iconButton);

    auto block = std::make_shared<ui::View>(ui::Rect{107, 80, 160, 60});
    block->setBackgroundColor(ui::Color::clear());
    name_ = std::make_shared<ui::Label>(ui::Rect{0, 3, 115, 17});
    name_->setFont(ui::Font::boldSystem(17));
    sexAndAge_ = std::make_shared<ui::Label>(ui::Rect{0, 20, 165, 14});
    sexAndAge_->setFont(ui::Font::boldSystem(10));
    region_ = std::make_shared<ui::Label>(ui::Rect{70, 20, 165, 14});
    region_->setFont(ui::Font::boldSystem(10));
    for (const auto& label : {name_, sexAndAge_, region_})
        block->addSubview(label);
    addSubview(block);

    auto separator = std::make_shared<ui::View>(ui::Rect{0, 166, 320, 1});
    separator->setBackgroundColor(ui::Color::rgb(220, 220, 220));
    addSubview(separator);

    photoView_ = std::make_shared<ui::View>(kStripFrame);
    photoView_->setBackgroundColor(ui::Color::clear());
    addSubview(photoView_);
    imageWallButton_ = ui::Button::create(ui::ButtonType::Custom, kStripFrame);
    imageWallButton_->setAccessibilityLabel(kWallButtonLabel);
    imageWallButton_->addHandler(ui::ControlEventTouchUpInside, [weak](ui::Control&) {
        if (auto self = weak.lock()) self->imageWallButtonPress();
    });
    addSubview(imageWallButton_);

    setWallButton_ =
        ui::Button::create(ui::ButtonType::Custom, ui::Rect{17, kStripFrame.size.height / 2 - 9, 100, 20});
    setWallButton_->addSubview(greyLabel(ui::Rect{0, 0, 100, 20}, "我的照片墙"));
    setWallButton_->setHidden(true);
    setWallButton_->addHandler(ui::ControlEventTouchUpInside, [weak](ui::Control&) {
        if (auto self = weak.lock()) self->imageWallButtonPress();
    });
    photoView_->addSubview(setWallButton_);

    photoLabel_ = greyLabel(ui::Rect{109, 130, 170, 20}, "他的照片墙");
    photoLabel_->setHidden(true);
    addSubview(photoLabel_);
    countLabel_ = greyLabel(ui::Rect{250, 130, 170, 20}, "(0张)");
    countLabel_->setHidden(true);
    addSubview(countLabel_);
    makeArrow();
}

void MWSomebodyHeaderView::makeArrow() {
    arrow_ = std::make_shared<ui::ImageView>(
        ui::Rect{295 - kStripFrame.origin.x, kStripFrame.size.height / 2 - 9, 14, 17});
    arrow_->setImageNamed("babyshow_arrow.png");
    photoView_->addSubview(arrow_);
}

int32_t MWSomebodyHeaderView::converToAge(int32_t birthday) const {
    int32_t age = 0;
    if (isSelf_) {
        age = MWUtilityClass::getDateToDateYears(MWUtilityClass::stringToNSDate(birthday),
                                                 core::Clock::current());
    } else {
        age = birthday / kSecondsPerYear;
    }
    return age < 0 ? 0 : age;
}

std::string MWSomebodyHeaderView::sexAndAgeText(int32_t birthday, int32_t gender) const {
    const std::string word = genderWord(gender);
    if (birthday == 0) return "未知 " + word;
    const int32_t age = converToAge(birthday);
    if (age > 12) return "12岁+ " + word;
    return std::to_string(age) + "岁 " + word;
}

std::string MWSomebodyHeaderView::regionText(int32_t districtCode) {
    MWRegion region;
    region.setCode(std::to_string(districtCode));
    if (region.city() && !region.city()->empty()) return " " + *region.city();
    return "地点未知";
}

std::vector<MWPhotoData> MWSomebodyHeaderView::shownPhotos(const std::vector<MWPhotoData>& photos) {
    std::vector<MWPhotoData> allowed;
    for (const auto& photo : photos) {
        if (!photo.isInlegal) allowed.push_back(photo);
    }
    if (allowed.size() > kMaxThumbs) allowed.erase(allowed.begin(), allowed.end() - kMaxThumbs);
    return allowed;
}

void MWSomebodyHeaderView::updateUserInfo(const MWHomePageData& data) {
    allPhotoImages_ = data.photos;
    icon_->setUrlPath(data.figureURL.value_or(""));
    name_->setText(data.userName.value_or(""));
    sexAndAge_->setText(sexAndAgeText(data.birthday, data.gender));
    region_->setText(regionText(data.districtCode));
    updatePhotoWall(data.gender);
}

void MWSomebodyHeaderView::refreshPhotoWall(const MWHomePageData& data) {
    allPhotoImages_ = data.photos;
    for (const auto& sub : std::vector<ui::ViewPtr>(photoView_->subviews()))
        sub->removeFromSuperview();
    photoView_->addSubview(setWallButton_);
    makeArrow();
    updatePhotoWall(data.gender);
}

void MWSomebodyHeaderView::updatePhotoWall(int32_t gender) {
    const auto photos = shownPhotos(allPhotoImages_);
    imageWallButton_->setEnabled(true);
    if (!photos.empty()) {
        arrow_->setHidden(false);
        setWallButton_->setHidden(true);
        photoLabel_->setHidden(true);
        countLabel_->setHidden(true);
    } else if (isSelf_) {
        setWallButton_->setEnabled(true);
        setWallButton_->setHidden(false);
        photoLabel_->setHidden(true);
        countLabel_->setHidden(false);
    } else {
        imageWallButton_->setEnabled(false);
        setWallButton_->setHidden(true);
        photoLabel_->setText(gender == 2 ? "她的照片墙" : "他的照片墙");
        photoLabel_->setHidden(false);
        countLabel_->setHidden(false);
    }
    // Thumbnails of an earlier layout go first, so a shorter list never leaves stale pictures behind.
    for (size_t i = 0; i < kMaxThumbs; ++i) {
        if (auto old = photoView_->viewWithTag(kThumbTagBase + int(i))) old->removeFromSuperview();
    }
    const double top = kStripFrame.size.height / 2 - 16;
    for (size_t i = 0; i < photos.size(); ++i) {
        auto holder = std::make_shared<ui::View>(ui::Rect{18 + 37.0 * double(i), top, 33, 33});
        holder->setTag(kThumbTagBase + int(i));
        auto thumb = std::make_shared<MWNetImageView>(ui::Rect{0, 0, 33, 33});
        thumb->setDefaultImage(ui::Image::named("gv_rank_cell_default.png"));
        thumb->setUrlPath(photos[i].iconURL.value_or(""));
        holder->addSubview(thumb);
        photoView_->addSubview(holder);
    }
}

void MWSomebodyHeaderView::imageWallButtonPress() {
    auto delegate = headerDelegate_.lock();
    if (!delegate) return;
    if (isSelf_) {
        delegate->setPhotoWallClick();
        MWStatHelper::reportEvent("MWStat_4_3_MyBabyWallClicked");
    } else {
        delegate->photoWallClick();
    }
}

void MWSomebodyHeaderView::iconTapped() {
    auto w = window();
    if (!w) return;
    auto expand = MWFingureExpandView::initWithImage(icon_);
    w->addSubview(expand);
    expand->showFromCenterToFullScreen();
}
