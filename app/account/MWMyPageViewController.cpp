#include "app/account/MWMyPageViewController.h"

#include <algorithm>

#include "app/account/GWSignUpManager.h"
#include "app/account/MWAccountCommonMethod.h"
#include "app/account/MWAccountNotifications.h"
#include "app/account/MWAgeModifyViewController.h"
#include "app/account/MWLoginUserModifyController.h"
#include "app/foundation/MWLocalStoryHelper.h"
#include "app/foundation/MWUpdateOffer.h"
#include "app/foundation/MWUserDefaults.h"
#include "app/kit/common/MWBadgeImageView.h"
#include "app/library/MWCustomListContrller.h"
#include "app/library/MWDownloadingController.h"
#include "app/library/MWLocalStoryController.h"
#include "app/library/MWMyFavoriteController.h"
#include "app/library/MWMyStoryBadgeHelper.h"
#include "app/library/MWStoryHistoryController.h"
#include "app/statistics/MWStatHelper.h"
#include "platform/core/Log.h"
#include "platform/ui/Alert.h"
#include "platform/ui/NavigationController.h"

namespace {

constexpr const char* kMyPageTag = "account.mypage";
constexpr const char* kUpdateBadgeCountsNotification = "updateBadgeCountsNotification";
const ui::Color kPageColor = ui::Color::rgb(244, 243, 237);

} // namespace

MWMyPageViewController::PageMaker& MWMyPageViewController::recordingsPageMaker() {
    static auto* maker = new PageMaker();
    return *maker;
}

MWMyPageViewController::PageMaker& MWMyPageViewController::settingsPageMaker() {
    static auto* maker = new PageMaker();
    return *maker;
}

MWMyPageViewController::MWMyPageViewController() {
    setTabBarStyle(TabBarStyleTabButtons);
}

MWMyPageViewController::~MWMyPageViewController() = default;

std::shared_ptr<MWMyPageViewController> MWMyPageViewController::self() {
    return std::static_pointer_cast<MWMyPageViewController>(shared_from_this());
}

void MWMyPageViewController::viewDidLoad() {
    MWBaseViewController::viewDidLoad();
    setTitle("我的");
    setHideNavigationBarWhenPush(true);
    view()->setBackgroundColor(kPageColor);

    for (const char* name :
         {"本地录音", "本地音频", "本地视频", "最近播放", "自定义列表", "我喜欢", "正在下载", "设置"}) {
        list_.push_back(std::make_shared<MWMyListData>(MWMyListData{name}));
    }

    setupHeader();

    const ui::Rect bounds = view()->bounds();
    categoryList_ = std::make_shared<ui::TableView>(
        ui::Rect{0, 0, bounds.size.width, bounds.size.height - kTabBarHeight}, ui::TableViewStyle::Plain);
    categoryList_->setContentInset(ui::EdgeInsets{kStretchTop, 0, 11, 0});
    // At rest the list sits at its top inset, as a scroll view settles there.
    categoryList_->setContentOffset(ui::Point{0, -kStretchTop});
    categoryList_->setSeparatorStyle(ui::TableViewSeparatorStyle::None);
    categoryList_->setShowsVerticalScrollIndicator(false);
    categoryList_->setBackgroundColor(ui::Color::clear());
    categoryList_->setDataSource(self());
    categoryList_->setDelegate(self());
    categoryList_->setTableHeaderView(headerView_);
    view()->addSubview(categoryList_);

    statusBarBg_ = std::make_shared<ui::View>(ui::Rect{0, 0, bounds.size.width, 20});
    statusBarBg_->setBackgroundColor(ui::Color::whiteColor());
    statusBarBg_->setAlpha(0);
    view()->addSubview(statusBarBg_); // over the list: what scrolls up passes beneath it

    std::weak_ptr<MWMyPageViewController> weak = self();
    auto& center = core::NotificationCenter::defaultCenter();
    observations_.push_back(
        center.addObserver(kUpdateBadgeCountsNotification, [weak](const core::Notification&) {
            if (auto s = weak.lock()) s->refreshView();
        }));
    observations_.push_back(
        center.addObserver(kMWAccountLoginNotification, [weak](const core::Notification&) {
            if (auto s = weak.lock()) s->headerView_->refreshPhotoIcon();
        }));
    observations_.push_back(
        center.addObserver(kMWAccountLogoutNotification, [weak](const core::Notification&) {
            if (auto s = weak.lock()) s->replaceHeader();
        }));
}

