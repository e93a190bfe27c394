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
// the MP3 moved to its new name.
//
// Delete: the recording's upload is cancelled first (by object id, so no reply lands on a deleted object),
// then its files go, its row is removed by object id and the entity is deleted.
//
// Thread contract: main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/core/NotificationCenter.h"
#include "platform/ui/ViewController.h"

class CDRecord;

namespace MWRecordRows {

// Cloud sync types of a record (recomputed whenever the list is built).
enum CloudSync : int32_t { kChangedAfterUpload = 1, kLocalOnly = 2, kServerOnly = 3, kInStep = 4 };
int32_t cloudSyncType(CDRecord& record);

// Records newest first, then those created on today's UTC day moved ahead (order otherwise kept).
std::vector<std::shared_ptr<CDRecord>> orderedRecords(core::TimePoint now);

// What a row shows: either the progress indicator's text, or the length, the status and no indicator.
// `keep` is set when the row keeps what it showed (a state change draws the progress texts).
struct RowLook {
    std::string title;
    std::optional<std::string> indicator; // "上传42%", "保存30%", "保存失败"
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

class MWPersonalViewController : public ui::ViewController {
public:
    static constexpr const char* kTitle = "本地录音";
    static constexpr const char* kPlayEvent = "MWStat_4_3_local_record_play";

    MWPersonalViewController();
    ~MWPersonalViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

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
    // Runs the rename and pumps nothing: false (and nothing written) when renameAllowed refuses the text.
    // The store is written on the serial work queue; the list is re-read when that block has run.
    bool renameRecord(const std::shared_ptr<CDRecord>& record, const std::string& text);

    // The confirmed delete.
    void deleteLocal(const std::shared_ptr<CDRecord>& record);

    bool isFromRecord() const { return isFromRecord_; }
    void setIsFromRecord(bool v) { isFromRecord_ = v; }

private:
    // One plain line per row (57 points high): the invitation, then each recording's look.
    void drawRows();

    std::vector<std::shared_ptr<CDRecord>> allRecords_;
    std::vector<std::shared_ptr<ui::View>> rowViews_;
    bool isFromRecord_ = false;
    std::vector<core::ObserverToken> observers_;
};
