/*
 * Builds the sign-in panel of a page and keeps its texts and avatar in step with the account. Two
 * blocks share the same place beside the avatar: a guest block with the birthday set on this
 * device, and a signed-in block with a name and a summary line. create() lays out both, then
 * refreshPhotoIcon() reads the sign-in state, shows one and hides the other, and refills the
 * signed-in texts. The guest birthday is refreshed separately, by a notification. Taps are passed
 * on to a delegate.
 */
#include "app/account/MWMyHomePageLoginView.h"

#include <filesystem>

#include "app/account/MWAccountCommonMethod.h"
#include "app/account/MWGetActionUserInfo.h"
#include "app/catalogue/MWAgeConfirmView.h"
#include "app/foundation/MWDateCategories.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/protocol/MWNetImageView.h"
#include "platform/core/AppFolders.h"
#include "platform/core/Clock.h"
#include "platform/core/Numbers.h"
#include "platform/core/PropertyList.h"
#include "platform/ui/Image.h"

namespace {

const ui::Color kNameColor = ui::Color::rgb(92, 64, 51);

std::shared_ptr<ui::Label> makeLabel(const ui::Rect& frame, const ui::Font& font, const ui::Color& color) {
    auto label = std::make_shared<ui::Label>(frame);
    label->setFont(font);
    label->setTextColor(color);
    label->setBackgroundColor(ui::Color::clear());
    return label;
}

} // namespace

MWMyHomePageLoginView::MWMyHomePageLoginView(const ui::Rect& frame) : ui::View(frame) {}

// The view must already be owned by a shared_ptr before build() runs, because build() calls
// shared_from_this(); that is why the layout is not done in the constructor. refreshPhotoIcon()
// comes second since it writes to subviews that build() makes.
std::shared_ptr<MWMyHomePageLoginView> MWMyHomePageLoginView::create(const ui::Rect& frame) {
    auto view = std::make_shared<MWMyHomePageLoginView>(frame);
    view->build();
    view->refreshPhotoIcon();
    std::weak_ptr<MWMyHomePageLoginView> weak = view;
    // The observation is stored in the view itself, so the handler holds only a weak pointer; a
    // strong one would form a cycle and keep the view alive.
    view->birthdayObservation_ = core::NotificationCenter::defaultCenter().addObserver(
        kNotificationUpdateBirthday, [weak](const core::Notification&) {
            if (auto self = weak.lock()) self->updateBirthday();
        });
    return view;
}