void MWMyPageViewController::setupHeader() {
    headerView_ = MWMyHomePageLoginView::create(
        ui::Rect{0, 0, MWMyHomePageLoginView::kWidth, MWMyHomePageLoginView::kHeight});
    headerView_->setTapDelegate(self());
    headerView_->setClipsToBounds(false);
    stretchBg_ = std::make_shared<ui::ImageView>(
        ui::Rect{0, kStretchTop, MWMyHomePageLoginView::kWidth, MWMyHomePageLoginView::kHeight});
    stretchBg_->setImageNamed("myPage_loginView_bg.png");
    view()->addSubview(stretchBg_);
}

void MWMyPageViewController::replaceHeader() {
    headerView_ = MWMyHomePageLoginView::create(
        ui::Rect{0, 0, MWMyHomePageLoginView::kWidth, MWMyHomePageLoginView::kHeight});
    headerView_->setTapDelegate(self());
    headerView_->setClipsToBounds(false);
    if (categoryList_) categoryList_->setTableHeaderView(headerView_);
}

void MWMyPageViewController::viewWillAppear(bool animated) {
    MWBaseViewController::viewWillAppear(animated);
    stretchBg_->setHidden(false);
    stretchBg_->setFrame(
        ui::Rect{0, kStretchTop, MWMyHomePageLoginView::kWidth, MWMyHomePageLoginView::kHeight});
    refreshView();
    scrollViewDidScroll(*categoryList_);
}

void MWMyPageViewController::viewWillDisappear(bool animated) {
    MWBaseViewController::viewWillDisappear(animated);
    stretchBg_->setHidden(true);
    statusBarBg_->setAlpha(0);
}

void MWMyPageViewController::refreshView() {
    if (categoryList_) categoryList_->reloadData();
    if (headerView_) headerView_->refreshPhotoIcon();
}

int MWMyPageViewController::rowType(const ui::IndexPath& indexPath) {
    static const int firstType[] = {1, 2, 4, 5, 7, 8};
    static const int rows[] = {1, 2, 1, 2, 1, 1};
    if (indexPath.section < 0 || indexPath.section >= 6) return 0;
    if (indexPath.row < 0 || indexPath.row >= rows[indexPath.section]) return 0;
    return firstType[indexPath.section] + indexPath.row;
}

int MWMyPageViewController::numberOfRowsInSection(ui::TableView&, int section) {
    static const int rows[] = {1, 2, 1, 2, 1, 1};
    return section >= 0 && section < 6 ? rows[section] : 0;
}

std::shared_ptr<ui::TableViewCell>
MWMyPageViewController::cellForRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath) {
    auto cell =
        std::dynamic_pointer_cast<MWMyPapeListCell>(table.dequeueReusableCell(MWMyPapeListCell::kIdentifier));
    if (!cell) cell = MWMyPapeListCell::create();
    const int type = rowType(indexPath);
    cell->setCellType(type);
    cell->setCellData(type >= 1 ? list_[size_t(type - 1)] : nullptr);
    cell->drawBadge(MWMyPapeListCell::hasNewItems(type));
    cell->update();
    if (type == 8) showNewVersionLabel(*cell);
    return cell;
}

void MWMyPageViewController::showNewVersionLabel(ui::TableViewCell& cell) {
    auto present = cell.viewWithTag(kNewVersionTag);
    if (MWUpdateOffer::updateType() != 0) {
        if (present) return;
        auto badge = std::make_shared<MWBadgeImageView>();
        badge->setFrame(ui::Rect{200, 17.5, 35, 15});
        badge->setImageNamed("new_Version_flag.png");
        badge->setTag(kNewVersionTag);
        cell.addSubview(badge);
    } else if (present) {
        present->removeFromSuperview();
    }
}

ui::ViewPtr MWMyPageViewController::viewForHeaderInSection(ui::TableView& table, int section) {
    const double height = heightForHeaderInSection(table, section);
    auto header = std::make_shared<ui::View>(ui::Rect{0, 0, 320, height});
    header->setBackgroundColor(kPageColor);
    auto line = std::make_shared<ui::View>(ui::Rect{10, height - 1, 300, 1});
    line->setBackgroundColor(ui::Color::rgb(220, 220, 220));
    header->addSubview(line);
    return header;
}

void MWMyPageViewController::push(const std::shared_ptr<ui::ViewController>& controller) {
    if (!controller) return;
    if (auto nav = navigationController()) nav->pushViewController(controller, true);
}

