/*
 * Lists the local recordings and carries out what a tap on a row asks for. reloadRecords fetches
 * and orders them, stamps each with its cloud state and has drawRows rebuild the rows;
 * notifications and finished renames lead back to it. The MWRecordRows functions work out order,
 * row texts, menus and names without touching the page. Row closures hold the page weakly and hand
 * work to the converter, upload manager or player. A rename runs through an operation queue, while
 * a delete works directly and trims allRecords_ itself. The page is the upload delegate only from
 * viewWillAppear to viewWillDisappear.
 */
#include "app/recording/page/MWPersonalViewController.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "app/foundation/CDRecord.h"
#include "app/foundation/MWSingleOperationQueue.h"
#include "app/foundation/MWUserDefaults.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/kit/common/MWEmptyView.h"
#include "app/player/MWPlayerHelper.h"
#include "app/player/MWPlayerManager.h"
#include "app/recording/MWNewRecordLocalPlayView.h"
#include "app/recording/MWRecordingHooks.h"
#include "app/recording/MWStoryRecorder.h"
#include "app/recording/page/MWMyHomePageController.h"
#include "app/recording/page/MWRecordCell.h"
#include "app/recording/screens/MWRecordController.h"
#include "app/recording/screens/MWRecordNameRules.h"
#include "app/recording/upload/MWUploadManager.h"
#include "app/statistics/MWStatHelper.h"
#include "platform/core/Files.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/ScrollView.h"

