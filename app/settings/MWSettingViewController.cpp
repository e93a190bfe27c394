/*
 * Shows one group of settings rows and carries switch changes through to the stored settings. The
 * group's rows are copied in when the view loads, and the table callbacks then index into that
 * copy. A flipped switch goes from the cell to onSwitchChanged and on to setSwitchForData, which
 * runs the side effect, stores the value and lets the cell refresh. Nothing about a switch is kept
 * in the controller, so a later question reads the store again.
 */
#include "app/settings/MWSettingViewController.h"

#include "app/foundation/MWUpdateOffer.h"
#include "app/foundation/MWUserDefaults.h"
#include "app/library/MWDownLoadManager.h"
#include "app/settings/MWSettingCellClickedManager.h"
#include "platform/core/ThreadChecker.h"

namespace {
constexpr const char* kWifiOnlyKey = "DownloadWifiOnly";
constexpr const char* kVideoEnableKey = "videoEnable";

// Built on first use and returned by reference, so the test setter replaces the same object the
// pause helpers read.
MWSettingViewController::DownloadPausers& pausers() {
    static MWSettingViewController::DownloadPausers p;
    return p;
}

// The two pausers fall back separately: a test that sets pauseAll alone still reaches the download
// engine through pauseAllVideo.
void pauseAllDownloads() {
    if (pausers().pauseAll) {
        pausers().pauseAll();
    } else {
        MWDownLoadManager::sharedInstance()->pauseAll();
    }
}

void pauseAllVideoDownloads() {
    if (pausers().pauseAllVideo) {
        pausers().pauseAllVideo();
    } else {
        MWDownLoadManager::sharedInstance()->pauseAllVideo();
    }
}
} // namespace

void MWSettingViewController::setDownloadPausersForTesting(DownloadPausers p) {
    pausers() = std::move(p);
}

// type_ is held within 0 to 3 here because viewDidLoad uses it as an index without another check;
// -1 and 4 both become 0.
MWSettingViewController::MWSettingViewController(int group) : type_(group >= 0 && group <= 3 ? group : 0) {
    setHidesBottomBarWhenPushed(true);
}

const char* MWSettingViewController::titleOfGroup(int group) {
    static const char* const kTitles[] = {"常用设置", "功能开关", "意见反馈", "关于蓝豆豆呀"};
    return group >= 0 && group < 4 ? kTitles[group] : "";
}

void MWSettingViewController::viewDidLoad() {
    // The group's rows are in place before the table asks for them.
    dataSource_ = MWSettingCellData::allCellData()[static_cast<size_t>(type_)];
    MWSettingTableViewController::viewDidLoad();
}

bool MWSettingViewController::isSwitchOnForData(const MWSettingCellData& data) {
    switch (data.url()) {
    case MWSettingCellData::kWifiOnly:
        return MWUserDefaults::boolForKey(kWifiOnlyKey);
    case MWSettingCellData::kVideoPlay:
        return MWUserDefaults::boolForKey(kVideoEnableKey);
    case MWSettingCellData::kInteractive:
        // The store holds "off", so the value is negated here and again in setSwitchForData;
        // on=true is stored as off=false and reads back as true.
        return !MWUserDefaults::isZiruDaziSwitchOff();
    default:
        // A row without a category id counts as off, and the test before the && keeps the empty
        // optional from being dereferenced.
        return data.categoryId() && MWSettingCellData::isSwitchOnWithCategoryId(*data.categoryId());
    }
}

void MWSettingViewController::setSwitchForData(const MWSettingCellData& data, bool on) {
    STORYAPP_DCHECK_MAIN_THREAD();
    switch (data.url()) {
    case MWSettingCellData::kWifiOnly:
        // Downloads running now stop whatever the network: the user asked for Wi-Fi only from here on.
        if (on) pauseAllDownloads();
        MWUserDefaults::setBool(on, kWifiOnlyKey);
        break;
    case MWSettingCellData::kVideoPlay:
        // Only the change to off pauses videos; turning the switch on again resumes nothing here.
        if (!on) pauseAllVideoDownloads();
        MWUserDefaults::setBool(on, kVideoEnableKey);
        break;
    case MWSettingCellData::kInteractive:
        MWUserDefaults::setZiruDaziSwitchOff(!on);
        break;
    default:
        data.categorySwitchOnOff(on);
        break;
    }
}

bool MWSettingViewController::isSwitchOn(MWSettingCell& cell) {
    return cell.data() && isSwitchOnForData(*cell.data());
}

// The new value is the opposite of what the switch shows: selected stores false, unselected stores
// true. The refresh must follow the store, or a cell asking isSwitchOn would get the old value.
void MWSettingViewController::onSwitchChanged(MWSettingCell& cell) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (!cell.data()) return;
    setSwitchForData(*cell.data(), !cell.theSwitch()->isSelected());
    cell.refresh();
}

int MWSettingViewController::numberOfRowsInSection(ui::TableView&, int) {
    return static_cast<int>(dataSource_.size());
}

std::shared_ptr<ui::TableViewCell> MWSettingViewController::cellForRowAtIndexPath(ui::TableView& table,
                                                                                  const ui::IndexPath& ip) {
    auto cell = std::dynamic_pointer_cast<MWSettingCell>(table.dequeueReusableCell(MWSettingCell::kReuseId));
    if (!cell) cell = MWSettingCell::create();
    cell->setDelegate(std::static_pointer_cast<MWSettingViewController>(shared_from_this()));
    if (ip.row < 0 || static_cast<size_t>(ip.row) >= dataSource_.size()) return cell;
    const auto& data = dataSource_[static_cast<size_t>(ip.row)];
    cell->setData(data);
    cell->refresh();
    // Called for rows without an update too, since a reused cell may still carry the flag from its
    // previous row.
    showUpdateBadge(*cell, kUpdateBadgeTag,
                    data->style() == MWSettingCellData::kStyleArrowAndBadge &&
                        MWUpdateOffer::updateType() != 0);
    return cell;
}

void MWSettingViewController::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& ip) {
    // The row's data is taken from the cell itself, so a tap is dropped when the table returns no
    // cell, one of another class, or one without data.
    auto cell = std::dynamic_pointer_cast<MWSettingCell>(table.cellForRowAtIndexPath(ip));
    if (!cell || !cell->data()) return;
    MWSettingCellClickedManager::clickCell(*cell->data(), shared_from_this());
}