void MWMyPageViewController::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath) {
    table.deselectRowAtIndexPath(indexPath, true);
    if (!isCurrentController()) return;
    switch (rowType(indexPath)) {
    case 1: {
        auto& maker = recordingsPageMaker();
        if (!maker) {
            LOG_INFO(kMyPageTag, "no recordings page to open");
            return;
        }
        push(maker());
        MWStatHelper::reportEvent("MWStat_4_3_MyBabyLocalRecordClicked");
        return;
    }
    case 2: {
        auto screen = std::make_shared<MWLocalStoryController>();
        screen->setLocalType(0);
        screen->setHidesBottomBarWhenPushed(false);
        if (MWMyStoryBadgeHelper::returnLocalBadgeCounts() != 0)
            MWMyStoryBadgeHelper::recordLocalBadgeCounts(0);
        push(screen);
        MWStatHelper::reportEvent("MWStat_4_3_MyBabyLocalStoryClicked");
        return;
    }
    case 3: {
        if (!MWUserDefaults::boolForKey("videoEnable")) {
            auto alert = std::make_shared<ui::AlertView>(
                "视频功能已被关闭！", "如需开启，请到【设置】➡【功能开关】➡【视频播放】进行设置！",
                std::weak_ptr<ui::AlertViewDelegate>(), "知道了");
            alert->show();
            return;
        }
        auto screen = std::make_shared<MWLocalStoryController>();
        screen->setLocalType(1);
        screen->setHidesBottomBarWhenPushed(true);
        if (MWMyStoryBadgeHelper::returnLocalVideoBadgeCounts() != 0) {
            MWMyStoryBadgeHelper::recordLocalVideoBadgeCounts(0);
        }
        push(screen);
        MWStatHelper::reportEvent("MWStat_4_3_MyBabyLocalVideoClicked");
        return;
    }
    case 4:
        push(std::make_shared<MWStoryHistoryController>());
        MWStatHelper::reportEvent("MWStat_4_5_RecentListClicked");
        return;
    case 5:
        MWMyStoryBadgeHelper::resetNewCustomLists();
        push(std::make_shared<MWCustomListContrller>());
        MWStatHelper::reportEvent("MWStat_4_3_CustomListClicked");
        return;
    case 6: {
        MWMyStoryBadgeHelper::resetNewAddedFavoriteStories();
        auto screen = std::make_shared<MWMyFavoriteController>();
        screen->setFolder(MWLocalStoryHelper::getMyLoveFolder());
        push(screen);
        MWStatHelper::reportEvent("MWStat_4_3_MyFavoriteClicked");
        return;
    }
    case 7:
        if (MWMyStoryBadgeHelper::returnDownloadingBadgeCounts() != 0)
            MWMyStoryBadgeHelper::recordDownloadingCounts(0);
        push(std::make_shared<MWDownloadingController>());
        return;
    case 8: {
        auto& maker = settingsPageMaker();
        if (!maker) {
            LOG_INFO(kMyPageTag, "no settings page to open");
            return;
        }
        push(maker());
        return;
    }
    default:
        return;
    }
}

void MWMyPageViewController::layoutStretchBackground(double y) {
    if (!stretchBg_) return;
    if (y < 0) {
        const double height = MWMyHomePageLoginView::kHeight - y;
        const double width = height * MWMyHomePageLoginView::kWidth / MWMyHomePageLoginView::kHeight;
        stretchBg_->setFrame(ui::Rect{-(width - MWMyHomePageLoginView::kWidth) / 2, 0, width, height});
    } else {
        ui::Rect frame = stretchBg_->frame();
        frame.origin.y = -y;
        stretchBg_->setFrame(frame);
    }
}

void MWMyPageViewController::scrollViewDidScroll(ui::ScrollView& scrollView) {
    const double y = scrollView.contentOffset().y;
    layoutStretchBackground(y);
    if (statusBarBg_) statusBarBg_->setAlpha(std::min((y - 13) * 0.045, 0.9));
}

void MWMyPageViewController::headerIconTapped() {
    if (MWAccountCommonMethod::isLogin()) {
        auto form = MWLoginUserModifyController::initWithBackButton(true, true);
        form->setHidesBottomBarWhenPushed(true);
        push(form);
        return;
    }
    GWSignUpManager::signInWithQQ(self());
}

void MWMyPageViewController::birthdayModifyClick() {
    push(std::make_shared<MWAgeModifyViewController>());
}
