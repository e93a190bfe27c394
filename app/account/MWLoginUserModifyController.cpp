#include "app/account/MWLoginUserModifyController.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "app/account/GWSignUpManager.h"
#include "app/account/MWAccountNotifications.h"
#include "app/account/MWAccountProgressOverlay.h"
#include "app/account/MWAgeModifyViewController.h"
#include "app/account/MWLoginPersonInfoImageCell.h"
#include "app/account/MWLoginPersonInfoLabelCell.h"
#include "app/account/MWProfileSheet.h"
#include "app/account/photowall/MWPhotoWallNotifications.h"
#include "app/account/photowall/MWPhotoWallUploadPhotoAction.h"
#include "app/foundation/MWUtilityClass.h"
#include "platform/core/Clock.h"
#include "platform/core/Files.h"
#include "platform/core/Log.h"
#include "platform/core/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableViewCell.h"

namespace {

constexpr const char* kProfileFormTag = "account.profile";
constexpr const char* kProfileUnfilled = "未填写";
constexpr const char* kProfileUnselected = "未选择";

bool profileTextPresent(const std::optional<std::string>& text) {
    return text && !text->empty();
}

// Length in bytes of the UTF-8 sequence led by `lead` (1 for a stray byte, which is kept as it is).
size_t utf8SequenceLength(unsigned char lead) {
    if (lead >= 0xF0 && lead < 0xF8) return 4;
    if (lead >= 0xE0) return lead < 0xF0 ? 3 : 1;
    if (lead >= 0xC0) return 2;
    return 1;
}

} // namespace

MWLoginUserModifyController::MWLoginUserModifyController(bool needBackButton, bool isAnimation)
    : needBackButton_(needBackButton), isAnimation_(isAnimation) {
    setHidesBottomBarWhenPushed(true);
    // Two separate reads: the edits must never reach the profile as opened.
    userInfo_ = MWGetActionUserInfo::getInfoFromLocal();
    userOldInfo_ = MWGetActionUserInfo::getInfoFromLocal();
    const int64_t stored = MWAgeModifyViewController::storedBirthday();
    userInfo_->birthday = stored != 0 ? stored : static_cast<int64_t>(std::floor(core::Clock::current()));
}

MWLoginUserModifyController::~MWLoginUserModifyController() {
    dismissSheets();
    if (uploadAction_ && uploadAction_->isRunning()) keepPhotoWallUpload(uploadAction_);
    if (uploadFigure_) uploadFigure_->cancel();
    if (setAction_) setAction_->cancel();
    if (MWAccountProgressOverlay::isShown(kSavingTag)) MWAccountProgressOverlay::remove(kSavingTag);
}

std::shared_ptr<MWLoginUserModifyController>
MWLoginUserModifyController::initWithBackButton(bool needBackButton, bool isAnimation) {
    return std::make_shared<MWLoginUserModifyController>(needBackButton, isAnimation);
}

void MWLoginUserModifyController::viewDidLoad() {
    MWBaseViewController::viewDidLoad();
    setTitle("宝贝信息设定");
    auto self = std::static_pointer_cast<MWLoginUserModifyController>(shared_from_this());
    std::weak_ptr<MWLoginUserModifyController> weak = self;
    uploadObserver_ = core::NotificationCenter::defaultCenter().addObserver(
        MWPhotoWallUploadPhotoActionNotification, [weak](const core::Notification& notification) {
            if (auto page = weak.lock()) page->photoWallUploadPosted(notification);
        });
    setRightItemButtonWithImgName("myPage_local_done_btn.png", ui::Rect{261, 9, 50, 28}, self,
                                  &MWLoginUserModifyController::saveButtonClicked);
    // Both bar buttons are pictures only: they carry their words for accessibility.
    if (rightItemButton()) rightItemButton()->setAccessibilityLabel(kSaveLabel);
    if (needBackButton_) {
        setLeftItemButtonWithImgName("nav_back_arrow_2.png", ui::Rect{0, 9, 50, 28}, self,
                                     &MWLoginUserModifyController::backButtonClicked);
        if (leftItemButton()) leftItemButton()->setAccessibilityLabel(kBackLabel);
    }
    const ui::Rect bounds = view()->bounds();
    tableView_ = std::make_shared<ui::TableView>(ui::Rect{0, 0, bounds.size.width, kRowHeight * 5 + 40},
                                                 ui::TableViewStyle::Grouped);
    tableView_->setScrollEnabled(false);
    tableView_->setDataSource(self);
    tableView_->setDelegate(self);
    view()->addSubview(tableView_);
    auto logout = ui::Button::create(ui::ButtonType::Custom,
                                     ui::Rect{10, kRowHeight * 5 + 60, bounds.size.width - 20, 44});
    logout->setTitle("退出登录");
    logout->setBackgroundColor(ui::Color::rgb(220, 97, 111));
    logout->addTarget(self, &MWLoginUserModifyController::logoutButtonClicked, ui::ControlEventTouchUpInside);
    view()->addSubview(logout);
}

