// The profile form's row prompts and sheets: avatar source and picking, nickname, gender, birthday, region.
#include <algorithm>
#include <cmath>

#include "app/account/MWLoginUserModifyController.h"
#include "app/account/MWPickerColumnsView.h"
#include "app/account/MWProfileSheet.h"
#include "app/account/MWRegionPickerView.h"
#include "app/account/photowall/MWPhotoWallNotifications.h"
#include "app/account/photowall/MWPhotoWallUploadPhotoAction.h"
#include "app/account/photowall/MWPhotoWallViewController.h"
#include "app/foundation/MWImageCategories.h"
#include "app/foundation/MWSingleOperationQueue.h"
#include "platform/core/Clock.h"

namespace {

constexpr double kProfileSheetPickerHeight = 216;
constexpr const char* kProfileSheetZeroWidthSpace = "\xE2\x80\x86"; // U+2006

} // namespace

void MWLoginUserModifyController::keepPhotoWallUpload(
    const std::shared_ptr<MWPhotoWallUploadPhotoAction>& upload) {
    static auto* kept = new std::vector<std::shared_ptr<MWPhotoWallUploadPhotoAction>>();
    static auto* observer = new core::ObserverToken(core::NotificationCenter::defaultCenter().addObserver(
        MWPhotoWallUploadPhotoActionNotification, [](const core::Notification& note) {
            auto sender = sendObjectOf(note);
            std::erase_if(*kept, [&](const auto& u) { return u.get() == sender.get(); });
        }));
    (void)observer;
    kept->push_back(upload);
}

void MWLoginUserModifyController::didSelectRowAtIndexPath(ui::TableView& table,
                                                          const ui::IndexPath& indexPath) {
    table.deselectRowAtIndexPath(indexPath, false);
    if (indexPath.section == 0) {
        showAvatarSheet();
        return;
    }
    switch (indexPath.row) {
    case 0:
        showNicknamePrompt();
        return;
    case 1:
        showGenderSheet();
        return;
    case 2:
        showBirthdaySheet();
        return;
    case 3:
        showRegionSheet();
        return;
    default:
        return;
    }
}

// ---- Avatar ----

void MWLoginUserModifyController::showAvatarSheet() {
    avatarSheet_ =
        std::make_shared<ui::ActionSheet>("", std::weak_ptr<ui::ActionSheetDelegate>{}, "取消", "",
                                          std::vector<std::string>{"打开照相机", "从手机相册获取"});
    std::weak_ptr<MWLoginUserModifyController> weak =
        std::static_pointer_cast<MWLoginUserModifyController>(shared_from_this());
    avatarSheet_->setClickHandler([weak](ui::ActionSheet& sheet, int index) {
        auto page = weak.lock();
        if (!page) return;
        if (index == sheet.indexOfButtonWithTitle("打开照相机"))
            page->pickAvatar(0);
        else if (index == sheet.indexOfButtonWithTitle("从手机相册获取"))
            page->pickAvatar(1);
    });
    avatarSheet_->showInView(view());
}

bool MWLoginUserModifyController::pickAvatar(int sourceIndex) {
    auto& picker = MWPhotoWallViewController::imagePicker();
    if (!picker) return false;
    const bool camera = sourceIndex == 0;
    std::weak_ptr<MWLoginUserModifyController> weak =
        std::static_pointer_cast<MWLoginUserModifyController>(shared_from_this());
    return picker(camera ? MWImagePickerSource::Camera : MWImagePickerSource::PhotoLibrary,
                  std::static_pointer_cast<ui::ViewController>(shared_from_this()),
                  [weak, camera](ui::ImagePtr edited, ui::ImagePtr original) {
                      if (auto page = weak.lock()) page->imagePicked(edited, original, camera);
                  });
}

ui::ImagePtr MWLoginUserModifyController::avatarFromPicked(const ui::ImagePtr& edited,
                                                           const ui::ImagePtr& original) {
    ui::ImagePtr chosen;
    if (edited && edited->size().width >= kEditedMinimumSide && edited->size().height >= kEditedMinimumSide) {
        chosen = edited;
    } else if (original) {
        // The picker stand-in has no crop rectangle of its own: the whole picture is the crop.
        chosen = MWImageCategories::cropImageAtCenter(original);
    } else {
        chosen = edited ? MWImageCategories::cropImageAtCenter(edited) : nullptr;
    }
    if (!chosen) return nullptr;
    return MWImageCategories::transformWidth(chosen, int(kAvatarSide), int(kAvatarSide));
}

void MWLoginUserModifyController::imagePicked(const ui::ImagePtr& edited, const ui::ImagePtr& original,
                                              bool fromCamera) {
    auto picture = avatarFromPicked(edited, original);
    if (!picture) return;
    if (fromCamera) {
        if (auto& save = MWPhotoWallViewController::saveToAlbum()) {
            auto albumSave = save;
            MWSingleOperationQueue::addOperation(
                MWSingleOperationQueue::operationWithBlock([albumSave, picture] { albumSave(picture); }, {}));
        }
    }
    takePicture(picture);
    if (!hasAvatarAddress(userInfo_->figureURL)) {
        if (uploadAction_) uploadAction_->cancel();
        uploadAction_ = std::make_shared<MWPhotoWallUploadPhotoAction>();
        uploadAction_->startWithImage(picture);
    }
}

