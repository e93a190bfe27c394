// The recordings page's row menu and its actions: upload, share, contest entry, delete and rename.
#include <any>

#include "app/account/GWSignUpManager.h"
#include "app/account/MWAccountCommonMethod.h"
#include "app/account/photowall/MWPhotoWallHelper.h"
#include "app/foundation/CDRecord.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/protocol/transport/MWMatchData.h"
#include "app/recording/MWRecordingHooks.h"
#include "app/recording/page/MWPersonalViewController.h"
#include "app/recording/screens/MWRecordNameRules.h"
#include "app/recording/share/MWRecordShareFlow.h"
#include "platform/core/Numbers.h"
#include "platform/ui/Alert.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextField.h"

namespace {

// Counts the contests running at this moment. Without a provider the count is 0, so menuType picks
// 7 or 8, the menus without a contest entry.
int personalMenuOpenContests() {
    const auto& matches = MWRecordingHooks::matchListProvider();
    if (!matches) return 0;
    return static_cast<int>(MWMatchData::runningMatches(matches(), MWUtilityClass::nowTimeDouble()).size());
}

void personalMenuAlert(const std::string& title, const std::string& message, const std::string& button) {
    auto alert =
        std::make_shared<ui::AlertView>(title, message, std::weak_ptr<ui::AlertViewDelegate>{}, button);
    alert->show();
}

void personalMenuSignIn(const std::shared_ptr<ui::ViewController>& over) {
    GWSignUpManager::signInWithQQ(over);
}

} // namespace

// Opens the menu for one row. The type is worked out from the recording's state at this moment, so
// a menu already open does not follow later changes.
void MWPersonalViewController::popMenu(const std::shared_ptr<CDRecord>& record) {
    if (!record) return;
    // The previous menu loses its delegate before it is replaced, so a late choice in it can no
    // longer reach this page.
    if (menuView_) menuView_->setDelegate({});
    const int type = MWRecordRows::menuType(personalMenuOpenContests(), record->serverExist(),
                                            record->storedGameID().value_or(0));
    menuView_ = MWNewStoryMenuView::initWithType(type, record->display_name().value_or(""));
    // selectEvent casts this value back to std::shared_ptr<CDRecord>; storing another type would
    // make that cast give null and every choice would be ignored.
    menuView_->setUserInfo(record);
    menuView_->setDelegate(std::static_pointer_cast<MWPersonalViewController>(shared_from_this()));
    menuView_->showMenuView();
}

// The cases are the function numbers listed by MWRecordRows::menuEntries. Numbers 13 to 16 stand
// on entries that start no action and end in the default branch.
void MWPersonalViewController::selectEvent(MWNewStoryMenuView& menu, int32_t functionType) {
    const auto* held = std::any_cast<std::shared_ptr<CDRecord>>(&menu.userInfo());
    if (!held || !*held) return;
    // A copy of the pointer keeps the recording alive during the action, even if the menu or its
    // user info is replaced meanwhile.
    const std::shared_ptr<CDRecord> record = *held;
    switch (functionType) {
    case 0:
        recordPopMenuActivity(record);
        break;
    case 2:
        recordPopMenuShare(record);
        break;
    case 4:
        recordPopMenuUpload(record);
        break;
    case 5:
        recordPopMenuDelete(record);
        break;
    case 12:
        recordPopMenuModify(record);
        break;
    default:
        break;
    }
}

// Returns true when the caller must stop, having already told the user why; mp3Complete asks for a
// conversion that is both finished and not running again.
bool MWPersonalViewController::refuseIncomplete(const std::shared_ptr<CDRecord>& record) {
    if (mp3Complete(*record)) return false;
    ui::Toast::show(kSavingText, 1.0);
    return true;
}

void MWPersonalViewController::recordPopMenuUpload(const std::shared_ptr<CDRecord>& record) {
    if (!record) return;
    // Remembered before the checks, because loginSuccess and uploadAlertCancelClick work on
    // operatingRecord_ and get no recording passed to them.
    operatingRecord_ = record;
    if (refuseIncomplete(record)) return;
    if (!MWUtilityClass::checkNetWorkAndShowAlert()) return;
    if (!MWAccountCommonMethod::isLogin()) {
        // loginSuccess reads this flag and calls this method again, so the network, sign-in and
        // photo checks all run afresh after the sign-in.
        isNeedToExecuteUpload_ = true;
        personalMenuSignIn(shared_from_this());
        return;
    }
    if (MWPhotoWallHelper::getAllPhotoData().empty()) {
        personalMenuAlert("", "添加照片墙才能使用哦", "我知道了");
        return;
    }
    MWUploadManager::sharedInstance()->addOneUploadActionToQueue(record);
    showUploadAlertView();
}