// ---- Texts ----

std::string MWLoginUserModifyController::rowTitle(int section, int row) {
    if (section == 0) return row == 0 ? "头像(必填)" : "";
    static const char* const titles[] = {"昵称(必填)", "性别", "生日", "地区"};
    return row >= 0 && row < 4 ? titles[row] : "";
}

std::string MWLoginUserModifyController::genderText(int64_t gender) {
    switch (gender) {
    case 0:
        return "未知";
    case 1:
        return "男宝宝";
    case 2:
        return "女宝宝";
    default:
        return kProfileUnfilled;
    }
}

std::string MWLoginUserModifyController::regionText(const std::optional<MWRegion>& region) {
    if (!region) return kProfileUnselected;
    const auto& province = region->province();
    const auto& city = region->city();
    if (province && city && *province == *city) return *city;
    if (province || city) return province.value_or("") + " " + city.value_or("");
    return kProfileUnselected;
}

std::string MWLoginUserModifyController::rowContent(int section, int row) const {
    if (section != 1) return "";
    switch (row) {
    case 0:
        return profileTextPresent(userInfo_->userName) ? *userInfo_->userName : kProfileUnfilled;
    case 1:
        return genderText(userInfo_->gender);
    case 2:
        return userInfo_->birthday != 0 ? MWUtilityClass::stringWithNSDateTime(userInfo_->birthday)
                                        : kProfileUnfilled;
    case 3:
        return regionText(userInfo_->district);
    default:
        return "";
    }
}

// ---- Row edits ----

std::string MWLoginUserModifyController::nicknameFromInput(const std::string& text) {
    std::string cut;
    size_t units = 0;
    for (size_t i = 0; i < text.size();) {
        size_t length = std::min(utf8SequenceLength(static_cast<unsigned char>(text[i])), text.size() - i);
        const size_t needed = length == 4 ? 2 : 1;
        // A character outside the basic plane is two units: it goes whole or not at all.
        if (units + needed > kNicknameLength) break;
        units += needed;
        const std::string character = text.substr(i, length);
        if (character != "\xE2\x80\x86") cut += character;
        i += length;
    }
    return cut;
}

bool MWLoginUserModifyController::takeNickname(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n\v\f");
    if (first == std::string::npos) return false;
    userInfo_->userName = nicknameFromInput(text);
    reload();
    return true;
}

void MWLoginUserModifyController::takeGenderRow(int row) {
    userInfo_->gender = row == 1 ? 2 : 1;
    reload();
}

void MWLoginUserModifyController::takeBirthday(int64_t secondsSince1970) {
    const auto now = static_cast<int64_t>(std::floor(core::Clock::current()));
    userInfo_->birthday = std::clamp(secondsSince1970, kEarliestBirthday, std::max(now, kEarliestBirthday));
    reload();
}

void MWLoginUserModifyController::saveContent(const MWRegion& region) {
    userInfo_->district = region;
    if (currentActionSheet_) currentActionSheet_->dismiss();
    currentActionSheet_.reset();
    reload();
}

void MWLoginUserModifyController::cancelledSelectRegion() {
    if (currentActionSheet_) currentActionSheet_->dismiss();
    currentActionSheet_.reset();
}