namespace MWRecordRows {

namespace {

// Drops the fraction, so 12.9 becomes 12. A missing time becomes 0, which cloudSyncType treats as
// having no local time.
int64_t wholeSeconds(const std::optional<core::TimePoint>& t) {
    return t ? static_cast<int64_t>(std::floor(*t)) : 0;
}

// Numbers days in blocks of 86400 seconds, so 86399 is day 0 and 86400 is day 1. The user's time
// zone plays no part.
int64_t utcDay(core::TimePoint t) {
    return static_cast<int64_t>(std::floor(t / 86400.0));
}

} // namespace

// Compares the local and server times in whole seconds: 100.2 and 100.9 count as equal. Unequal
// times mean changed after upload, whichever is later, unless the local time is 0, which means the
// recording is known only from the server.
int32_t cloudSyncType(CDRecord& record) {
    const auto serverTs = record.server_update_ts();
    if (serverTs) {
        const int64_t local = wholeSeconds(record.update_ts());
        if (local == wholeSeconds(serverTs)) {
            const auto audio = record.audio_path();
            const auto pic = record.pic_path();
            // One file, audio or picture, is enough to count as present here; with neither on
            // disk, equal times still give kServerOnly.
            const bool onDisk = (audio && core::files::exists(*audio)) || (pic && core::files::exists(*pic));
            return onDisk ? kInStep : kServerOnly;
        }
        return local != 0 ? kChangedAfterUpload : kServerOnly;
    }
    // With no server time, an upload ID shows that the recording was sent before, and having any
    // local update time then counts as a change.
    if (record.upload_GWService_ID()) return record.update_ts() ? kChangedAfterUpload : kInStep;
    return kLocalOnly;
}

// Moves today's recordings to the front. The partition is stable, so both groups keep the order
// the store gave them; a recording without a creation time goes into the second group.
std::vector<std::shared_ptr<CDRecord>> orderedRecords(core::TimePoint now) {
    auto all = CDRecord::getOrderedByCreateTime();
    std::vector<std::shared_ptr<CDRecord>> records(all.begin(), all.end());
    const int64_t today = utcDay(now);
    std::stable_partition(records.begin(), records.end(), [today](const std::shared_ptr<CDRecord>& r) {
        const auto created = r->create_ts();
        return created && utcDay(*created) == today;
    });
    return records;
}

// The order of the checks decides what a row shows: a running upload hides everything else, then
// an unfinished conversion, then a stopped upload, and only after these the length and server
// state.
RowLook rowLook(CDRecord& record) {
    RowLook look;
    look.title = record.display_name().value_or("");
    // A new recording has no state yet: drawn as state 0.
    const int64_t state = record.uploadState().value_or(CDRecord::kUploadNone);
    char text[32];
    if (state == CDRecord::kUploading) {
        look.progress = record.uploadProgress();
        // The cast cuts the fraction: a progress of 0.456 shows 45%, and 100% appears only when
        // progress reaches 1.
        std::snprintf(text, sizeof text, "上传%d%%", static_cast<int>(look.progress * 100.0f));
        look.indicator = text;
        return look;
    }
    // A missing flag counts as not converted. If no conversion is running either, the row says
    // saving failed, and a tap on it starts the conversion again through recordSectionSelected.
    if (!record.hasConvertMp3().value_or(false)) {
        if (record.isConvertingMp3()) {
            look.progress = record.pcmConvertToMp3Progress();
            std::snprintf(text, sizeof text, "保存%d%%", static_cast<int>(look.progress * 100.0f));
            look.indicator = text;
        } else {
            look.indicator = "保存失败";
        }
        return look;
    }
    // Once the audio has been sent, a paused, waiting or failed state is passed over and the row
    // shows its length instead.
    const bool audioSent = record.upload_audio_uploadState().value_or(0) != 0;
    if (!audioSent && (state == CDRecord::kUploadPaused || state == CDRecord::kUploadWaiting ||
                       state == CDRecord::kUploadFailed)) {
        // What a change to these states draws; a row first drawn in one of them shows the same.
        look.keep = true;
        look.indicator = state == CDRecord::kUploadPaused    ? "点击继续"
                         : state == CDRecord::kUploadWaiting ? "等待中"
                                                             : "上传失败";
        return look;
    }
    // Not uploading, uploaded, or a contest entry the closed contest refused (6): the length and the
    // server state.
    const int64_t seconds = record.audio_duration().value_or(0);
    // Minutes are not split into hours: 125 seconds gives "02:05" and 3600 gives "60:00". A
    // missing length gives "00:00".
    std::snprintf(text, sizeof text, "%02d:%02d", static_cast<int>(seconds / 60),
                  static_cast<int>(seconds % 60));
    look.timeLength = text;
    if (!record.serverExist()) {
        look.status = "未上传";
    } else {
        look.status = record.storedGameID().value_or(0) >= 1 ? "已参赛" : "已上传";
    }
    return look;
}

// Chooses the menu number that menuEntries turns into rows. With two open contests, a recording on
// the server with contest number 0 gets 5, and with number 3 gets 6; with no open contest it gets
// 8 in both cases.
int menuType(int openContests, bool serverExist, int64_t storedGameID) {
    if (openContests > 0) {
        if (!serverExist) return 4;
        return storedGameID < 1 ? 5 : 6;
    }
    return serverExist ? 8 : 7;
}

// The second value of each entry is the number selectEvent switches on, so the two must change
// together. Entries marked false carry numbers that selectEvent has no case for. An unknown type
// gives an empty list.
std::vector<MenuEntry> menuEntries(int type) {
    switch (type) {
    case 4:
        return {{"参加比赛", 0, true},
                {"分享", 2, true},
                {"上传", 4, true},
                {"重命名", 12, true},
                {"删除", 5, true}};
    case 5:
        return {{"参加比赛", 14, false},
                {"分享", 2, true},
                {"已上传", 13, false},
                {"重命名", 12, true},
                {"删除", 5, true}};
    case 6:
        return {{"已参赛", 16, false},
                {"分享", 2, true},
                {"上传", 15, false},
                {"重命名", 12, true},
                {"删除", 5, true}};
    case 7:
        return {{"分享", 2, true}, {"上传", 4, true}, {"重命名", 12, true}, {"删除", 5, true}};
    case 8:
        return {{"分享", 2, true}, {"已上传", 13, false}, {"重命名", 12, true}, {"删除", 5, true}};
    default:
        return {};
    }
}

// Removes plain spaces and U+2006 wherever they stand, so "a b" becomes "ab"; other blanks such as
// tabs stay. Copying byte by byte keeps Chinese text whole, because in valid UTF-8 the three-byte
// pattern can match only at the start of a character.
std::string normalisedName(const std::string& text) {
    static const std::string kSixPerEm = "\xE2\x80\x86"; // U+2006
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        if (text[i] == ' ') {
            ++i;
        } else if (text.compare(i, kSixPerEm.size(), kSixPerEm) == 0) {
            i += kSixPerEm.size();
        } else {
            out += text[i++];
        }
    }
    return out;
}

