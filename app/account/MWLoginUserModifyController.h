#pragma once
// MWLoginUserModifyController: the page "宝贝信息设定" on which the child's profile (avatar, nickname,
// gender, birthday, region) is completed after a sign-in without a nickname, or edited from the account
// pages.
//
//   auto page = MWLoginUserModifyController::initWithBackButton(true, true);
//   navigation->pushViewController(page, true);
//
// Opened without a back button, a save (or a save with nothing to send) completes the sign-in: the page
// posts MWAccountLoginNotification. Edits live in userInfo() only until the save: command 701 is sent when
// the nickname, gender, birthday or region differ from the profile as opened, the avatar upload when a
// picture was chosen here; the page closes after every awaited reply, in either order, and stays open with
// the edits after a failure of either ("保存失败").
//
// Thread contract: main thread only.
#include <memory>
#include <optional>
#include <string>

#include "app/account/GWLoginSetAction.h"
#include "app/account/GWLoginUploadFigure.h"
#include "app/account/MWGetActionUserInfo.h"
#include "app/account/MWRegionPickerView.h"
#include "app/kit/base/MWBaseViewController.h"
#include "platform/core/Dates.h"
#include "platform/core/NotificationCenter.h"
#include "platform/ui/Alert.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"

class MWPhotoWallUploadPhotoAction;
class MWPickerColumnsView;
class MWProfileSheet;
class MWRegionPickerView;

class MWLoginUserModifyController : public MWBaseViewController,
                                    public MWRegionPickerViewDelegate,
                                    public ui::TextFieldDelegate,
                                    public ui::TableViewDataSource,
                                    public ui::TableViewDelegate,
                                    public ui::AlertViewDelegate,
                                    public MWBaseActionDelegate,
                                    public GWLoginUploadFigureDelegate {
public:
    static constexpr int kSavingTag = 123462;
    // Accessible texts of the picture-only save and back buttons of the bar.
    static constexpr const char* kSaveLabel = "保存";
    static constexpr const char* kBackLabel = "返回";
    static constexpr int kAlertLeaveTag = 123463;
    static constexpr int kAlertNicknameTag = 123464;
    static constexpr double kAvatarSide = 174;
    // An edited picture smaller than this on either side is replaced by the centred square of the original.
    static constexpr double kEditedMinimumSide = 640;
    static constexpr double kRowHeight = 57;
    // Longest nickname, in UTF-16 units.
    static constexpr size_t kNicknameLength = 10;

    MWLoginUserModifyController(bool needBackButton, bool isAnimation);
    ~MWLoginUserModifyController() override;
    static std::shared_ptr<MWLoginUserModifyController> initWithBackButton(bool needBackButton,
                                                                           bool isAnimation);

    void viewDidLoad() override;

    bool needBackButton() const { return needBackButton_; }
    bool isAnimation() const { return isAnimation_; }
    MWGetActionUserInfo& userInfo() { return *userInfo_; }
    const MWGetActionUserInfo& userOldInfo() const { return *userOldInfo_; }
    bool isModifyPhoto() const { return isModifyPhoto_; }
    int requestNeedBackCount() const { return requestNeedBackCount_; }
    int requestHasBackCount() const { return requestHasBackCount_; }
    const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }

    // ---- Texts of the rows ----
    // Title and content of a row (section 0 row 0 the avatar, whose content is empty; section 1 rows 0..3
    // nickname, gender, birthday, region). "未填写" for a label row without a value.
    static std::string rowTitle(int section, int row);
    std::string rowContent(int section, int row) const;
    static std::string genderText(int64_t gender);
    static std::string regionText(const std::optional<MWRegion>& region);

    // ---- Row edits (what the prompts and sheets hand back) ----
    // The nickname prompt's "确定": refused (false) when the text is empty after trimming white space and
    // line ends; otherwise stored as nicknameFromInput() gives it.
    bool takeNickname(const std::string& text);
    // The first kNicknameLength UTF-16 units, never ending inside a surrogate pair (the pair is dropped
    // whole), without any U+2006.
    static std::string nicknameFromInput(const std::string& text);
    // The gender picker's Done: row 0 boy (1), row 1 girl (2).
    void takeGenderRow(int row);
    // The picker's opening row for a gender.
    static int genderPickerRow(int64_t gender) { return gender == 2 ? 1 : 0; }
    // The birthday picker's Done; the date is clamped to [kEarliestBirthday, now].
    void takeBirthday(int64_t secondsSince1970);
    static constexpr int64_t kEarliestBirthday = 31564801;
    // The region picker's save and cancel.
    void saveContent(const MWRegion& region) override;
    void cancelledSelectRegion() override;
    // A picture picked for the avatar (already cropped and scaled to 174 × 174).
    void takePicture(const ui::ImagePtr& picture);

    // ---- Prompts and sheets (a row's tap opens its own) ----
    void didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath) override;
    void showAvatarSheet();
    void showNicknamePrompt();
    void showGenderSheet();
    void showBirthdaySheet();
    void showRegionSheet();
    // Picks through the photo picker hand-off (source 0 camera, 1 album); false when the device has no
    // such source or no picker.
    bool pickAvatar(int sourceIndex);
    // A picked picture: the edited one when at least 640 × 640, else the centred square of the original;
    // scaled to 174 × 174; saved to the album when it came from the camera; then taken as the avatar, and
    // sent to the photo wall at once when the profile has no avatar address yet.
    void imagePicked(const ui::ImagePtr& edited, const ui::ImagePtr& original, bool fromCamera);
    static ui::ImagePtr avatarFromPicked(const ui::ImagePtr& edited, const ui::ImagePtr& original);
    const std::shared_ptr<ui::ActionSheet>& avatarSheet() const { return avatarSheet_; }
    const std::shared_ptr<ui::AlertView>& nicknameAlert() const { return nicknameAlert_; }
    const std::shared_ptr<MWProfileSheet>& genderSheet() const { return genderSheet_; }
    const std::shared_ptr<MWProfileSheet>& birthdaySheet() const { return birthdaySheet_; }
    const std::shared_ptr<MWProfileSheet>& currentActionSheet() const { return currentActionSheet_; }
    const std::shared_ptr<MWPhotoWallUploadPhotoAction>& uploadAction() const { return uploadAction_; }
    // The birthday columns: years from the earliest birthday's year to this year, months, days.
    const std::shared_ptr<MWPickerColumnsView>& birthdayColumns() const { return birthdayColumns_; }
    int genderRow() const { return genderRow_; }
    const core::DateComponents& birthdayPick() const { return birthdayPick_; }
    // The birthday picker's selection (the day is kept within the month).
    void selectBirthday(int year, int month, int day);

    // Nickname field: the "确定" button follows the field; Return takes the text.
    bool alertViewShouldEnableFirstOtherButton(ui::AlertView& alert) override;
    // Enables or greys the prompt's "确定" by the rule above (when shown and after every edit).
    void updateNicknameConfirm(ui::AlertView& alert);
    bool textFieldShouldReturn(ui::TextField& field) override;
    // Nothing typed on the emoji keyboard is taken: a change whose text holds an emoji is refused.
    bool textFieldShouldChangeCharacters(ui::TextField& field, ui::TextRange range,
                                         const std::string& replacement) override;
    // Whether the text holds a character that only the emoji keyboard types (pictographs, dingbats,
    // flags, keycaps, the emoji presentation selector).
    static bool isEmojiKeyboardText(const std::string& text);

    // ---- Save, leave, log out ----
    // An avatar address counts when it is an http or https address.
    static bool hasAvatarAddress(const std::optional<std::string>& figure);
    // Nickname, gender, birthday or region differ from the profile as opened.
    bool infoDiffers() const;
    static bool regionDiffers(const std::optional<MWRegion>& a, const std::optional<MWRegion>& b);
    void confirmUserInfo();
    void cancelUserInfo();
    void userLogout();
    // Cancels the requests and removes the saving overlay (the page's closing).
    void closePage();

    // ---- Replies ----
    void onAction(const std::shared_ptr<MWBaseAction>& action, const core::Error& error) override;
    void onAction(const std::shared_ptr<MWBaseAction>& action, const MWActionData& data) override;
    void gwloginUploadFigureURL(const std::shared_ptr<GWLoginUploadFigure>& upload,
                                const std::optional<std::string>& url,
                                const std::optional<core::Error>& error) override;
    void alertViewDidDismiss(ui::AlertView& alert, int buttonIndex) override;

    // ---- Table ----
    int numberOfSectionsInTableView(ui::TableView&) override { return 2; }
    int numberOfRowsInSection(ui::TableView&, int section) override { return section == 0 ? 1 : 4; }
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&,
                                                             const ui::IndexPath& indexPath) override;
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override { return kRowHeight; }
    double heightForHeaderInSection(ui::TableView&, int) override { return 0; }
    double heightForFooterInSection(ui::TableView&, int) override { return 0; }