// A panel still showing is kept, so repeated calls do not stack panels; otherwise a new one is
// made at the size of the page's view.
void MWPersonalViewController::showUploadAlertView() {
    if (uploadAlert_ && uploadAlert_->isShowing()) return;
    uploadAlert_ = MWUploadAlertView::create(view()->frame());
    uploadAlert_->setDelegate(std::static_pointer_cast<MWPersonalViewController>(shared_from_this()));
    view()->addSubview(uploadAlert_);
}

// Pauses the recording last chosen for upload or contest entry, which is what operatingRecord_
// holds.
void MWPersonalViewController::uploadAlertCancelClick() {
    if (operatingRecord_) MWUploadManager::sharedInstance()->pauseUploadAction(operatingRecord_);
}

void MWPersonalViewController::uploadManagerFailed(const std::shared_ptr<CDRecord>& record,
                                                   const std::optional<core::Error>&) {
    std::string text = "上传失败";
    // A contest number of 1 or more marks a contest entry: it is put back to 0 and the message
    // changes to the contest one. A null recording still gets the plain upload message, and
    // refreshRowOf ignores it.
    if (record && record->gameID() >= 1) {
        record->setGameID(0);
        text = "参赛失败";
    }
    ui::Toast::showCentred(text, 0.5);
    refreshRowOf(record);
}

void MWPersonalViewController::uploadActionSucceeded(const core::Notification& notice) {
    // Only the queue's own success notice, which names the recording the server accepted: the whole body
    // having gone out (100 %) is not a success yet.
    const auto* held = notice.userObjectAs<std::shared_ptr<CDRecord>>();
    if (!held || !*held) return;
    ui::Toast::showCentred("上传成功", 0.5);
    auto nav = navigationController();
    auto& maker = MWRecordingHooks::babyShowPageMaker();
    const auto user = MWAccountCommonMethod::tencentGarrowUser();
    // The next page opens only while this one is on top; a success that arrives while the user is
    // elsewhere shows just the toast.
    if (!nav || nav->topViewController().get() != this || !maker || !user) return;
    // The maker takes a number, so the integer at the start of the user string is passed. It may
    // return null, and then nothing is pushed.
    if (auto page = maker(core::Numbers::leadingInteger(*user))) nav->pushViewController(page, true);
}

// Runs after each login notice and acts only when an action was waiting for the sign-in. A waiting
// contest entry is looked at first.
void MWPersonalViewController::loginSuccess() {
    if (isNeedToExecuteActiviy_) {
        // The contest entry that waited for the sign-in is dropped: the user chooses again.
        isNeedToExecuteActiviy_ = false;
    } else if (isNeedToExecuteUpload_) {
        // Cleared before the retry, since recordPopMenuUpload sets the flag again if the user
        // still counts as signed out; clearing it afterwards would lose that.
        isNeedToExecuteUpload_ = false;
        recordPopMenuUpload(operatingRecord_);
    }
}

// The share flow is made at the first share and then reused for later ones.
void MWPersonalViewController::recordPopMenuShare(const std::shared_ptr<CDRecord>& record) {
    if (!record || refuseIncomplete(record)) return;
    if (!shareFlow_) {
        shareFlow_ = std::make_shared<MWRecordShareFlow>(
            std::static_pointer_cast<MWPersonalViewController>(shared_from_this()));
    }
    (void)shareFlow_->shareRecord(record);
}