// Finds the lowest free number from 1 up. With "我的故事01" and "我的故事03" taken the result is "我的故事02";
// numbers are compared by value, so "我的故事1" also takes 01. From 100 on the name simply gets
// longer.
std::string defaultName(const std::vector<std::string>& existingNames) {
    static const std::string kPrefix = "我的故事";
    std::vector<long long> taken;
    for (const auto& name : existingNames) {
        // The length test also drops the bare prefix: its empty rest would pass all_of, and
        // std::stoll would then throw.
        if (name.size() <= kPrefix.size() || name.compare(0, kPrefix.size(), kPrefix) != 0) continue;
        const std::string digits = name.substr(kPrefix.size());
        if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
        if (digits.size() > 9) continue; // far beyond any number that could be the lowest free one
        taken.push_back(std::stoll(digits));
    }
    long long n = 1;
    while (std::find(taken.begin(), taken.end(), n) != taken.end())
        ++n;
    char text[64];
    std::snprintf(text, sizeof text, "%s%02lld", kPrefix.c_str(), n);
    return text;
}

} // namespace MWRecordRows

namespace {

// One handler serves all pages. As a function-local static it is created on first use, so it can
// be set during start-up whatever the order of static initialisation.
MWPersonalViewController::JoinHandler& personalJoinHandler() {
    static MWPersonalViewController::JoinHandler handler;
    return handler;
}

// deleteLocal uses this to match creation times by the second, the precision at which
// setPlayingStoryId receives them.
int64_t wholeSecondsOf(const std::optional<core::TimePoint>& t) {
    return t ? static_cast<int64_t>(std::floor(*t)) : 0;
}

} // namespace

// Replaces the handler for every page; with an empty one openActivityChooser only clears its flag.
void MWPersonalViewController::setJoinHandler(JoinHandler handler) {
    personalJoinHandler() = std::move(handler);
}

const MWPersonalViewController::JoinHandler& MWPersonalViewController::joinHandler() {
    return personalJoinHandler();
}

MWPersonalViewController::MWPersonalViewController() {
    setHidesBottomBarWhenPushed(true);
    auto& center = core::NotificationCenter::defaultCenter();
    // The callbacks hold a bare this, as shared_from_this cannot be used in a constructor. The
    // registrations in observers_ must therefore not outlive the page.
    auto reload = [this](const core::Notification&) { reloadRecords(); };
    observers_.push_back(center.addObserver("MWRecordSaveFinishNotification", reload));
    observers_.push_back(
        center.addObserver(kMWRecordUploadActionSuccess, [this](const core::Notification& n) {
            // The list is refreshed first, so the rows are already current if
            // uploadActionSucceeded pushes another page.
            reloadRecords();
            uploadActionSucceeded(n);
        }));
    observers_.push_back(center.addObserver("MWAccountLoginNotification", [this](const core::Notification&) {
        // Reloading comes before loginSuccess, which may at once queue the upload that waited for
        // the sign-in.
        reloadRecords();
        loginSuccess();
    }));
}

MWPersonalViewController::~MWPersonalViewController() = default;

void MWPersonalViewController::viewDidLoad() {
    MWBaseViewController::viewDidLoad();
    // Notices that came before the view was loaded updated only allRecords_; this call draws the
    // first rows.
    reloadRecords();
}

void MWPersonalViewController::viewWillAppear(bool animated) {
    MWBaseViewController::viewWillAppear(animated);
    setTitle(kTitle);
    setNavBarTitle(kTitle); // with the back arrow that pops the page
    if (isFromRecord_) {
        // Back leaves the whole recording flow instead.
        setLeftItemButtonWithImgName("nav_back_arrow_2.png", ui::Rect{0, 9, 50, 28},
                                     std::static_pointer_cast<MWPersonalViewController>(shared_from_this()),
                                     &MWPersonalViewController::fromRecordBackButtonPressed);
    }
    // Claimed at each appearance, since viewWillDisappear gives the role up.
    MWUploadManager::sharedInstance()->setUploadDelegate(
        std::static_pointer_cast<MWPersonalViewController>(shared_from_this()));
    if (isActivityButtonPress_) {
        // Back from a contest's detail page opened in the chooser: a fresh chooser for the same recording.
        MWUserDefaults::setBool(false, kNeedShowDetailKey);
        openActivityChooser();
    }
}

