#include "app/settings/MWSettingViewController.h"

#include "app/foundation/MWUserDefaults.h"
#include "app/library/MWDownLoadManager.h"
#include "app/settings/MWSettingCellClickedManager.h"
#include "app/settings/MWSettingLayout.h"
#include "app/shell/MWCheckinManager.h"
#include "app/shell/common/MWBadgeImageView.h"
#include "platform/core/ThreadChecker.h"
#include "platform/ui/Image.h"

namespace {
constexpr const char* kWifiOnlyKey = "DownloadWifiOnly";
constexpr const char* kVideoEnableKey = "videoEnable";

MWSettingViewController::DownloadPausers& pausers() {
    static MWSettingViewController::DownloadPausers p;
    return p;
}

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

MWSettingViewController::MWSettingViewController(int group) : type_(group >= 0 && group <= 3 ? group : 0) {
    setHidesBottomBarWhenPushed(true);
}

MWSettingViewController::~MWSettingViewController() {
    if (tableView_) {
        tableView_->setDataSource({});
        tableView_->setDelegate({});
    }
}

const char* MWSettingViewController::titleOfGroup(int group) {
    static const char* const kTitles[] = {"常用设置", "功能开关", "意见反馈", "关于蓝豆豆呀"};
    return group >= 0 && group < 4 ? kTitles[group] : "";
}

void MWSettingViewController::viewDidLoad() {
    MWBaseViewController::viewDidLoad();
    view()->setBackgroundColor(settings_layout::pageColor());
    dataSource_ = MWSettingCellData::allCellData()[static_cast<size_t>(type_)];
    tableView_ = ui::make<ui::TableView>(view()->bounds(), ui::TableViewStyle::Plain);
    tableView_->setSeparatorStyle(ui::TableViewSeparatorStyle::None);
    tableView_->setShowsVerticalScrollIndicator(false);
    tableView_->setShowsHorizontalScrollIndicator(false);
    tableView_->setBackgroundColor(settings_layout::pageColor());
    tableView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    auto self = std::static_pointer_cast<MWSettingViewController>(shared_from_this());
    tableView_->setDataSource(std::weak_ptr<ui::TableViewDataSource>(self));
    tableView_->setDelegate(std::weak_ptr<ui::TableViewDelegate>(self));
    view()->addSubview(tableView_);
}

void MWSettingViewController::viewWillAppear(bool animated) {
    MWBaseViewController::viewWillAppear(animated);
    setNavBarTitle(titleOfGroup(type_));
    if (tableView_) tableView_->reloadData();
}

bool MWSettingViewController::isSwitchOnForData(const MWSettingCellData& data) {
    switch (data.url()) {
    case MWSettingCellData::kWifiOnly:
        return MWUserDefaults::boolForKey(kWifiOnlyKey);
    case MWSettingCellData::kVideoPlay:
        return MWUserDefaults::boolForKey(kVideoEnableKey);
    case MWSettingCellData::kInteractive:
        return !MWUserDefaults::isZiruDaziSwitchOff();
    default:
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
    auto badge = cell->contentView()->viewWithTag(kUpdateBadgeTag);
    const bool showBadge =
        data->style() == MWSettingCellData::kStyleArrowAndBadge && MWCheckinManager::updateType() != 0;
    if (showBadge && !badge) {
        auto flag = MWBadgeImageView::initWithImage();
        flag->setImage(ui::Image::named("new_Version_flag.png"));
        flag->setFrame(ui::Rect(245, 18, 35, 15));
        flag->setTag(kUpdateBadgeTag);
        cell->contentView()->addSubview(flag);
    } else if (!showBadge && badge) {
        badge->removeFromSuperview();
    }
    return cell;
}

double MWSettingViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) {
    return settings_layout::kRowHeight;
}

double MWSettingViewController::heightForHeaderInSection(ui::TableView&, int) {
    return settings_layout::kHeaderHeight;
}

ui::ViewPtr MWSettingViewController::viewForHeaderInSection(ui::TableView&, int) {
    return settings_layout::sectionHeader();
}

void MWSettingViewController::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& ip) {
    auto cell = std::dynamic_pointer_cast<MWSettingCell>(table.cellForRowAtIndexPath(ip));
    if (!cell || !cell->data()) return;
    MWSettingCellClickedManager::clickCell(*cell->data(), shared_from_this());
}