void MWMyHomePageLoginView::build() {
    setBackgroundColor(ui::Color::clear());
    std::weak_ptr<MWMyHomePageLoginView> weak =
        std::static_pointer_cast<MWMyHomePageLoginView>(shared_from_this());

    // The half-white strip across the lower part, with its arrow.
    auto strip = std::make_shared<ui::View>(ui::Rect{0, kHeight - 50, kWidth, 50});
    strip->setBackgroundColor(ui::Color::white(1, 0.5));
    auto arrow = std::make_shared<ui::ImageView>(ui::Rect{kWidth - 25, 18, 8, 14});
    arrow->setImageNamed("myPage_loginView_disclosure.png");
    strip->addSubview(arrow);
    addSubview(strip);

    // The 60 × 60 avatar sits centred in the 70 × 70 edge picture, 5 points in on each side (15 +
    // 5 = 20, 28 + 5 = 33). Change both frames together.
    const ui::Rect avatarFrame{20, 33, 60, 60};
    auto edge = std::make_shared<ui::ImageView>(ui::Rect{15, 28, 70, 70});
    edge->setImageNamed("cell_single_edge_audio.png");
    addSubview(edge);
    avatarView_ = std::make_shared<MWNetImageView>(avatarFrame);
    avatarView_->setDefaultImage(ui::Image::named("personal_headIcon_default.png"));
    avatarView_->setClipsToBounds(true);
    addSubview(avatarView_);

    // Covers the bottom 15 points of the avatar: 33 + 60 - 15 = 78. Added after the avatar so that
    // it is drawn over it.
    guestMark_ = std::make_shared<ui::View>(ui::Rect{20, 78, 60, 15});
    guestMark_->setBackgroundColor(ui::Color::white(0, 0.5));
    auto guestText = makeLabel(ui::Rect{0, 0, 60, 15}, ui::Font::system(10), ui::Color::whiteColor());
    guestText->setText("未登录");
    guestText->setTextAlignment(ui::TextAlignment::Center);
    guestMark_->addSubview(guestText);
    addSubview(guestMark_);

    // Transparent button over the avatar, its edge and the guest mark; it is added after them so
    // that it receives the touches. It has no title, hence the accessibility label.
    avatarButton_ = ui::Button::create(ui::ButtonType::Custom, ui::Rect{15, 28, 70, 70});
    avatarButton_->setAccessibilityLabel(kAvatarLabel);
    avatarButton_->addHandler(ui::ControlEventTouchUpInside, [weak](ui::Control&) {
        if (auto self = weak.lock()) self->iconTapped();
    });
    addSubview(avatarButton_);

    // The guest birthday block.
    guestBlock_ = std::make_shared<ui::View>(ui::Rect{95, kHeight - 50, 200, 50});
    auto caption = makeLabel(ui::Rect{0, 4, 200, 20}, ui::Font::system(17), kNameColor);
    caption->setText("出生日期:");
    guestBlock_->addSubview(caption);
    birthdayLabel_ = makeLabel(ui::Rect{0, 26, 200, 20}, ui::Font::system(17), kNameColor);
    guestBlock_->addSubview(birthdayLabel_);
    birthdayButton_ = ui::Button::create(ui::ButtonType::Custom, ui::Rect{0, 0, 200, 50});
    birthdayButton_->addHandler(ui::ControlEventTouchUpInside, [weak](ui::Control&) {
        if (auto self = weak.lock()) self->birthdayTapped();
    });
    guestBlock_->addSubview(birthdayButton_);
    addSubview(guestBlock_);
    // The first fill has to wait until birthdayLabel_ exists, and refreshPhotoIcon() does not
    // touch this label.
    updateBirthday();

    // The signed-in text block.
    userBlock_ = std::make_shared<ui::View>(ui::Rect{95, kHeight - 50, kWidth - 95, 50});
    nameLabel_ = makeLabel(ui::Rect{0, 4, 190, 22}, ui::Font::boldSystem(17), kNameColor);
    userBlock_->addSubview(nameLabel_);
    infoLabel_ = makeLabel(ui::Rect{0, 28, 190, 16}, ui::Font::boldSystem(12), ui::Color::rgb(110, 100, 90));
    userBlock_->addSubview(infoLabel_);
    // Added after the two labels so the whole block is tappable; it leads to the same delegate
    // call as the avatar.
    userButton_ = ui::Button::create(ui::ButtonType::Custom, ui::Rect{0, 0, kWidth - 95, 50});
    userButton_->addHandler(ui::ControlEventTouchUpInside, [weak](ui::Control&) {
        if (auto self = weak.lock()) self->iconTapped();
    });
    userBlock_->addSubview(userButton_);
    addSubview(userBlock_);
}

// Call this again after the sign-in state, avatar or profile changes. A picture file on the device
// wins over the account's avatar address; a file that is missing or cannot be decoded leaves local
// null and falls back to the address.
void MWMyHomePageLoginView::refreshPhotoIcon() {
    const auto avatarFile = MWGetActionUserInfo::avatarPicturePath();
    std::error_code ec;
    ui::ImagePtr local;
    // The error_code overload reports a file system failure as "not there" instead of throwing.
    if (std::filesystem::exists(avatarFile, ec)) {
        if (auto image = ui::Image::fromFile(avatarFile)) local = image.value();
    }
    if (local) {
        avatarView_->setImage(local);
    } else {
        avatarView_->setUrlPath(MWAccountCommonMethod::userBabyPic().value_or(""));
    }
    const bool signedIn = MWAccountCommonMethod::isLogin();
    guestMark_->setHidden(signedIn);
    guestBlock_->setHidden(signedIn);
    userBlock_->setHidden(!signedIn);
    userButton_->setHidden(!signedIn);
    updateUserInfo();
}