// Checks run from the cheapest obstacle to the chooser itself: network, conversion, photo wall,
// name, then length. Each failed check ends the entry with its own message.
void MWPersonalViewController::recordPopMenuActivity(const std::shared_ptr<CDRecord>& record) {
    if (!record) return;
    if (!MWUtilityClass::checkNetWorkAndShowAlert()) return;
    operatingRecord_ = record;
    if (refuseIncomplete(record)) return;
    // The photo wall is checked only for a signed-in user. A guest may go on to the chooser, and
    // activityChooserJoin asks for the sign-in later.
    if (MWAccountCommonMethod::isLogin() && MWPhotoWallHelper::getAllPhotoData().empty()) {
        personalMenuAlert("", "参加活动需要您设置照片墙", "确定");
        return;
    }
    if (record->display_name().value_or("").empty()) {
        personalMenuAlert("参加比赛需要您为录音起个名字", "", "确定");
        return;
    }
    if (isActivityButtonPress_) return; // a chooser is open (or reopens when the page shows again)
    // A missing length counts as 0. A recording of 9 seconds is offered a plain upload instead,
    // while one of 10 goes on to the chooser.
    if (record->audio_duration().value_or(0) < 10) {
        auto alert = std::make_shared<ui::AlertView>(
            "无法参加比赛", "参赛作品不能少于10秒，您可以将该作品上传“我的宝贝秀”",
            std::weak_ptr<ui::AlertViewDelegate>{}, "取消", std::vector<std::string>{"上传"});
        // The alert may outlive the page, so its handler holds the page weakly; the recording is
        // held strongly because the upload needs it.
        std::weak_ptr<MWPersonalViewController> weak =
            std::static_pointer_cast<MWPersonalViewController>(shared_from_this());
        alert->setClickHandler([weak, record](ui::AlertView&, int index) {
            auto self = weak.lock();
            // Index 1 is "上传", the button after "取消". The upload path repeats its own checks.
            if (self && index == 1) self->recordPopMenuUpload(record);
        });
        alert->show();
        return;
    }
    // Set before the call because openActivityChooser clears the flag when it has nothing to open.
    // In the other order the flag would stay set with no chooser, and later entries would be
    // turned away.
    isActivityButtonPress_ = true;
    openActivityChooser();
}

// Also called by viewWillAppear to reopen the chooser, so it takes the recording from
// operatingRecord_ rather than from a parameter.
void MWPersonalViewController::openActivityChooser() {
    const auto& handler = joinHandler();
    if (!handler || !operatingRecord_) {
        isActivityButtonPress_ = false;
        return;
    }
    handler(operatingRecord_, *this);
}

// With the flag cleared, a new entry can open the chooser and viewWillAppear no longer reopens it.
void MWPersonalViewController::activityChooserCancelled() {
    isActivityButtonPress_ = false;
}

// Returns true only when the entry goes on at once. Without a network it returns before clearing
// the flag, so the chooser still counts as open; a needed sign-in also gives false.
bool MWPersonalViewController::activityChooserJoin(const std::shared_ptr<CDRecord>& record,
                                                   int32_t contestID) {
    if (!MWUtilityClass::checkNetWorkAndShowAlert()) return false;
    isActivityButtonPress_ = false;
    if (!record) return false;
    // uploadManagerFailed reads this number to tell a failed contest entry from a failed plain
    // upload.
    record->setGameID(contestID);
    if (!MWAccountCommonMethod::isLogin()) {
        isNeedToExecuteActiviy_ = true;
        personalMenuSignIn(shared_from_this());
        return false;
    }
    isClickActiviy_ = true;
    // The entry goes on (an upload, a change or the short join, as the recording's cloud state asks): the
    // upload panel shows in every case.
    showUploadAlertView();
    return true;
}

void MWPersonalViewController::recordPopMenuDelete(const std::shared_ptr<CDRecord>& record) {
    if (!record) return;
    auto alert =
        std::make_shared<ui::AlertView>("录音删除", "确定要删除吗？", std::weak_ptr<ui::AlertViewDelegate>{},
                                        "取消", std::vector<std::string>{"确定"});
    std::weak_ptr<MWPersonalViewController> weak =
        std::static_pointer_cast<MWPersonalViewController>(shared_from_this());
    // Nothing is removed until the second button is pressed; if the page has gone by then, the
    // recording stays.
    alert->setClickHandler([weak, record](ui::AlertView&, int index) {
        auto self = weak.lock();
        if (self && index == 1) self->deleteLocal(record);
    });
    alert->show();
}

