#include "app/home/discover/MWRanksController.h"

#include <algorithm>

#include "app/foundation/MWAStory.h"
#include "app/foundation/MWImageEffects.h"
#include "app/home/discover/MWDiscoverStoryMenu.h"
#include "app/home/discover/MWRankStoryCell.h"
#include "app/player/MWPlayerHelper.h"
#include "app/protocol/transport/MWListInfo.h"
#include "app/statistics/MWStatHelper.h"

namespace {
const ui::Color kRanksBarColor = ui::Color::rgb(85, 176, 248);
struct Period {
    int32_t requestId;
    const char* title;
    const char* event;
    const char* label;
};
const Period kPeriods[4] = {{1, "周排行榜", "MWStat_4_3_HotWeekSelectListClicked", "week"},
                            {2, "日排行榜", "MWStat_4_3_HotDaySelectListClicked", "day"},
                            {3, "月排行榜", "MWStat_4_3_HotMonthSelectListClicked", "month"},
                            {4, "总排行榜", "MWStat_4_3_HotAllSelectListClicked", "all"}};
} // namespace

MWRanksController::MWRanksController(int64_t homeID, std::optional<ui::Color> color)
    : homeID_(homeID), bgColor_(color) {
    for (const auto& p : kPeriods)
        rankCategories_.push_back(MWRankCategory::rankCategoryWithRequestId(p.requestId, p.title));
    setHidesBottomBarWhenPushed(true);
}

std::shared_ptr<MWRanksController> MWRanksController::initWithHomeData(int64_t homeID) {
    return std::make_shared<MWRanksController>(homeID, std::nullopt);
}

std::shared_ptr<MWRanksController> MWRanksController::initWithHomeDataColor(int64_t homeID,
                                                                            std::optional<ui::Color> color) {
    return std::make_shared<MWRanksController>(homeID, color);
}

void MWRanksController::viewDidLoad() {
    MWBaseActionViewController::viewDidLoad();
    std::weak_ptr<MWRanksController> weak = std::static_pointer_cast<MWRanksController>(shared_from_this());
    auto& center = core::NotificationCenter::defaultCenter();
    playingObserver_ = center.addObserver("MWPlayerPlaylistIndexChangedNotification", [weak](const auto&) {
        if (auto self = weak.lock()) self->checkAndUpdateIsPlayingStatus();
    });
    downloadObserver_ = center.addObserver("MWStoryStartDownloadingNotification", [weak](const auto&) {
        if (auto self = weak.lock()) self->refresh();
    });
}

void MWRanksController::viewWillAppear(bool animated) {
    MWBaseActionViewController::viewWillAppear(animated);
    setNavBarBackgroundWithImage(
        MWImageEffects::imageWithColor(bgColor_.value_or(kRanksBarColor), ui::Size{320, 44}));
    if (!titleView_) {
        titleView_ = MWNavArrowView::create(ui::Rect(60, 0, 200, 44), selectedCategory()->name());
        titleView_->setDelegate(std::static_pointer_cast<MWRanksController>(shared_from_this()));
        titleView_->handleView(view());
    }
    setCustomTitleView(titleView_);
    updateTitle();
    setBackIconButton();
}

void MWRanksController::updateTitle() {
    if (!titleView_) return;
    titleView_->setName(selectedCategory()->name());
    titleView_->setCurrentIndex(selectedRankIndex_);
}

void MWRanksController::refresh() {
    tableView()->reloadData();
}

std::shared_ptr<MWBaseAction> MWRanksController::baseAction() {
    if (!currentAction()) {
        auto category = selectedCategory();
        auto action = std::make_shared<MWNewRankAction>(homeID_, category->lastId(), category->requestId());
        action->setActionDelegate(std::weak_ptr<MWBaseActionDelegate>(
            std::static_pointer_cast<MWRanksController>(shared_from_this())));
        setBaseAction(action);
    }
    return currentAction();
}