// Joins age, sex and city. Sex 1 gives "男宝宝", 0 and 3 give "未知", and every other value gives
// "女宝宝". A birthday of 0 means unset, so the age is skipped. Age 12 still reads "12岁", while 13
// reads "12岁+".
std::string MWMyHomePageLoginView::userInfoLine(int64_t birthday, int64_t sex,
                                                const std::optional<std::string>& city) {
    std::string sexText = sex == 1 ? "男宝宝" : (sex == 0 || sex == 3) ? "未知" : "女宝宝";
    const std::string region = city && !city->empty() ? *city : "地点未知";
    if (birthday == 0) return "未知 " + sexText + " " + region;
    const int32_t age = converToAge(birthday);
    if (age > 12) return "12岁+ " + sexText + " " + region;
    return std::to_string(age) + "岁 " + sexText + " " + region;
}

void MWMyHomePageLoginView::updateUserInfo() {
    // A missing name writes an empty text, so the name of an earlier account does not stay on the
    // label.
    nameLabel_->setText(MWAccountCommonMethod::userBabyName().value_or(""));
    const auto region = MWAccountCommonMethod::userBabyRegion();
    const auto city = region ? region->city() : std::nullopt;
    // The child's birthday set on this device wins over the account's; the account's counts only when
    // none was set.
    const int64_t birthday =
        MWGetActionUserInfo::storedBirthday().value_or(MWAccountCommonMethod::userBabyBirthDay());
    infoLabel_->setText(userInfoLine(birthday, MWAccountCommonMethod::userBabySex(), city));
}

void MWMyHomePageLoginView::updateBirthday() {
    birthdayLabel_->setText(readAgeFromPlist().value_or(kNoBirthday));
}

// Returns the birthday as date text, not an age. The plist must hold a non-empty array whose first
// element is a date; anything else gives nullopt, which updateBirthday() shows as kNoBirthday. The
// array checks must stay ahead of front().
std::optional<std::string> MWMyHomePageLoginView::readAgeFromPlist() {
    auto stored = core::PropertyList::read(core::AppFolders::documents() + "/ageDate/ageDate.plist");
    if (!stored || !stored->is_array() || stored->empty()) return std::nullopt;
    auto seconds = core::PropertyList::dateValue(stored->front());
    if (!seconds) return std::nullopt;
    return MWDateCategories::stringValue(*seconds);
}

// Whole years from the birthday, in seconds, to the current clock. The value is clamped to 32 bits
// first, so 3000000000 is taken as 2147483647 rather than wrapping to a negative date. A negative
// year count, from a birthday in the future, becomes 0.
int32_t MWMyHomePageLoginView::converToAge(int64_t birthday) {
    const auto born =
        MWUtilityClass::stringToNSDate(core::Numbers::clampFromDouble<int32_t>(double(birthday)));
    const int32_t years = MWUtilityClass::getDateToDateYears(born, core::Clock::current());
    return years < 0 ? 0 : years;
}

// Reached by guests and signed-in users alike, so the delegate has to tell them apart itself. The
// delegate is held weakly; once it is gone, taps do nothing.
void MWMyHomePageLoginView::iconTapped() {
    if (auto d = tapDelegate_.lock()) d->headerIconTapped();
}

void MWMyHomePageLoginView::birthdayTapped() {
    if (auto d = tapDelegate_.lock()) d->birthdayModifyClick();
}