void MWLoginUserModifyController::photoWallUploadPosted(const core::Notification& notification) {
    if (!uploadAction_ || !isFromAction(notification, uploadAction_.get())) return;
    uploadAction_->cancel();
    uploadAction_.reset();
}

// ---- Nickname ----

void MWLoginUserModifyController::showNicknamePrompt() {
    auto self = std::static_pointer_cast<MWLoginUserModifyController>(shared_from_this());
    nicknameAlert_ =
        std::make_shared<ui::AlertView>("昵称设定", "", self, "取消", std::vector<std::string>{"确定"});
    nicknameAlert_->setTag(kAlertNicknameTag);
    nicknameAlert_->setAlertViewStyle(ui::AlertViewStyle::PlainTextInput);
    if (auto field = nicknameAlert_->textFieldAtIndex(0)) {
        field->setPlaceholder("请输入宝宝的昵称");
        field->setText(userInfo_->userName.value_or(""));
        field->setReturnKeyType(ui::ReturnKeyType::Done);
        field->setClearButtonMode(ui::TextFieldViewMode::Always);
        field->setDelegate(self);
        std::weak_ptr<ui::AlertView> alert = nicknameAlert_;
        std::weak_ptr<MWLoginUserModifyController> weak = self;
        field->addHandler(ui::ControlEventEditingChanged, [alert, weak](ui::Control&) {
            auto shown = alert.lock();
            auto page = weak.lock();
            if (shown && page) page->updateNicknameConfirm(*shown);
        });
    }
    nicknameAlert_->show();
    updateNicknameConfirm(*nicknameAlert_);
    if (auto field = nicknameAlert_->textFieldAtIndex(0)) field->becomeFirstResponder();
}

void MWLoginUserModifyController::updateNicknameConfirm(ui::AlertView& alert) {
    // The alert leaves its buttons' state to its owner: "确定" takes taps only while the field has text.
    const int index = alert.firstOtherButtonIndex();
    if (index < 0 || index >= int(alert.buttons().size())) return;
    alert.buttons()[size_t(index)]->setEnabled(alertViewShouldEnableFirstOtherButton(alert));
}

bool MWLoginUserModifyController::alertViewShouldEnableFirstOtherButton(ui::AlertView& alert) {
    if (alert.tag() != kAlertNicknameTag) return true;
    auto field = alert.textFieldAtIndex(0);
    return field && !field->text().empty();
}

bool MWLoginUserModifyController::textFieldShouldReturn(ui::TextField& field) {
    const std::string& text = field.text();
    if (text.empty() || text == kProfileSheetZeroWidthSpace) return false;
    userInfo_->userName = nicknameFromInput(text);
    reload();
    if (nicknameAlert_ && nicknameAlert_->isVisible()) {
        // Closed without the "确定" path: the text is already taken.
        auto alert = nicknameAlert_;
        nicknameAlert_.reset();
        alert->dismissWithClickedButtonIndex(alert->cancelButtonIndex(), true);
    }
    return true;
}

bool MWLoginUserModifyController::isEmojiKeyboardText(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        length = std::min(length, text.size() - i);
        char32_t code = length == 1 ? lead : lead & (0xFF >> (length + 1));
        for (size_t k = 1; k < length; ++k)
            code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        i += length;
        if ((code >= 0x1F000 && code <= 0x1FAFF) || (code >= 0x2600 && code <= 0x27BF) ||
            (code >= 0x2B00 && code <= 0x2BFF) || code == 0xFE0F || code == 0x20E3)
            return true;
    }
    return false;
}

bool MWLoginUserModifyController::textFieldShouldChangeCharacters(ui::TextField&, ui::TextRange,
                                                                  const std::string& replacement) {
    return !isEmojiKeyboardText(replacement);
}

// ---- Gender ----

void MWLoginUserModifyController::showGenderSheet() {
    genderRow_ = genderPickerRow(userInfo_->gender);
    auto columns = std::make_shared<MWPickerColumnsView>(ui::Rect{0, 0, 320, kProfileSheetPickerHeight}, 1);
    std::weak_ptr<MWLoginUserModifyController> weak =
        std::static_pointer_cast<MWLoginUserModifyController>(shared_from_this());
    std::weak_ptr<MWPickerColumnsView> weakColumns = columns;
    columns->setSource([](int) { return 2; },
                       [](int row, int) { return std::string(row == 0 ? "男宝宝" : "女宝宝"); },
                       [weak](int) {
                           auto page = weak.lock();
                           return page ? page->genderRow_ : 0;
                       });
    columns->setOnSelect([weak, weakColumns](int row, int) {
        auto page = weak.lock();
        auto shown = weakColumns.lock();
        if (!page || !shown) return;
        page->genderRow_ = std::clamp(row, 0, 1);
        shown->reloadAllComponents();
    });
    columns->reloadAllComponents();
    if (genderSheet_) genderSheet_->dismiss();
    genderSheet_ = MWProfileSheet::create(columns, true);
    genderSheet_->setOnDone([weak] {
        auto page = weak.lock();
        if (!page) return;
        page->takeGenderRow(page->genderRow_);
        page->genderSheet_->dismiss();
    });
    genderSheet_->setOnCancel([weak] {
        if (auto page = weak.lock()) page->genderSheet_->dismiss();
    });
    genderSheet_->show();
}