MWBaseTableViewController::SharedItems MWRanksController::tableViewArrayWithObj(const MWActionData& data) {
    auto info = data.as<MWListInfo>();
    return info ? info->sharedResult() : nullptr;
}

uint32_t MWRanksController::tableViewCountWithObj(const MWActionData& data) {
    auto info = data.as<MWListInfo>();
    return info && info->countInNet() > 0 ? static_cast<uint32_t>(info->countInNet()) : 0;
}

void MWRanksController::actionDidSuccess(const std::shared_ptr<MWBaseAction>&, const MWActionData& data) {
    std::shared_ptr<const MWListInfo> info = data.as<MWListInfo>(); // read only: the rows share its entries
    if (info && !info->result().empty()) {
        if (auto last = info->result().back().as<MWAStory>()) selectedCategory()->setLastId(last->storyID());
    }
    checkAndUpdateIsPlayingStatus();
}

void MWRanksController::didSelectRankID(int32_t rankID) {
    if (rankID == selectedRankIndex_ + 1 || rankID < 1 || rankID > 4) return;
    selectedRankIndex_ = rankID - 1;
    updateTitle();
    cancelAction();
    setItemArray({});
    tableView()->reloadData();
    selectedCategory()->setLastId(0);
    const Period& period = kPeriods[static_cast<size_t>(selectedRankIndex_)];
    MWStatHelper::reportEvent(period.event);
    MWStatHelper::reportEvent("MWSubStat_4_3_RanklistOneTabClicked", period.label);
    retryAction(); // waiting view, then the new period's request (or its cached list)
}

std::shared_ptr<ui::TableViewCell>
MWRanksController::tableViewCellForRowAtIndexPath(const ui::IndexPath&, const std::string& cellIdentifier) {
    auto cell = std::make_shared<MWRankStoryCell>(ui::TableViewCellStyle::Default, cellIdentifier);
    cell->setOneDelegate(
        std::weak_ptr<MWOneBookStoryDelete>(std::static_pointer_cast<MWRanksController>(shared_from_this())));
    return cell;
}

void MWRanksController::updateTableViewCellAtIndexPath(ui::TableViewCell& cell,
                                                       const ui::IndexPath& indexPath) {
    if (auto story = objectAtIndexPath(indexPath).as<MWAStory>()) story->setRankNum(indexPath.row + 1);
    MWBaseActionViewController::updateTableViewCellAtIndexPath(cell, indexPath);
}

void MWRanksController::updateTableViewCell(ui::TableViewCell& cell, const MWCacheValue& object) {
    if (auto row = dynamic_cast<MWRankStoryCell*>(&cell)) row->setCellStory(object.as<MWAStory>());
}

void MWRanksController::didSelectedAtObject(const MWCacheValue& object) {
    auto story = object.as<MWAStory>();
    if (!story) return;
    MWPlayerHelper::Stories rows;
    uint32_t index = 0;
    for (const auto& item : itemArray()) {
        auto s = item.as<MWAStory>();
        if (!s) continue;
        if (s == story) index = static_cast<uint32_t>(rows.size());
        rows.push_back(s);
    }
    MWPlayerHelper::playStories(rows, index);
    MWStatHelper::reportEvent("MWStat_4_3_HotStoryOneClicked", story->storyIDText());
}

void MWRanksController::checkAndUpdateIsPlayingStatus() {
    auto current = MWPlayerHelper::currentStoryData();
    if (!current) return;
    for (const auto& item : itemArray()) {
        if (auto s = item.as<MWAStory>()) s->setIsPlaying(s->storyID() == current->storyID());
    }
    tableView()->reloadData();
}

void MWRanksController::onePress(const std::shared_ptr<MWAStory>& story) {
    menuView_ = discover_menu::show(
        story, false, std::static_pointer_cast<MWRanksController>(shared_from_this()), menuView_);
}

void MWRanksController::selectEvent(MWNewStoryMenuView& menu, int32_t functionType) {
    discover_menu::select(menu, functionType, {.favoriteToasts = true, .recommendOnDownload = true},
                          navigationController(), tableView());
}