private:
    void saveButtonClicked(ui::Button&) { confirmUserInfo(); }
    void backButtonClicked(ui::Button&) { cancelUserInfo(); }
    void logoutButtonClicked(ui::Button&) { userLogout(); }
    void reload();
    void replyCame();
    void saveFailed();
    void finish();
    void goBack(bool animated);
    void showMessage(const std::string& message);
    void dismissSheets();
    // Uploads of a first avatar outlive the page that started them (the photo wall takes the picture
    // whether or not the form is saved); each is kept until its post.
    static void keepPhotoWallUpload(const std::shared_ptr<MWPhotoWallUploadPhotoAction>& upload);
    void photoWallUploadPosted(const core::Notification& notification);

    bool needBackButton_;
    bool isAnimation_;
    std::shared_ptr<MWGetActionUserInfo> userInfo_;
    std::shared_ptr<MWGetActionUserInfo> userOldInfo_;
    bool isModifyPhoto_ = false;
    std::shared_ptr<GWLoginSetAction> setAction_;
    std::shared_ptr<GWLoginUploadFigure> uploadFigure_;
    int requestNeedBackCount_ = 0;
    int requestHasBackCount_ = 0;
    std::shared_ptr<ui::TableView> tableView_;
    std::shared_ptr<MWPhotoWallUploadPhotoAction> uploadAction_;
    std::shared_ptr<ui::ActionSheet> avatarSheet_;
    std::shared_ptr<ui::AlertView> nicknameAlert_;
    std::shared_ptr<MWProfileSheet> genderSheet_;
    std::shared_ptr<MWProfileSheet> birthdaySheet_;
    std::shared_ptr<MWProfileSheet> currentActionSheet_;
    std::shared_ptr<MWPickerColumnsView> birthdayColumns_;
    int genderRow_ = 0;
    core::DateComponents birthdayPick_;
    core::ObserverToken uploadObserver_;
};