void MWLoginUserModifyController::takePicture(const ui::ImagePtr& picture) {
    if (!picture) return;
    isModifyPhoto_ = true;
    userInfo_->image = picture;
    reload();
}

void MWLoginUserModifyController::reload() {
    if (tableView_) tableView_->reloadData();
}

// ---- Save ----

bool MWLoginUserModifyController::hasAvatarAddress(const std::optional<std::string>& figure) {
    // Both schemes are addresses the service hands out; counting only "http://" refused real avatars.
    return figure && (figure->rfind("http://", 0) == 0 || figure->rfind("https://", 0) == 0);
}

bool MWLoginUserModifyController::regionDiffers(const std::optional<MWRegion>& a,
                                                const std::optional<MWRegion>& b) {
    if (a.has_value() != b.has_value()) return true;
    return a && a->code() != b->code();
}

bool MWLoginUserModifyController::infoDiffers() const {
    return userInfo_->userName != userOldInfo_->userName || userInfo_->gender != userOldInfo_->gender ||
           userInfo_->birthday != userOldInfo_->birthday ||
           regionDiffers(userInfo_->district, userOldInfo_->district);
}

void MWLoginUserModifyController::showMessage(const std::string& message) {
    auto alert =
        std::make_shared<ui::AlertView>("", message, std::weak_ptr<ui::AlertViewDelegate>{}, "我知道了");
    alert->show();
}

void MWLoginUserModifyController::confirmUserInfo() {
    if (requestNeedBackCount_ > 0) return; // a save is in flight
    if (!profileTextPresent(userInfo_->userName)) {
        showMessage("“昵称”为必填项，请填写！");
        return;
    }
    if (!hasAvatarAddress(userInfo_->figureURL) && !isModifyPhoto_) {
        showMessage("“头像”为必填项，请添加！");
        return;
    }
    auto self = std::static_pointer_cast<MWLoginUserModifyController>(shared_from_this());
    requestHasBackCount_ = 0;
    const bool sendInfo = infoDiffers();
    const bool sendPicture = isModifyPhoto_ && userInfo_->image;
    if (sendInfo) ++requestNeedBackCount_;
    if (sendPicture) ++requestNeedBackCount_;
    if (!sendInfo && !sendPicture) {
        MWAccountProgressOverlay::remove(kSavingTag);
        if (!needBackButton_) core::NotificationCenter::defaultCenter().post(kMWAccountLoginNotification);
        goBack(true);
        return;
    }
    MWAccountProgressOverlay::show("保存中", kSavingTag);
    if (sendPicture) {
        const auto png = userInfo_->image->pngData();
        uploadFigure_ = GWLoginUploadFigure::initWithData(std::string(png.begin(), png.end()));
        uploadFigure_->setDelegate(self);
    }
    if (sendInfo) {
        setAction_ = GWLoginSetAction::initWithUserInfo(*userInfo_);
        setAction_->setActionDelegate(self);
    }
    // Started only once both are made: either may answer before start() returns.
    auto upload = uploadFigure_;
    auto set = setAction_;
    if (upload) upload->start();
    if (set && setAction_ == set) set->start();
}

void MWLoginUserModifyController::replyCame() {
    ++requestHasBackCount_;
    if (requestHasBackCount_ >= requestNeedBackCount_) finish();
}

void MWLoginUserModifyController::saveFailed() {
    if (uploadFigure_) uploadFigure_->cancel();
    uploadFigure_.reset();
    if (setAction_) setAction_->cancel();
    setAction_.reset();
    MWAccountProgressOverlay::remove(kSavingTag);
    requestNeedBackCount_ = 0;
    requestHasBackCount_ = 0;
    ui::Toast::show("保存失败", 1.0);
}

void MWLoginUserModifyController::finish() {
    requestNeedBackCount_ = 0;
    requestHasBackCount_ = 0;
    userInfo_->saveToLocal();
    MWAccountProgressOverlay::remove(kSavingTag);
    goBack(isAnimation_);
    if (!needBackButton_) core::NotificationCenter::defaultCenter().post(kMWAccountLoginNotification);
}