void MWPersonalViewController::viewWillDisappear(bool animated) {
    MWBaseViewController::viewWillDisappear(animated);
    auto manager = MWUploadManager::sharedInstance();
    // Cleared only if this page still holds the role; a screen that has already taken it over must
    // not lose it.
    if (manager->uploadDelegate().lock().get() == this) manager->setUploadDelegate({});
}

// Tries its targets in order of preference and stops at the first one found. It searches a copy of
// the stack from the bottom up, and if nothing matches the user stays on this page.
void MWPersonalViewController::fromRecordBackButtonPressed() {
    auto nav = navigationController();
    if (!nav) return;
    const auto stack = nav->viewControllers();
    const auto contestScreen = [](const std::shared_ptr<ui::ViewController>& screen) {
        const auto& kind = MWRecordingHooks::contestScreenKind();
        // Without an installed classifier each screen counts as None, and only the checks by class
        // below can match.
        return kind ? kind(screen) : MWRecordingHooks::ContestScreen::None;
    };
    // Pops to the lowest screen that `matches`; false when there is none.
    auto popToFirst = [&](auto matches) {
        auto found = std::find_if(stack.begin(), stack.end(), matches);
        if (found == stack.end()) return false;
        nav->popToViewController(*found, true);
        return true;
    };
    // A contest entry's play page wins wherever it stands in the stack, even if a home page lies
    // below it.
    if (popToFirst([&](const auto& screen) {
            return contestScreen(screen) == MWRecordingHooks::ContestScreen::EntryPlayPage;
        }))
        return;
    if (popToFirst([&](const auto& screen) {
            auto own = std::dynamic_pointer_cast<MWMyHomePageController>(screen);
            // A home page that was itself opened from recording is passed over, since it belongs
            // to the flow being left.
            return (own && !own->isFromRecord()) ||
                   contestScreen(screen) == MWRecordingHooks::ContestScreen::RankPage;
        }))
        return;
    // The baby-show tab, or a recordings page of its own (then the root), whichever is lower.
    for (const auto& screen : stack) {
        if (contestScreen(screen) == MWRecordingHooks::ContestScreen::BabyShowTab) {
            nav->popToViewController(screen, true);
            return;
        }
        auto personal = std::dynamic_pointer_cast<MWPersonalViewController>(screen);
        // Pages opened from recording are skipped, this one among them while it shows this back
        // button; otherwise the search could stop at the page the user wants to leave.
        if (personal && !personal->isFromRecord()) {
            nav->popToRootViewController(true);
            return;
        }
    }
}

// The cloud state is worked out afresh for each recording at each reload. Before the view is
// loaded only the data changes, and viewDidLoad draws it later.
void MWPersonalViewController::reloadRecords() {
    allRecords_ = MWRecordRows::orderedRecords(core::Clock::current());
    for (const auto& record : allRecords_)
        record->setCloudSyncType(MWRecordRows::cloudSyncType(*record));
    if (isViewLoaded()) drawRows();
}