void MWPersonalViewController::recordPopMenuModify(const std::shared_ptr<CDRecord>& record) {
    if (!record || refuseIncomplete(record)) return;
    auto alert = std::make_shared<ui::AlertView>("重命名", "", std::weak_ptr<ui::AlertViewDelegate>{}, "取消",
                                                 std::vector<std::string>{"完成"});
    alert->setAlertViewStyle(ui::AlertViewStyle::PlainTextInput);
    auto self = std::static_pointer_cast<MWPersonalViewController>(shared_from_this());
    // The alert and its field keep these handlers, so they hold the page weakly and do not prolong
    // its life.
    std::weak_ptr<MWPersonalViewController> weak = self;
    if (auto field = alert->textFieldAtIndex(0)) {
        field->setText(record->display_name().value_or(""));
        field->setPlaceholder("快来给音频起个名字吧");
        field->setClearButtonMode(ui::TextFieldViewMode::WhileEditing);
        // As the field's delegate the page gets textFieldShouldChangeCharacters, which limits the
        // length; the handler below then updates the title and button.
        field->setDelegate(std::weak_ptr<ui::TextFieldDelegate>(self));
        field->addHandler(ui::ControlEventEditingChanged, [weak](ui::Control& c) {
            if (auto page = weak.lock()) page->renameTextChanged(static_cast<ui::TextField&>(c));
        });
    }
    alert->setClickHandler([weak, record](ui::AlertView& shown, int index) {
        auto page = weak.lock();
        if (!page || index != 1) return;
        auto field = shown.textFieldAtIndex(0);
        const std::string text = field ? field->text() : std::string{};
        if (!page->renameRecord(record, text)) {
            // Refused (the button is disabled for such a name, so only a text set around it, or a
            // conversion started meanwhile, gets here): say why rather than closing as if it had been
            // renamed.
            const std::string name = MWRecordRows::normalisedName(text);
            ui::Toast::show(!mp3Complete(*record)       ? kSavingText
                            : CDRecord::hasRecord(name) ? MWRecordNameRules::kDuplicateTitle
                                                        : MWRecordNameRules::kForbiddenTitle,
                            1.0);
        }
    });
    alert->show();
    // Held weakly, so once the alert is gone lock gives null and the two text callbacks leave
    // other fields alone.
    renameAlert_ = alert;
    // "完成" starts disabled: the current name is taken by the recording itself.
    if (alert->buttons().size() > 1) alert->buttons()[1]->setEnabled(false);
    if (auto field = alert->textFieldAtIndex(0)) field->becomeFirstResponder();
}

void MWPersonalViewController::renameTextChanged(ui::TextField& field) {
    const std::string& text = field.text();
    const std::string name = MWRecordRows::normalisedName(text);
    // The name is checked as typed and as it would be stored (spaces removed), so "小 红帽" counts as
    // taken when "小红帽" is.
    const bool repeat = CDRecord::hasRecord(text) || (!name.empty() && CDRecord::hasRecord(name));
    const bool special = MWRecordNameRules::isIncludeSpecialCharact(text);
    auto alert = renameAlert_.lock();
    if (!alert) return;
    alert->setTitle(MWRecordNameRules::alertTitle(repeat, special));
    alert->layoutIfNeeded();
    // The name must pass both as typed and, through renameAllowed, with its spaces removed,
    // because the second form is the one stored.
    const bool enabled = MWRecordNameRules::saveBtnState(text, repeat, special) && renameAllowed(text);
    if (alert->buttons().size() > 1) alert->buttons()[1]->setEnabled(enabled);
}

// Works out the text the edit would give before it is applied, so typing and pasting meet the same
// limit. Fields other than the rename alert's are let through unchanged.
bool MWPersonalViewController::textFieldShouldChangeCharacters(ui::TextField& field, ui::TextRange range,
                                                               const std::string& replacement) {
    auto alert = renameAlert_.lock();
    if (!alert || &field != alert->textFieldAtIndex(0).get()) return true;
    const std::string would = ui::replaceUtf16Range(field.text(), range, replacement);
    // Length is counted in UTF-16 units: "小" counts as 1, while an emoji beyond U+FFFF counts as
    // 2.
    if (ui::utf16Length(would) <= MWRecordNameRules::kMaxLength) return true;
    field.setText(MWRecordNameRules::limitLength(would));
    // The cut text is what the user now sees: the title and "完成" follow it.
    renameTextChanged(field);
    // The shortened text is already in the field; returning true would apply the edit a second
    // time on top of it.
    return false;
}
