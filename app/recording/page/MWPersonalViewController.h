#pragma once
// MWPersonalViewController: the local recordings page ("本地录音"). It lists every CDRecord kept on the
// device, newest first (today's recordings ahead of the rest), with each recording's state, and is where
// the user plays, renames, uploads or deletes a recording.
//
//     auto page = std::make_shared<MWPersonalViewController>();
//     page->setIsFromRecord(true);                 // reached from the after-save screen
//     navigationController->pushViewController(page, true);
//
// The rules a row follows (what it shows, which menu it offers) are the pure functions of MWRecordRows so
// that the command mode and the tests read the same answers as the screen.
//
// Tap rules (recordSectionSelected): a recording without its MP3 only starts or continues the conversion;
// an uploading or waiting one is paused; a paused, failed or contest-closed one is queued again; any other
// one plays in the local record play page.
//
// Rename: spaces (U+0020, U+2006) are removed first and the name rules are checked on that normalised
// name, so "小 红帽" cannot slip past an existing "小红帽". An empty result takes the lowest free
// "我的故事NN". The store is written on the serial work queue (the record fetched there by object id) and
// the MP3 moved to its new name. A recording whose MP3 is not complete is not renamed
// ("录音正在保存，请稍候"): its conversion would finish under the old name, where the play page no longer
// looks.
//
// Delete: the recording's upload and its MP3 conversion are cancelled first (by object id, so no reply
// lands on a deleted object and no MP3 appears after it), then its files go, its row is removed by object
// id and the entity is deleted.
//
// The menu of a row (popMenu) offers, by open contests and the recording's server state, "参加比赛",
// "分享", "上传", "重命名" and "删除" (inert entries for what is done). Upload, share and contest entry
// need a complete MP3 (a recording still being saved gets the toast "录音正在保存，请稍候"):
// - upload: a network, a sign-in (signed out, the sign-in starts and the upload runs once it succeeded),
//   a photo wall; then the queue and the upload panel;
// - share: MWRecordShareFlow (the share upload first when the recording has no share addresses);
// - contest entry: a network, the photo wall when signed in, a name, 10 s at least (a shorter one may be
//   uploaded instead); then the contest subsystem's hook (setJoinHandler).
//
// A base screen that hides the tab bar when pushed; its bar shows the title and the back arrow.
//
// Thread contract: main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/kit/base/MWBaseViewController.h"
#include "app/kit/common/MWNewStoryMenuView.h"
#include "app/recording/upload/MWUploadAlertView.h"
#include "app/recording/upload/MWUploadManager.h"
#include "platform/core/Clock.h"
#include "platform/core/NotificationCenter.h"
#include "platform/ui/Alert.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

class CDRecord;
class MWRecordCell;
class MWRecordShareFlow;
namespace ui {
class ScrollView;
}

namespace MWRecordRows {

// Cloud sync types of a record (recomputed whenever the list is built).
enum CloudSync : int32_t { kChangedAfterUpload = 1, kLocalOnly = 2, kServerOnly = 3, kInStep = 4 };
int32_t cloudSyncType(CDRecord& record);

// Records newest first, then those created on today's UTC day moved ahead (order otherwise kept).
std::vector<std::shared_ptr<CDRecord>> orderedRecords(core::TimePoint now);

// What a row shows: either the progress indicator's text and bar, or the length, the status and no
// indicator. `keep` marks the paused, waiting and failed uploads, whose texts are those a change of state
// draws ("点击继续", "等待中", "上传失败").
struct RowLook {
    std::string title;
    std::optional<std::string> indicator; // "上传42%", "保存30%", "保存失败", "等待中", ...
    float progress = 0;                   // the indicator's bar
    std::string timeLength;               // "%02d:%02d"
    std::string status;                   // "未上传", "已上传", "已参赛"
    bool keep = false;
};
RowLook rowLook(CDRecord& record);

// The pop-up menu of a row: its type (4 to 8) and entries (text, function type, active).
struct MenuEntry {
    std::string text;
    int functionType;
    bool active;
};
int menuType(int openContests, bool serverExist, int64_t storedGameID);
std::vector<MenuEntry> menuEntries(int menuType);

// The name a rename stores: every U+0020 and U+2006 removed.
std::string normalisedName(const std::string& text);
// The lowest n >= 1 such that "我的故事%02d" is not taken by a name "我的故事<integer>".
std::string defaultName(const std::vector<std::string>& existingNames);

} // namespace MWRecordRows