// Throws away all rows and builds them again, so cells from before a redraw must not be kept. The
// scroll view itself is made once and stays.
void MWPersonalViewController::drawRows() {
    if (!rowsView_) {
        rowsView_ = std::make_shared<ui::ScrollView>(view()->bounds());
        rowsView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
        rowsView_->setBackgroundColor(ui::Color::rgb(245, 245, 245));
        view()->addSubview(rowsView_);
    }
    for (const auto& row : rowViews_)
        row->removeFromSuperview();
    rowViews_.clear();
    const double width = view()->bounds().size.width;
    std::weak_ptr<MWPersonalViewController> weak =
        std::static_pointer_cast<MWPersonalViewController>(shared_from_this());
    // There is one row more than there are recordings: row 0, with a null record, starts a new
    // recording, and row i shows allRecords_[i - 1]. Three recordings give rows 0 to 3.
    for (size_t i = 0; i <= allRecords_.size(); ++i) {
        auto record = i == 0 ? nullptr : allRecords_[i - 1];
        // Rows 0 and 1 have no recording above them, so previous is null there; row 2 gets
        // allRecords_[0].
        auto previous = i >= 2 ? allRecords_[i - 2] : nullptr;
        auto cell = std::make_shared<MWRecordCell>(
            ui::Rect(0, MWRecordCell::kHeight * static_cast<double>(i), width, MWRecordCell::kHeight), record,
            previous);
        cell->build();
        cell->setTag(static_cast<int>(i));
        cell->setShowsBottomLine(i == allRecords_.size()); // the last row only
        // The page owns the cells through rowViews_, so a strong pointer to the page in here would
        // form a cycle and neither would be freed.
        cell->onTap = [weak, record] {
            auto self = weak.lock();
            if (!self) return;
            if (record) {
                MWStatHelper::reportEvent(kPlayEvent);
                self->recordSectionSelected(record);
            } else {
                self->createNewRecord();
            }
        };
        if (record) {
            cell->onMenu = [weak, record] {
                if (auto self = weak.lock()) self->popMenu(record);
            };
        }
        rowsView_->addSubview(cell);
        rowViews_.push_back(cell);
    }
    // Computed before the empty view joins rowViews_, because that view is 200 high and not
    // kHeight.
    double height = MWRecordCell::kHeight * static_cast<double>(rowViews_.size());
    if (allRecords_.empty()) {
        auto empty = MWEmptyView::initWithContent("本地没有录音哦\n快去录一个吧~", false);
        empty->setFrame(ui::Rect(0, height, width, 200));
        rowsView_->addSubview(empty);
        // Kept with the rows so that the next redraw removes it too; cells() filters it out by
        // type.
        rowViews_.push_back(empty);
        height += 200;
    }
    rowsView_->setContentSize(ui::Size{width, height});
}

void MWPersonalViewController::createNewRecord() {
    // Playback is paused before the recording screen is pushed, so it does not run on beneath it.
    MWPlayerHelper::pause();
    if (auto nav = navigationController())
        nav->pushViewController(std::make_shared<MWRecordController>(), true);
    MWStatHelper::reportEvent("MWStat_4_3_record_begin");
}

// rowViews_ can also hold the empty view, which the cast leaves out. Row 0's cell is included
// although it has no recording.
std::vector<std::shared_ptr<MWRecordCell>> MWPersonalViewController::cells() const {
    std::vector<std::shared_ptr<MWRecordCell>> out;
    for (const auto& row : rowViews_) {
        if (auto cell = std::dynamic_pointer_cast<MWRecordCell>(row)) out.push_back(cell);
    }
    return out;
}

std::shared_ptr<CDRecord> MWPersonalViewController::recordNamed(const std::string& displayName) const {
    for (const auto& record : allRecords_) {
        // A recording without a name matches nothing, not even an empty string, because an empty
        // optional never equals a value.
        if (record->display_name() == displayName) return record;
    }
    return nullptr;
}