// ---- Birthday ----

void MWLoginUserModifyController::selectBirthday(int year, int month, int day) {
    const int firstYear = core::dateComponents(double(kEarliestBirthday)).year;
    const int lastYear = core::dateComponents(std::floor(core::Clock::current())).year;
    birthdayPick_.year = std::clamp(year, firstYear, std::max(firstYear, lastYear));
    birthdayPick_.month = std::clamp(month, 1, 12);
    birthdayPick_.day = std::clamp(day, 1, core::daysInMonth(birthdayPick_.year, birthdayPick_.month));
    if (birthdayColumns_) birthdayColumns_->reloadAllComponents();
}

void MWLoginUserModifyController::showBirthdaySheet() {
    const double now = std::floor(core::Clock::current());
    const double opening = userInfo_->birthday != 0 ? double(userInfo_->birthday) : now;
    const auto parts = core::dateComponents(opening);
    const int firstYear = core::dateComponents(double(kEarliestBirthday)).year;
    birthdayColumns_ =
        std::make_shared<MWPickerColumnsView>(ui::Rect{0, 0, 320, kProfileSheetPickerHeight}, 3);
    selectBirthday(parts.year, parts.month, parts.day);
    std::weak_ptr<MWLoginUserModifyController> weak =
        std::static_pointer_cast<MWLoginUserModifyController>(shared_from_this());
    birthdayColumns_->setSource(
        [weak, firstYear](int component) {
            auto page = weak.lock();
            if (!page) return 0;
            const auto& pick = page->birthdayPick_;
            if (component == 0)
                return core::dateComponents(std::floor(core::Clock::current())).year - firstYear + 1;
            return component == 1 ? 12 : core::daysInMonth(pick.year, pick.month);
        },
        [firstYear](int row, int component) {
            if (component == 0) return std::to_string(firstYear + row) + "年";
            return std::to_string(row + 1) + (component == 1 ? "月" : "日");
        },
        [weak, firstYear](int component) {
            auto page = weak.lock();
            if (!page) return 0;
            const auto& pick = page->birthdayPick_;
            return component == 0 ? pick.year - firstYear : component == 1 ? pick.month - 1 : pick.day - 1;
        });
    birthdayColumns_->setOnSelect([weak, firstYear](int row, int component) {
        auto page = weak.lock();
        if (!page) return;
        auto pick = page->birthdayPick_;
        if (component == 0)
            pick.year = firstYear + row;
        else if (component == 1)
            pick.month = row + 1;
        else
            pick.day = row + 1;
        page->selectBirthday(pick.year, pick.month, pick.day);
    });
    birthdayColumns_->reloadAllComponents();
    if (birthdaySheet_) birthdaySheet_->dismiss();
    birthdaySheet_ = MWProfileSheet::create(birthdayColumns_, true);
    birthdaySheet_->setOnDone([weak] {
        auto page = weak.lock();
        if (!page) return;
        core::DateComponents day = page->birthdayPick_;
        day.hour = 0;
        day.minute = 0;
        day.second = 0;
        day.millisecond = 0;
        // Day precision: the picked day's time of day stays that of the opening date.
        const double opened = page->userInfo_->birthday != 0 ? double(page->userInfo_->birthday)
                                                             : std::floor(core::Clock::current());
        const double timeOfDay = opened - core::startOfDay(opened);
        page->takeBirthday(int64_t(std::floor(core::dateFromComponents(day) + timeOfDay)));
        page->birthdaySheet_->dismiss();
    });
    birthdaySheet_->setOnCancel([weak] {
        if (auto page = weak.lock()) page->birthdaySheet_->dismiss();
    });
    birthdaySheet_->show();
}

// ---- Region ----

void MWLoginUserModifyController::showRegionSheet() {
    auto picker = MWRegionPickerView::create(ui::Rect{0, 0, 320, 200});
    picker->setDelegate(std::static_pointer_cast<MWLoginUserModifyController>(shared_from_this()));
    picker->setSelectedRegion(userInfo_->district);
    if (currentActionSheet_) currentActionSheet_->dismiss();
    currentActionSheet_ = MWProfileSheet::create(picker, false);
    currentActionSheet_->show();
}

void MWLoginUserModifyController::dismissSheets() {
    if (avatarSheet_ && avatarSheet_->isVisible())
        avatarSheet_->dismissWithClickedButtonIndex(avatarSheet_->cancelButtonIndex(), false);
    for (auto* sheet : {&genderSheet_, &birthdaySheet_, &currentActionSheet_}) {
        if (*sheet) (*sheet)->dismiss();
        sheet->reset();
    }
}