void MWLoginUserModifyController::onAction(const std::shared_ptr<MWBaseAction>& action,
                                           const core::Error& error) {
    if (!setAction_ || action != setAction_) return;
    LOG_WARN(kProfileFormTag, "profile save failed: " << error.message);
    setAction_.reset();
    saveFailed();
}

void MWLoginUserModifyController::onAction(const std::shared_ptr<MWBaseAction>& action, const MWActionData&) {
    if (!setAction_ || action != setAction_) return;
    setAction_.reset();
    replyCame();
}

void MWLoginUserModifyController::gwloginUploadFigureURL(const std::shared_ptr<GWLoginUploadFigure>& upload,
                                                         const std::optional<std::string>& url,
                                                         const std::optional<core::Error>& error) {
    if (!uploadFigure_ || upload != uploadFigure_) return;
    uploadFigure_.reset();
    if (error || !url) {
        saveFailed();
        return;
    }
    const std::string path = MWGetActionUserInfo::avatarPicturePath();
    core::files::remove(path);
    // The old avatar's picture must not come back from the cache under its address.
    if (auto stored = MWGetActionUserInfo::getInfoFromLocal();
        stored->figureURL && !stored->figureURL->empty())
        MWNetImageView::sharedImageCache()->removeURL(*stored->figureURL, true);
    if (userInfo_->image) {
        core::files::createFolders(std::filesystem::path(path).parent_path().string());
        if (auto status = userInfo_->image->writePng(path); !status) {
            LOG_WARN(kProfileFormTag, "avatar picture not written: " << status.error().message);
        }
    }
    userInfo_->figureURL = *url;
    replyCame();
}

// ---- Leave and log out ----

void MWLoginUserModifyController::cancelUserInfo() {
    if (!infoDiffers() && !isModifyPhoto_) {
        goBack(true);
        return;
    }
    auto alert = std::make_shared<ui::AlertView>(
        "", "您修改了用户信息，确定保存吗?",
        std::static_pointer_cast<MWLoginUserModifyController>(shared_from_this()), "取消",
        std::vector<std::string>{"保存"});
    alert->setTag(kAlertLeaveTag);
    alert->show();
}

void MWLoginUserModifyController::alertViewDidDismiss(ui::AlertView& alert, int buttonIndex) {
    if (alert.tag() == kAlertNicknameTag) {
        auto field = alert.textFieldAtIndex(0);
        if (buttonIndex == 1 && field) takeNickname(field->text());
        if (nicknameAlert_.get() == &alert) nicknameAlert_.reset();
        return;
    }
    if (alert.tag() != kAlertLeaveTag) return;
    if (buttonIndex == 1) {
        confirmUserInfo();
    } else {
        goBack(true);
    }
}

void MWLoginUserModifyController::userLogout() {
    GWSignUpManager::logOutTencent();
    goBack(true);
}

void MWLoginUserModifyController::closePage() {
    dismissSheets();
    if (uploadFigure_) uploadFigure_->cancel();
    uploadFigure_.reset();
    MWAccountProgressOverlay::remove(kSavingTag);
}

void MWLoginUserModifyController::goBack(bool animated) {
    closePage();
    if (auto navigation = navigationController()) navigation->popViewController(animated);
}

// ---- Table ----

std::shared_ptr<ui::TableViewCell>
MWLoginUserModifyController::cellForRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath) {
    const std::string title = rowTitle(indexPath.section, indexPath.row);
    if (indexPath.section == 0) {
        auto cell = std::dynamic_pointer_cast<MWLoginPersonInfoImageCell>(
            table.dequeueReusableCell(MWLoginPersonInfoImageCell::kIdentifier));
        if (!cell) cell = std::make_shared<MWLoginPersonInfoImageCell>();
        cell->drawCell(title, isModifyPhoto_ ? userInfo_->image : nullptr, userInfo_->figureURL);
        return cell;
    }
    auto cell = std::dynamic_pointer_cast<MWLoginPersonInfoLabelCell>(
        table.dequeueReusableCell(MWLoginPersonInfoLabelCell::kIdentifier));
    if (!cell) cell = std::make_shared<MWLoginPersonInfoLabelCell>();
    cell->drawCell(indexPath.row, title, rowContent(indexPath.section, indexPath.row));
    return cell;
}