// What a tap does depends on the recording's state: an unfinished conversion is started, a running
// or waiting upload is paused, a stopped one is queued again, and only a recording that is not
// uploading or is fully uploaded gets played.
void MWPersonalViewController::recordSectionSelected(const std::shared_ptr<CDRecord>& record) {
    if (!record) return;
    if (!record->hasConvertMp3().value_or(false)) {
        // Only starts or continues the conversion; the row shows its progress.
        if (!record->isConvertingMp3()) MWStoryRecorder::sharedInstance()->beginToConvertMp3(record);
        return;
    }
    core::NotificationCenter::defaultCenter().post("MWNewRadioStopNotification");
    const int64_t state = record->uploadState().value_or(CDRecord::kUploadNone);
    auto manager = MWUploadManager::sharedInstance();
    switch (state) {
    case CDRecord::kUploading:
    case CDRecord::kUploadWaiting:
        // The state is set and saved before refreshRowOf, so the row is redrawn from the paused
        // state.
        record->setUploadState(int64_t{CDRecord::kUploadPaused});
        manager->pauseUploadAction(record);
        (void)CDRecord::saveCurrentContext();
        refreshRowOf(record);
        return;
    case CDRecord::kUploadPaused:
    case CDRecord::kUploadFailed:
    case CDRecord::kUploadContestClosed:
        // Set before queueing, so that a state the manager may set while taking the recording is
        // not overwritten with waiting.
        record->setUploadState(int64_t{CDRecord::kUploadWaiting});
        manager->addOneUploadActionToQueue(record);
        record->setUploadProgress(record->getProgress());
        (void)CDRecord::saveCurrentContext();
        refreshRowOf(record);
        return;
    case CDRecord::kUploadNone:
    case CDRecord::kUploadDone:
        break;
    // An unknown state is neither uploaded nor played.
    default:
        (void)CDRecord::saveCurrentContext();
        return;
    }
    auto player = MWPlayerManager::sharedInstance()->newRecordPlayer();
    if (!player) return; // no record play page made at start-up: nothing to play on
    const auto it = std::find(allRecords_.begin(), allRecords_.end(), record);
    // The position is looked up in the same list the player receives, by pointer. A recording no
    // longer in the list gives 0, the first one.
    const int32_t index = it == allRecords_.end() ? 0 : static_cast<int32_t>(it - allRecords_.begin());
    player->setPlayList(allRecords_);
    player->setRecordIndex(index);
    if (auto nav = navigationController()) nav->pushViewController(player, true);
    player->playRecord();
    if (auto created = record->create_ts()) {
        // The story is identified by its creation time in whole seconds: 1700000000.6 becomes
        // "1700000000".
        MWPlayerManager::sharedInstance()->setPlayingStoryId(
            std::to_string(static_cast<int64_t>(std::floor(*created))));
    }
    MWStatHelper::reportEvent(kPlayEvent, std::to_string(index));
}

// Judges the name in its stored form, without spaces. Normalising twice changes nothing, so
// renameRecord may pass a name that is already normalised.
bool MWPersonalViewController::renameAllowed(const std::string& text) {
    const std::string name = MWRecordRows::normalisedName(text);
    return MWRecordNameRules::saveBtnState(name, CDRecord::hasRecord(name),
                                           MWRecordNameRules::isIncludeSpecialCharact(name));
}

// Updates the matching row in place without rebuilding the list. Matching by object ID also works
// when the caller holds another object for the same recording; row 0 has no data and is skipped.
void MWPersonalViewController::refreshRowOf(const std::shared_ptr<CDRecord>& record) {
    if (!record) return;
    for (const auto& cell : cells()) {
        if (cell->cellData() && cell->cellData()->objectID() == record->objectID())
            cell->observeValueChanges();
    }
}

// Both parts are needed: a recording marked as converted may be converting again, and its file is
// then not final.
bool MWPersonalViewController::mp3Complete(CDRecord& record) {
    return record.hasConvertMp3().value_or(false) && !record.isConvertingMp3();
}

// True means that the rename was accepted and queued, not that it is done; the new name appears
// once the queued work has finished and the page reloads.
bool MWPersonalViewController::renameRecord(const std::shared_ptr<CDRecord>& record,
                                            const std::string& text) {
    if (!record || !mp3Complete(*record)) return false;
    // The length is cut before the spaces go, so spaces within the limit use up room that later
    // characters do not get back.
    std::string name = MWRecordRows::normalisedName(MWRecordNameRules::limitLength(text));
    // An empty or blank name is not refused but replaced by the next free default name. The names
    // in use come from the store rather than from allRecords_, so recordings added since the last
    // reload count too.
    if (name.empty()) {
        std::vector<std::string> names;
        for (const auto& r : CDRecord::getOrderedByCreateTime()) {
            if (auto n = r->display_name()) names.push_back(*n);
        }
        name = MWRecordRows::defaultName(names);
    } else if (!renameAllowed(name)) {
        return false;
    }
    const store::ObjectID id = record->objectID();
    std::weak_ptr<MWPersonalViewController> weak =
        std::dynamic_pointer_cast<MWPersonalViewController>(shared_from_this());
    // The block carries only the ID and the name, and fetches the recording for the thread it runs
    // on instead of using this caller's object.
    auto block = [id, name] {
        core::files::createFolders(MWUtilityClass::fileWithPath("recorders"));
        auto mine = CDRecord::getCurrentThreadRecordWithID(id);
        if (!mine) return;
        const core::TimePoint now = core::Clock::current();
        const std::string fileName = MWStoryRecorder::mp3FileName(name, now);
        // One time serves both the file name and the update time. Moving the update time is what
        // lets cloudSyncType see an uploaded recording as changed.
        mine->setUpdate_ts(now);
        if (!mine->setDisplay_name(name) || !mine->setAudio_fileName(fileName)) return;
        if (auto path = mine->audio_path(); path && core::files::exists(*path)) {
            const std::string target = MWUtilityClass::fileWithPath("recorders/" + fileName);
            std::error_code ec;
            std::filesystem::rename(*path, target, ec);
            // The stored path changes only after the file has really moved; after a failed move it
            // still points at the old file, which is where the audio is.
            if (!ec) mine->setAudio_path(target);
        }
        (void)CDRecord::saveCurrentContext();
    };
    MWSingleOperationQueue::addOperation(MWSingleOperationQueue::operationWithBlock(block, [weak] {
        // The page may close before the queue gets here, so it is held weakly; the rename itself
        // does not depend on it.
        if (auto self = weak.lock()) self->reloadRecords();
    }));
    return true;
}