class MWPersonalViewController : public MWBaseViewController,
                                 public MWNewStoryMenuViewSelectDelegate,
                                 public MWUploadAlertDelegate,
                                 public MWUploadManagerProgressDelegate,
                                 public ui::TextFieldDelegate {
public:
    static constexpr const char* kTitle = "本地录音";
    static constexpr const char* kPlayEvent = "MWStat_4_3_local_record_play";
    // The toast of a menu action on a recording whose MP3 is not complete.
    static constexpr const char* kSavingText = "录音正在保存，请稍候";

    // Entering a contest belongs to the contest subsystem: the menu's "参加比赛" hands the recording to
    // this hook (set at start-up) once the page's own checks passed (a complete MP3, a network, the photo
    // wall when signed in, a name, no chooser open already, at least 10 s; a shorter one gets the
    // "无法参加比赛" alert whose "上传" runs the ordinary upload). The hook opens the contest chooser and
    // tells the page what the user did there:
    // - activityChooserCancelled(): the chooser was closed;
    // - activityChooserJoin(record, contest): "参加" was tapped; the hook enters the recording when it
    //   answers true;
    // - a contest's detail page was opened: nothing; the chooser is open in the page's eyes, so it opens
    //   again (the hook called once more) when the page shows again, and "needShowDetail" is written NO.
    // Unset: the entry does nothing more.
    using JoinHandler = std::function<void(const std::shared_ptr<CDRecord>&, MWPersonalViewController&)>;
    static void setJoinHandler(JoinHandler handler);
    static const JoinHandler& joinHandler();
    static constexpr const char* kNeedShowDetailKey = "needShowDetail";

    MWPersonalViewController();
    ~MWPersonalViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // Re-reads the store into the list and recomputes every cloudSyncType.
    void reloadRecords();
    const std::vector<std::shared_ptr<CDRecord>>& allRecords() const { return allRecords_; }
    std::shared_ptr<CDRecord> recordNamed(const std::string& displayName) const;
    // The empty view's text when the list is empty.
    bool isEmpty() const { return allRecords_.empty(); }

    // A row tapped (see the tap rules above).
    void recordSectionSelected(const std::shared_ptr<CDRecord>& record);

    // Rename: "完成" enabled for this text (the normalised name, not a duplicate, nothing forbidden).
    static bool renameAllowed(const std::string& text);
    // Runs the rename and pumps nothing: false (and nothing written) when renameAllowed refuses the text,
    // or while the recording's MP3 is not complete (the conversion writes the MP3 under the name it
    // started with, and the play page looks for it under the recording's current name).
    // The store is written on the serial work queue; the list is re-read when that block has run.
    bool renameRecord(const std::shared_ptr<CDRecord>& record, const std::string& text);

    // The confirmed delete.
    void deleteLocal(const std::shared_ptr<CDRecord>& record);

    // The rows: the invitation first, then one per recording (MWRecordCell).
    std::vector<std::shared_ptr<MWRecordCell>> cells() const;
    // The invitation row: a new recording screen (story playback paused).
    void createNewRecord();

    // ---- The row menu ----
    // Opens the menu of a recording's row (replacing an open one).
    void popMenu(const std::shared_ptr<CDRecord>& record);
    const std::shared_ptr<MWNewStoryMenuView>& menuView() const { return menuView_; }
    // The menu's choice: 0 join, 2 share, 4 upload, 5 delete, 12 rename; others nothing.
    void selectEvent(MWNewStoryMenuView& menu, int32_t functionType) override;
    void recordPopMenuUpload(const std::shared_ptr<CDRecord>& record);
    void recordPopMenuShare(const std::shared_ptr<CDRecord>& record);
    void recordPopMenuActivity(const std::shared_ptr<CDRecord>& record);
    // The confirmation "录音删除" / "确定要删除吗？"; "确定" deletes.
    void recordPopMenuDelete(const std::shared_ptr<CDRecord>& record);
    // The one-field dialog "重命名" with "取消" and "完成", the field holding the current name. Typing is
    // limited to 20 UTF-16 units (a longer edit leaves the first 20 of the would-be text); after every
    // change the title tells what is wrong ("故事名称已经存在", "名称只能设定中文、字母或数字", else
    // "故事命名") and "完成" is enabled only for a name that renameAllowed accepts. "完成" renames.
    void recordPopMenuModify(const std::shared_ptr<CDRecord>& record);
    std::shared_ptr<ui::AlertView> renameAlert() const { return renameAlert_.lock(); }
    // The rename field's text changed: title and "完成" follow it.
    void renameTextChanged(ui::TextField& field);
    bool textFieldShouldChangeCharacters(ui::TextField& field, ui::TextRange range,
                                         const std::string& replacement) override;
    // Upload panel (its cancel pauses the operating recording's upload) and upload results.
    void showUploadAlertView();
    const std::shared_ptr<MWUploadAlertView>& uploadAlert() const { return uploadAlert_; }
    void uploadAlertCancelClick() override;
    void uploadManagerFailed(const std::shared_ptr<CDRecord>& record,
                             const std::optional<core::Error>& error) override;
    const std::shared_ptr<CDRecord>& operatingRecord() const { return operatingRecord_; }

    // ---- The contest chooser (see setJoinHandler) ----
    // The chooser is open, or reopens when the page shows again.
    bool isActivityButtonPress() const { return isActivityButtonPress_; }
    void activityChooserCancelled();
    // Without a network: the network alert and false (the chooser counts as open still). Else the chooser
    // is closed and the recording takes the contest's id; signed in: the upload panel shows and true (the
    // caller enters it), signed out: the sign-in starts and false (a sign-in started here does not enter
    // the contest afterwards).
    bool activityChooserJoin(const std::shared_ptr<CDRecord>& record, int32_t contestID);
    bool isClickActiviy() const { return isClickActiviy_; }
    bool isNeedToExecuteActiviy() const { return isNeedToExecuteActiviy_; }
    const std::shared_ptr<MWRecordShareFlow>& shareFlow() const { return shareFlow_; }
    bool isNeedToExecuteUpload() const { return isNeedToExecuteUpload_; }

    // Reached from the after-save screen: the back button ("nav_back_arrow_2.png") leaves the whole
    // recording flow (fromRecordBackButtonPressed) instead of going back to that screen.
    bool isFromRecord() const { return isFromRecord_; }
    void setIsFromRecord(bool v) { isFromRecord_ = v; }
    // Pops to the first of, in turn: an online record play page; an own baby-show page not reached from
    // the recording flow, or a contest page; the baby-show tab (popped to) or a recordings page not reached
    // from the recording flow (popped to the root). Nothing matching: nothing happens.
    void fromRecordBackButtonPressed();

private:
    // The rows (57 points high): the invitation, then each recording; the empty view without any.
    void drawRows();

    // The sign-in that an action started has ended (login notification).
    void loginSuccess();
    // A menu action on a recording whose MP3 is still being made: refused with a toast.
    bool refuseIncomplete(const std::shared_ptr<CDRecord>& record);
    static bool mp3Complete(CDRecord& record);
    // The row of `record` follows a change the page made to it.
    void refreshRowOf(const std::shared_ptr<CDRecord>& record);
    // The chooser for operatingRecord_ (the join hook).
    void openActivityChooser();
    void uploadActionSucceeded(const core::Notification& notice);

    std::vector<std::shared_ptr<CDRecord>> allRecords_;
    std::shared_ptr<MWNewStoryMenuView> menuView_;
    std::shared_ptr<MWUploadAlertView> uploadAlert_;
    std::shared_ptr<MWRecordShareFlow> shareFlow_;
    std::shared_ptr<CDRecord> operatingRecord_;
    bool isNeedToExecuteUpload_ = false;
    bool isNeedToExecuteActiviy_ = false;
    bool isActivityButtonPress_ = false;
    bool isClickActiviy_ = false;
    std::shared_ptr<ui::ScrollView> rowsView_;
    std::vector<std::shared_ptr<ui::View>> rowViews_;
    bool isFromRecord_ = false;
    std::weak_ptr<ui::AlertView> renameAlert_;
    std::vector<core::ObserverToken> observers_;
};