// Stops work on the recording first, then lets the player go, removes the files, and deletes the
// stored object last, because its paths and times are needed until then.
void MWPersonalViewController::deleteLocal(const std::shared_ptr<CDRecord>& record) {
    if (!record) return;
    // Taken as a copy at the start, since the list is searched by it after the files are gone.
    const store::ObjectID id = record->objectID();
    // Cancel first: no upload reply may reach a deleted record, and the queue moves on; a running MP3
    // conversion stops and leaves no file behind.
    MWUploadManager::sharedInstance()->pauseUploadActionWithID(id);
    MWStoryRecorder::sharedInstance()->cancelConvertMp3(record);

    auto playerManager = MWPlayerManager::sharedInstance();
    if (auto playing = playerManager->recordData()) {
        if (wholeSecondsOf(playing->create_ts()) == wholeSecondsOf(record->create_ts())) {
            // The player gives up the recording before its audio file is removed, so it does not
            // keep pointing at a deleted one.
            playerManager->setRecordData(nullptr);
            playerManager->setControler_play_mode(0);
            playerManager->setPlayingStoryId(std::nullopt);
        }
    }
    // A missing path or a file that is already gone is simply skipped, so one absent file does not
    // stop the rest of the delete.
    auto removeIfThere = [](const std::optional<std::string>& path) {
        if (path && core::files::exists(*path)) core::files::remove(*path);
    };
    removeIfThere(record->audio_path());
    if (auto pic = record->pic_path()) {
        removeIfThere(pic);
        std::string icon = *pic;
        // The small picture lies beside the large one under a derived name: "a.png" leads to
        // "a_icon.png". rfind picks the last ".png", so an earlier one in a folder name is left
        // alone, and a path without it has no second file to remove.
        if (const auto at = icon.rfind(".png"); at != std::string::npos) {
            icon.replace(at, 4, "_icon.png");
            removeIfThere(icon);
        }
    }
    if (!record->hasConvertMp3().value_or(false)) {
        // The raw recording and its mix with the music: nothing else reads them once the record is gone.
        if (auto pcm = record->pcm_fileName(); pcm && !pcm->empty()) {
            removeIfThere(MWUtilityClass::fileWithPath("recorders/" + *pcm));
            removeIfThere(MWUtilityClass::fileWithPath("recorders/" + *pcm + "bg"));
        }
    }
    // By object id: two recordings may share a file name (or both have none).
    allRecords_.erase(
        std::remove_if(allRecords_.begin(), allRecords_.end(),
                       [&id](const std::shared_ptr<CDRecord>& r) { return r->objectID() == id; }),
        allRecords_.end());
    // Comes after the list has dropped the recording, so the redraw below makes no row for a
    // deleted object.
    record->deleteSelf();
    (void)CDRecord::saveCurrentContext();
    // allRecords_ is already up to date, so the rows are redrawn without fetching everything
    // again.
    if (isViewLoaded()) drawRows();
}
